/*
 * Delivers the new-articles notification either through the tray icon or straight over the session
 * bus to the freedesktop notification service, handing over to a wrapped fallback notifier when
 * that service is not registered. TFreedesktopNotifier keeps the id the service returned for its
 * last Notify, so that a later Notify replaces that notification and only clicks on it fire
 * clicked; NotificationClosed clears the id. NewArticlesSince counts the unread, announced
 * articles newer than a moving mark and picks the most relevant one, and the two text helpers turn
 * that count into the heading and a one-line escaped body.
 */
#include "ui/desktop_notifier.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <algorithm>

#include "core/html_to_text.h"
#include "ui/tray_icon.h"

namespace fw {

namespace {

// The notification speaks for the main window and is translated in its context.
struct TText {
  // Gives TText a static tr() bound to the fw::TfrmMain context, so these strings share that
  // context's translations.
  Q_DECLARE_TR_FUNCTIONS(fw::TfrmMain)
};

}  // namespace

TQtNotifier::TQtNotifier(QSystemTrayIcon& icon, QObject* parent) : QObject(parent), icon_(icon) {
  // A click on the tray balloon is passed on to whoever set clicked; while clicked is unset the
  // click is dropped.
  connect(&icon_, &QSystemTrayIcon::messageClicked, this, [this] {
    if (clicked) clicked();
  });
}

bool TQtNotifier::Available() const {
  return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages();
}

void TQtNotifier::Notify(const QString& title, const QString& text) {
  icon_.showMessage(title, text, TrayImageIcon(TTrayImage::ArticlesFound));
}

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification's body invokes.
const QString kDefaultAction = QStringLiteral("default");
}  // namespace

TFreedesktopNotifier::TFreedesktopNotifier(const QDBusConnection& bus,
                                           std::unique_ptr<TDesktopNotifier> fallback, QObject* parent)
    : QObject(parent), bus_(bus), fallback_(std::move(fallback)) {
  // Without a connected bus no signals are subscribed; ServiceRunning then stays false, and every
  // Notify goes to the fallback.
  if (bus_.isConnected()) {
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(ActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(NotificationClosed(uint, uint)));
  }
  if (fallback_ != nullptr) {
    // The fallback's clicks surface as this notifier's clicked, so the owner sets one callback
    // whichever path shows the message.
    fallback_->clicked = [this] {
      if (clicked) clicked();
    };
  }
}

bool TFreedesktopNotifier::ServiceRunning() const {
  // Asks the bus daemon on each call whether the service name is registered, a synchronous round
  // trip, so a service that starts or stops during the session is noticed at the next Notify.
  return bus_.isConnected() && bus_.interface() != nullptr &&
         bus_.interface()->isServiceRegistered(kService).value();
}

bool TFreedesktopNotifier::Available() const {
  return ServiceRunning() || (fallback_ != nullptr && fallback_->Available());
}

bool TFreedesktopNotifier::NeedsTrayIcon() const {
  return !ServiceRunning() && fallback_ != nullptr && fallback_->NeedsTrayIcon();
}

void TFreedesktopNotifier::Notify(const QString& title, const QString& text) {
  if (!ServiceRunning()) {
    if (fallback_ != nullptr) fallback_->Notify(title, text);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.feedwarden.Feedwarden"));
  hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
  // The arguments follow the Notify method: application name, replaces_id (shownId_, 0 for a fresh
  // notification), icon name, summary, body, actions as key and label pairs, hints, and an expire
  // timeout of -1 for the server's default.
  call << QCoreApplication::applicationName() << shownId_ << QStringLiteral("feedwarden") << title << text
       << QStringList{kDefaultAction, TText::tr("Show")} << hints << int(-1);
  // Asynchronous: a slow service never holds up the window. Its answer names the notification on screen.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<uint> reply = *done;
    // A failed call leaves shownId_ as it was, so the next Notify still asks to replace the
    // earlier notification.
    if (!reply.isError()) shownId_ = reply.value();
    done->deleteLater();
  });
}

void TFreedesktopNotifier::ActionInvoked(uint id, const QString& action) {
  // Id 0 never names a shown notification, so it is turned away even while shownId_ is 0.
  if (id == 0 || id != shownId_ || action != kDefaultAction) return;  // another program's notification
  if (clicked) clicked();
}

void TFreedesktopNotifier::NotificationClosed(uint id, uint) {
  // Once the notification is closed, the next Notify passes 0 and opens a new one instead of
  // replacing one that is gone.
  if (id == shownId_) shownId_ = 0;
}

TNewArticlesNote NewArticlesSince(const Items& articles, TDateTime& since, const TAlertFilter& filter) {
  TNewArticlesNote note;
  // newest starts at since, so the mark never moves backward, even when articles is empty.
  TDateTime newest = since;
  const TItem* best = nullptr;
  for (const TItem& a : articles) {
    // The mark moves over every article, read or filtered out ones too. Example: since 10:00, a
    // read article at 10:03 and an unread announced one at 10:05 give count 1 and move since to
    // 10:05.
    newest = std::max(newest, a.timestamp);
    if (a.read || a.timestamp <= since || !filter.Announces(a)) continue;
    ++note.count;
    // Strictly greater keeps the first of several equally relevant articles.
    if (best == nullptr || a.relevance > best->relevance) best = &a;
  }
  if (best != nullptr) {
    note.bestTitle = best->title;
    note.bestReason = best->reason;
  }
  since = newest;
  return note;
}

QString NotificationHeading(const TNewArticlesNote& note) {
  const QString heading =
      note.count == 1 ? TText::tr("Feedwarden: %1 new article") : TText::tr("Feedwarden: %1 new articles");
  return heading.arg(note.count);
}

QString NotificationText(const TNewArticlesNote& note) {
  // One line: the notification is a glance, and some services cut at the first break.
  QString text = QString::fromUtf8(HtmlToText(note.bestTitle, false)).simplified();
  const QString reason = QString::fromUtf8(note.bestReason).simplified();
  if (!reason.isEmpty()) text = TText::tr("%1 (%2)").arg(text, reason);
  // & is replaced first, so the &lt; and &gt; added after it are not escaped a second time; the
  // reason is escaped along with the title.
  return text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

}  // namespace fw
