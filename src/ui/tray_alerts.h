// TTrayAlerts: the main window in and out of the notification area, and the ways of announcing new articles
// (tray icon, restoring the window, forcing it to the front, a desktop notification).
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <atomic>
#include <functional>
#include <memory>

#include "ui/desktop_notifier.h"
#include "ui/tray_icon.h"

class QWidget;

namespace fw {

// Any value not named here forces the window forward; 2 is the one the configuration window offers for it.
// The notification takes 3, not 2, because configuration files written by hand use 2 to force.
enum class TAlertMechanism { TrayIcon = 0, Restore = 1, Force = 2, Notification = 3 };

class TTrayAlerts : public QObject {
  Q_OBJECT
 public:
  // The window goes to the tray only once startupComplete is set.
  TTrayAlerts(QWidget& window, std::unique_ptr<TTrayIcon> tray, const std::atomic<bool>& startupComplete,
              std::unique_ptr<TDesktopNotifier> notifier = nullptr);

  TTrayIcon& Tray() { return *tray_; }
  // The window was minimised: after start-up it leaves the taskbar for the tray, with the normal icon.
  // Where the desktop has no tray it stays minimised in the taskbar, where the user can get it back.
  void MinimiseToTray();
  // Left click or double click on the tray icon brings the window back; any other click does nothing.
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  // Announces new articles by the alert setting: 0 shows the alert icon in the tray (nothing shows while
  // the window is on screen), 1 restores the window and asks for attention, 3 sends a desktop notification
  // with the count and the best title unless the window is the one the user is in (then, and where the
  // notifier needs a tray icon that is not shown, it asks for attention instead), others bring the window
  // forward. Without a notification service, 3 falls back to the tray icon and says so once in the log.
  void AlertNewArticles(int mechanism, const TNewArticlesNote& note = {});
  // Whether the desktop notification can be offered.
  bool NotificationsAvailable() const { return notifier_ != nullptr && notifier_->Available(); }
  // Where the alerts write their log lines (the results log).
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  void SetTip(const QString& tip) { tray_->SetTip(tip); }
  // Puts the window back on screen from the tray or from minimised. With force it is raised and given the
  // keyboard; without, it only asks for the user's attention.
  void RestoreMainWindow(bool force);

 private:
  QWidget& window_;
  std::unique_ptr<TTrayIcon> tray_;
  const std::atomic<bool>& startupComplete_;
  // Declared after the tray: the real notifier sends through the tray's icon, so it must go first.
  std::unique_ptr<TDesktopNotifier> notifier_;
  std::function<void(const std::string&)> log_;
  bool fallbackLogged_ = false;
};

}  // namespace fw
