// TTrayAlerts: the main window in and out of the notification area, and the three ways of announcing
// new articles (tray icon, restoring the window, forcing it to the front).
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <atomic>
#include <memory>

#include "ui/tray_icon.h"

class QWidget;

namespace fw {

enum class TAlertMechanism { TrayIcon = 0, Restore = 1 };  // any other value forces the window forward

class TTrayAlerts : public QObject {
  Q_OBJECT
 public:
  // The window goes to the tray only once startupComplete is set.
  TTrayAlerts(QWidget& window, std::unique_ptr<TTrayIcon> tray, const std::atomic<bool>& startupComplete);

  TTrayIcon& Tray() { return *tray_; }
  // The window was minimised: after start-up it leaves the taskbar for the tray, with the normal icon.
  // Where the desktop has no tray it stays minimised in the taskbar, where the user can get it back.
  void MinimiseToTray();
  // Left click or double click on the tray icon brings the window back; any other click does nothing.
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  // Announces new articles by the alert setting: 0 shows the alert icon in the tray (nothing shows while
  // the window is on screen), 1 restores the window and asks for attention, others also bring it forward.
  void AlertNewArticles(int mechanism);
  void SetTip(const QString& tip) { tray_->SetTip(tip); }

 private:
  void RestoreMainWindow(bool force);

  QWidget& window_;
  std::unique_ptr<TTrayIcon> tray_;
  const std::atomic<bool>& startupComplete_;
};

}  // namespace fw
