/*
 * Implements the tray icon over a QSystemTrayIcon that it owns. Each call passes straight through
 * to that icon, and its activated signal is forwarded as Activated, so the alerts never touch the
 * Qt object.
 */
#include "ui/tray_icon.h"

#include <QIcon>

namespace fw {

QIcon TrayImageIcon(TTrayImage image) {
  // Both images come from Qt's resource system, as the ":/" prefix shows.
  return QIcon(image == TTrayImage::Main ? QStringLiteral(":/icons/MAINICON.svg")
                                         : QStringLiteral(":/icons/ARTICLESFOUNDICON.svg"));
}

TQtTrayIcon::TQtTrayIcon(QObject* parent) : QObject(parent) {
  icon_.setIcon(TrayImageIcon(TTrayImage::Main));
  icon_.setToolTip(QStringLiteral("Feedwarden"));
  connect(&icon_, &QSystemTrayIcon::activated, this, &TQtTrayIcon::Activated);
}

bool TQtTrayIcon::Available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}
void TQtTrayIcon::SetImage(TTrayImage image) {
  icon_.setIcon(TrayImageIcon(image));
}
void TQtTrayIcon::SetTip(const QString& tip) {
  icon_.setToolTip(tip);
}
void TQtTrayIcon::Show() {
  icon_.show();
}
void TQtTrayIcon::Hide() {
  icon_.hide();
}
bool TQtTrayIcon::Shown() const {
  return icon_.isVisible();
}

}  // namespace fw
