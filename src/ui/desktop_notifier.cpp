#include "ui/desktop_notifier.h"

#include <QCoreApplication>
#include <algorithm>

#include "core/html_to_text.h"
#include "ui/tray_icon.h"

namespace fw {

namespace {

// The notification speaks for the main window and is translated in its context.
struct TText {
  Q_DECLARE_TR_FUNCTIONS(fw::TfrmMain)
};

}  // namespace

TQtNotifier::TQtNotifier(QSystemTrayIcon& icon, QObject* parent) : QObject(parent), icon_(icon) {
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

TNewArticlesNote NewArticlesSince(const Items& articles, TDateTime& since) {
  TNewArticlesNote note;
  TDateTime newest = since;
  const TItem* best = nullptr;
  for (const TItem& a : articles) {
    newest = std::max(newest, a.timestamp);
    if (a.read || a.timestamp <= since) continue;
    ++note.count;
    if (best == nullptr || a.relevance > best->relevance) best = &a;
  }
  if (best != nullptr) note.bestTitle = best->title;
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
  return text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

}  // namespace fw
