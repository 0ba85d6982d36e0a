#include "ui/tray_alerts.h"

#include <QApplication>
#include <QWidget>

namespace fw {

TTrayAlerts::TTrayAlerts(QWidget& window, std::unique_ptr<TTrayIcon> tray,
                         const std::atomic<bool>& startupComplete, std::unique_ptr<TDesktopNotifier> notifier)
    : QObject(&window),
      window_(window),
      tray_(std::move(tray)),
      startupComplete_(startupComplete),
      notifier_(std::move(notifier)) {
  if (auto* qtTray = dynamic_cast<TQtTrayIcon*>(tray_.get())) {
    connect(qtTray, &TQtTrayIcon::Activated, this, &TTrayAlerts::TrayActivated);
  }
  // A click on the notification is the user turning to the new articles: the window comes forward.
  if (notifier_ != nullptr) notifier_->clicked = [this] { RestoreMainWindow(true); };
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

void TTrayAlerts::AlertNewArticles(int mechanism, const TNewArticlesNote& note) {
  if (mechanism == static_cast<int>(TAlertMechanism::Notification)) {
    if (NotificationsAvailable()) {
      if (note.count == 0) return;  // read already, while its pictures were being fetched
      // The user reading the window needs no notification; one in the tray, minimised or behind other
      // windows does, where the notifier can show one now.
      const bool inFront = window_.isVisible() && !window_.isMinimized() && window_.isActiveWindow();
      if (!inFront && (!notifier_->NeedsTrayIcon() || tray_->Shown())) {
        notifier_->Notify(NotificationHeading(note), NotificationText(note));
      } else {
        QApplication::alert(&window_);
      }
      return;
    }
    if (!fallbackLogged_ && log_) {
      log_(tr("Desktop notifications are not available here, new articles are shown by the tray icon instead")
               .toStdString());
    }
    fallbackLogged_ = true;
    mechanism = static_cast<int>(TAlertMechanism::TrayIcon);
  }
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
