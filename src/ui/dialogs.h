// TDialogs: the program's message boxes and Yes/No questions, behind one interface so tests can answer them.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace fw {

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // A question with Yes and No buttons; true only for Yes. No is the default answer (Enter, Escape, closing
  // the box): the safe one for questions that delete or replace something.
  virtual bool AskYesNo(QWidget* parent, const QString& question) = 0;
  // The same with Yes as the default answer, for questions whose Yes keeps the user's work ("Save config
  // changes?"). Escape and closing the box still answer No.
  virtual bool AskYesNoDefaultYes(QWidget* parent, const QString& question) {
    return AskYesNo(parent, question);
  }
  // A plain message with an OK button.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  // The file-open dialog; the chosen file's path, or empty when cancelled.
  virtual QString AskOpenFileName(QWidget* parent, const QString& filter);
  // The file-save dialog, starting at the suggested path; the chosen path, or empty when cancelled.
  virtual QString AskSaveFileName(QWidget* parent, const QString& suggested, const QString& filter);
  // A one-line input box with an empty default; the typed text, or empty when cancelled.
  virtual QString AskText(QWidget* parent, const QString& title, const QString& prompt);
  // Runs one of the program's own modal windows and returns its result (QDialog::Accepted or Rejected).
  virtual int RunModal(QDialog& dialog);
};

// Real modal message boxes. Their text is always plain: messages quote titles and addresses from feeds.
class TMessageBoxDialogs : public TDialogs {
 public:
  bool AskYesNo(QWidget* parent, const QString& question) override;
  bool AskYesNoDefaultYes(QWidget* parent, const QString& question) override;
  void ShowMessage(QWidget* parent, const QString& text) override;
};

}  // namespace fw
