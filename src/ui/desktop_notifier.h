// TDesktopNotifier: the desktop notification that announces new articles, behind a small interface so the
// alerts can be driven against a stand-in; TQtNotifier is the real one.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>

#include "core/alert_filter.h"
#include "core/records.h"

namespace fw {

class TDesktopNotifier {
 public:
  virtual ~TDesktopNotifier() = default;
  // Whether the desktop can show a notification at all.
  virtual bool Available() const = 0;
  // Shows one notification; the text is plain text.
  virtual void Notify(const QString& title, const QString& text) = 0;
  // Whether a notification shows only while the program's tray icon is shown.
  virtual bool NeedsTrayIcon() const { return false; }
  // Called on the main thread when the user clicks the notification.
  std::function<void()> clicked;
};

// Sends the notification from the program's tray icon: Qt hands it to the desktop's notification service over
// D-Bus (org.freedesktop.Notifications) where there is one, or shows the tray's own balloon. Qt shows
// messages only from a visible tray icon, so a notification appears while the window is in the tray.
class TQtNotifier : public QObject, public TDesktopNotifier {
  Q_OBJECT
 public:
  explicit TQtNotifier(QSystemTrayIcon& icon, QObject* parent = nullptr);
  bool Available() const override;
  void Notify(const QString& title, const QString& text) override;
  bool NeedsTrayIcon() const override { return true; }

 private:
  QSystemTrayIcon& icon_;
};

// Talks to the desktop's notification service (org.freedesktop.Notifications on the session bus) directly,
// as GNOME, KDE, Xfce and the Wayland desktops offer it: no tray icon is needed, a click on the notification
// (its default action) comes back as clicked, and a new notification replaces the one still showing. Where no
// such service runs it hands over to fallback (the tray's balloon), when there is one.
class TFreedesktopNotifier : public QObject, public TDesktopNotifier {
  Q_OBJECT
 public:
  explicit TFreedesktopNotifier(const QDBusConnection& bus,
                                std::unique_ptr<TDesktopNotifier> fallback = nullptr,
                                QObject* parent = nullptr);
  bool Available() const override;
  void Notify(const QString& title, const QString& text) override;
  bool NeedsTrayIcon() const override;

 private slots:
  void ActionInvoked(uint id, const QString& action);
  void NotificationClosed(uint id, uint reason);

 private:
  bool ServiceRunning() const;

  QDBusConnection bus_;
  std::unique_ptr<TDesktopNotifier> fallback_;
  uint shownId_ = 0;  // the notification on screen, 0 when none
};

// The notification's texts for count new articles, the best of them titled bestTitle (UTF-8, may hold HTML)
// and admitted for bestReason: the heading "Feedwarden: <count> new article(s)" and the best title as plain
// text with why it scored. Notification services may read the body as markup, so <, > and & are escaped.
struct TNewArticlesNote {
  int count = 0;
  std::string bestTitle;
  std::string bestReason;
};
// The batch an alert announces: the unread articles taken in after since (each article carries the time it
// was read from its feed) that the alerts announce (filter); the best is the most relevant of them. since
// moves on to the newest article seen. The caller holds articleList.lock.
TNewArticlesNote NewArticlesSince(const Items& articles, TDateTime& since, const TAlertFilter& filter = {});
QString NotificationHeading(const TNewArticlesNote& note);
QString NotificationText(const TNewArticlesNote& note);

}  // namespace fw
