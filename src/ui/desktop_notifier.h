// TDesktopNotifier: the desktop notification that announces new articles, behind a small interface so the
// alerts can be driven against a stand-in; TQtNotifier is the real one.
#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <string>

#include "core/records.h"

namespace fw {

class TDesktopNotifier {
 public:
  virtual ~TDesktopNotifier() = default;
  // Whether the desktop can show a notification at all.
  virtual bool Available() const = 0;
  // Shows one notification; the text is plain text.
  virtual void Notify(const QString& title, const QString& text) = 0;
  // Called on the main thread when the user clicks the notification.
  std::function<void()> clicked;
};

// Sends the notification from the program's tray icon: Qt hands it to the desktop's notification service over
// D-Bus (org.freedesktop.Notifications) where there is one, or shows the tray's own balloon. Qt shows messages
// only from a visible tray icon, so a notification appears while the window is in the tray.
class TQtNotifier : public QObject, public TDesktopNotifier {
  Q_OBJECT
 public:
  explicit TQtNotifier(QSystemTrayIcon& icon, QObject* parent = nullptr);
  bool Available() const override;
  void Notify(const QString& title, const QString& text) override;

 private:
  QSystemTrayIcon& icon_;
};

// The notification's texts for count new articles, the best of them titled bestTitle (UTF-8, may hold HTML):
// the heading "Feedwarden: <count> new article(s)" and the best title as plain text. Notification services
// may read the body as markup, so <, > and & in the title are escaped.
struct TNewArticlesNote {
  int count = 0;
  std::string bestTitle;
};
// The batch an alert announces: the unread articles taken in after since (each article carries the time it
// was read from its feed); the best is the most relevant of them. since moves on to the newest article seen.
// The caller holds articleListLock.
TNewArticlesNote NewArticlesSince(const Items& articles, TDateTime& since);
QString NotificationHeading(const TNewArticlesNote& note);
QString NotificationText(const TNewArticlesNote& note);

}  // namespace fw
