/*
 * Implements the TDialogs questions and messages with QMessageBox, along with default file,
 * text-input and modal-run helpers built on Qt's standard dialogs that subclasses may replace.
 * Every box carries the program's caption and shows its text as plain text, with CR LF turned into
 * LF.
 */
#include "ui/dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace fw {

namespace {
constexpr const char* kCaption = "Feedwarden";
// The program's messages break their lines with CR LF; a box shows LF alone as the line break.
QString BoxText(QString text) {
  return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Escape always answers No, whichever button is the default, so dismissing a question never counts
// as Yes.
bool Ask(QWidget* parent, const QString& question, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(QMessageBox::Question, kCaption, BoxText(question), QMessageBox::Yes | QMessageBox::No,
                  parent);
  // Plain text keeps a quoted title holding < or & shown as written, instead of letting
  // QMessageBox guess that it is rich text.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}
}  // namespace

bool TMessageBoxDialogs::AskYesNo(QWidget* parent, const QString& question) {
  return Ask(parent, question, QMessageBox::No);
}

bool TMessageBoxDialogs::AskYesNoDefaultYes(QWidget* parent, const QString& question) {
  return Ask(parent, question, QMessageBox::Yes);
}

void TMessageBoxDialogs::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kCaption, BoxText(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString TDialogs::AskOpenFileName(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString TDialogs::AskSaveFileName(QWidget* parent, const QString& suggested, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, QString(), suggested, filter);
}

QString TDialogs::AskText(QWidget* parent, const QString& title, const QString& prompt) {
  return QInputDialog::getText(parent, title, prompt);
}

// Blocks in the dialog's own event loop until it calls done, then returns the code it passed
// there.
int TDialogs::RunModal(QDialog& dialog) {
  return dialog.exec();
}

}  // namespace fw
