// TConfirmedDialog: a modal window that closes only through its OK and Cancel buttons, each confirmed first.
#pragma once

#include <QDialog>

namespace fw {

class TDialogs;

// Its close box and the window menu are refused; Esc asks like Cancel. The editors work on a copy, so the
// questions are the user's last chance to keep or drop the edits.
class TConfirmedDialog : public QDialog {
  Q_OBJECT
 public:
  TConfirmedDialog(TDialogs& dialogs, QWidget* parent);
  // "OK": asks "Save changes?"; on Yes closes with Accepted.
  void Button1Click();
  // "Cancel" (and Esc): asks "Abandon changes?"; on Yes closes with Rejected.
  void Button2Click();
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Runs before OK asks, so edits still in a box are taken.
  virtual void BeforeOk() {}
  TDialogs& dialogs_;

 private:
  bool closeAllowed_ = false;
};

}  // namespace fw
