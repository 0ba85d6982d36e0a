#include "ui/splash_screen.h"

#include "ui/termination_signals.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace fw {

TfrmSplashScreen::TfrmSplashScreen() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("frmSplashScreen");
  setFixedSize(371, 99);
  setStyleSheet("#frmSplashScreen { border: 1px solid #808080; background: white; }");
  auto* layout = new QVBoxLayout(this);
  lblTitle_ = new QLabel("Feedwarden", this);
  lblTitle_->setTextFormat(Qt::PlainText);
  QFont bold = lblTitle_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.5);
  lblTitle_->setFont(bold);
  lblTitle_->setAlignment(Qt::AlignCenter);
  lblMessage_ = new QLabel(tr("Feedwarden is loading...please wait"), this);
  lblMessage_->setTextFormat(Qt::PlainText);
  lblMessage_->setAlignment(Qt::AlignCenter);
  progressBar_ = new QProgressBar(this);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  layout->addWidget(lblTitle_);
  layout->addWidget(lblMessage_);
  layout->addWidget(progressBar_);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TfrmSplashScreen::ShowProgress(const QString& message, int percent) {
  if (isHidden()) {
    show();
    raise();
  }
  lblMessage_->setText(message);
  progressBar_->setValue(std::clamp(percent, 0, 100));
  // Repaint now: the caller keeps the main thread busy until its step ends. User input waits, so nothing
  // the user clicks runs in the middle of a load or save, and neither does a close at the end of the session.
  const TStepLettingEventsThrough step;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TfrmSplashScreen::Message() const {
  return lblMessage_->text();
}
int TfrmSplashScreen::Percent() const {
  return progressBar_->value();
}

}  // namespace fw
