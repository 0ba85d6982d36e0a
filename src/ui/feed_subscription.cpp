/*
 * Runs blocking work off the GUI thread while the event loop keeps painting, turns a failing feed
 * check into a result carrying its message, lets the reader tick which of a page's announced feeds
 * to subscribe to, and recognizes handed-over text that names an existing local file.
 * RunCheckInBackground is a thin wrapper over RunInBackground. ChooseAnnouncedFeeds maps each
 * ticked row back to the candidate of the same index, so rows and candidates must stay in the same
 * order.
 */
#include "ui/feed_subscription.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <thread>

#include "core/frontend.h"
#include "ui/dialogs.h"
#include "ui/qt_frontend.h"

namespace fw {

// The worker captures failure and done by reference, which holds only because this function never
// returns before join. The GUI thread meanwhile polls done, running a short nested event loop each
// pass.
void RunInBackground(TFrontend& ui, const std::function<void()>& work) {
  std::exception_ptr failure;
  std::atomic<bool> done{false};
  ui.SetWaitCursor(true);
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  // Each pass runs a fresh QEventLoop until the 20 ms timer quits it. ExcludeUserInputEvents lets
  // paints and timers through, while clicks and keys wait until the work ends. The timer is
  // parented to the pause loop, so no pass leaves one behind.
  while (!done) {
    QEventLoop pause;
    QTimer::singleShot(20, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
  }
  // The wait cursor is restored before any rethrow, so a failing work item still leaves the normal
  // cursor.
  worker.join();
  ui.SetWaitCursor(false);
  if (failure) std::rethrow_exception(failure);
}

// Only std::exception types are converted. The result is reset to a default TFeedCheck, so nothing
// a half-finished check assigned survives, and only the message is set. Anything else thrown
// propagates to the caller.
TFeedCheck RunCheckInBackground(TFrontend& ui, const std::function<TFeedCheck()>& check) {
  TFeedCheck result;
  try {
    RunInBackground(ui, [&] { result = check(); });
  } catch (const std::exception& e) {
    result = TFeedCheck{};
    result.message = e.what();
  }
  return result;
}

std::vector<TFeedCandidate> ChooseAnnouncedFeeds(QWidget* parent, TDialogs& dialogs,
                                                 const std::string& pageUrl,
                                                 const std::vector<TFeedCandidate>& candidates) {
  QDialog dialog(parent);
  dialog.setObjectName("dlgAnnouncedFeeds");
  dialog.setWindowTitle(QCoreApplication::translate("fw::TfrmFeeds", "Feeds on this page"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* caption =
      new QLabel(QCoreApplication::translate(
                     "fw::TfrmFeeds",
                     "The page %1 is not a feed itself, but it names these. Tick the ones to subscribe to:")
                     .arg(ToQString(pageUrl)),
                 &dialog);
  // Plain text, so a page address containing markup characters is shown literally.
  caption->setTextFormat(Qt::PlainText);
  caption->setWordWrap(true);
  layout->addWidget(caption);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("lbAnnouncedFeeds");
  list->setAccessibleName(QCoreApplication::translate("fw::TfrmFeeds", "Feeds on this page"));
  list->setAccessibleDescription(
      QCoreApplication::translate("fw::TfrmFeeds", "Tick the feeds to subscribe to"));
  caption->setBuddy(list);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TFeedCandidate& c = candidates[i];
    auto* item = new QListWidgetItem(
        c.title.empty() ? ToQString(c.url)
                        : ToQString(c.title) + QString::fromUtf8(" \u2014 ") + ToQString(c.url),
        list);
    // The flags leave out ItemIsSelectable, so rows are ticked rather than selected.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Only the first candidate starts ticked, so accepting at once subscribes to exactly that one.
    item->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(ToQString(c.type));
  }
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QCoreApplication::translate("fw::TfrmFeeds", "Subscribe"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(560, 260);

  std::vector<TFeedCandidate> chosen;
  if (dialogs.RunModal(dialog) != QDialog::Accepted) return chosen;
  for (int i = 0; i < list->count(); ++i) {
    // Row i is candidates[i] because the items were appended in candidate order and the list is
    // never sorted.
    if (list->item(i)->checkState() == Qt::Checked) chosen.push_back(candidates[static_cast<size_t>(i)]);
  }
  return chosen;
}

QString HandedOverFilePath(const QString& text) {
  QString path = text;
  if (text.startsWith("file:", Qt::CaseInsensitive)) {
    const QUrl url(text);
    if (!url.isLocalFile()) return {};
    path = url.toLocalFile();
  } else if (!text.startsWith('/')) {
    return {};
  }
  return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace fw
