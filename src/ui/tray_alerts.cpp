#include "ui/tray_alerts.h"

#include <QApplication>
#include <QWidget>

namespace fw {

TTrayAlerts::TTrayAlerts(QWidget& window, std::unique_ptr<TTrayIcon> tray, const std::atomic<bool>& startupComplete)
    : QObject(&window), window_(window), tray_(std::move(tray)), startupComplete_(startupComplete) {
  if (auto* qtTray = dynamic_cast<TQtTrayIcon*>(tray_.get())) {
    connect(qtTray, &TQtTrayIcon::Activated, this, &TTrayAlerts::TrayActivated);
  }
}

void TTrayAlerts::MinimiseToTray() {
  if (!startupComplete_ || !tray_->Available()) return;
  tray_->SetImage(TTrayImage::Main);
  tray_->Show();
  window_.hide();
}

void TTrayAlerts::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
  if (window_.isMinimized()) window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
  window_.show();
  window_.raise();
  window_.activateWindow();
  tray_->Hide();
}

void TTrayAlerts::RestoreMainWindow(bool force) {
  if (window_.isMinimized()) window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
  window_.show();
  // The window is back on screen, so the tray icon has nothing left to stand for.
  tray_->Hide();
  if (force) {
    window_.raise();
    window_.activateWindow();
  } else {
    // Marks the window as wanting attention until the user turns to it; window managers show it their way.
    QApplication::alert(&window_);
  }
}

void TTrayAlerts::AlertNewArticles(int mechanism) {
  switch (mechanism) {
    case static_cast<int>(TAlertMechanism::TrayIcon):
      // Kept until the next minimise, which shows the normal icon again.
      tray_->SetImage(TTrayImage::ArticlesFound);
      break;
    case static_cast<int>(TAlertMechanism::Restore):
      RestoreMainWindow(false);
      break;
    default:
      RestoreMainWindow(true);
      break;
  }
}

}  // namespace fw
