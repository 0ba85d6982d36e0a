/*
 * Each way out of this modal dialog asks a Yes/No question through TDialogs; only a Yes sets
 * closeAllowed_ and calls done, and closeEvent refuses every close before that.
 */
#include "ui/confirmed_dialog.h"

#include <QCloseEvent>

#include "ui/dialogs.h"

namespace fw {

TConfirmedDialog::TConfirmedDialog(TDialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
  setModal(true);
}

void TConfirmedDialog::Button1Click() {
  BeforeOk();
  if (!dialogs_.AskYesNoDefaultYes(this, tr("Save changes?"))) return;
  closeAllowed_ = true;
  QDialog::done(QDialog::Accepted);
}

void TConfirmedDialog::Button2Click() {
  if (!dialogs_.AskYesNo(this, tr("Abandon changes?"))) return;
  closeAllowed_ = true;
  QDialog::done(QDialog::Rejected);
}

// Esc lands here, so it asks Cancel's question instead of closing at once.
void TConfirmedDialog::reject() {
  Button2Click();
}

void TConfirmedDialog::closeEvent(QCloseEvent* event) {
  if (closeAllowed_) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace fw
