// The configuration window over a loaded configuration: adding, deleting and switching feeds, their
// intervals and keyword sets, the imports, the relevance model and its threshold, the save question and the
// hidden diagnostics.
#include <sys/stat.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/feed_list.h"
#include "ui/feeds_window.h"
#include "ui/keyword_sets_window.h"
#include "ui/manual.h"
#include "ui/sample_feeds_window.h"
#include "ui/startup.h"
#include "ui_rig.h"

namespace {

using fwtest::Child;
using fwtest::Items;

// Collects each feed's address, in list order, so a test can compare the stored configuration
// against the list widget's items with one QCOMPARE.
QStringList Urls(const std::vector<fw::TFeed>& feeds) {
  QStringList urls;
  for (const fw::TFeed& feed : feeds) urls.append(QString::fromStdString(feed.url));
  return urls;
}

// Sends a synthetic focus event straight to the widget, so the focus-in and focus-out handlers run
// even when the window is not shown and no platform focus is granted.
void Focus(QWidget* widget, QEvent::Type type) {
  QFocusEvent event(type, Qt::TabFocusReason);
  QApplication::sendEvent(widget, &event);
}

// A rig whose configuration is loaded, with the configuration window at hand.
struct TConfigRig : fwtest::TUiRig {
  // A failed start-up aborts the whole run with qFatal, since no test here can go on without a
  // loaded configuration. The first-run flag is set after the load, so it overrides whatever the
  // file said. The messages that start-up produced are cleared, so each test sees only the ones it
  // causes.
  explicit TConfigRig(bool firstTime = false) {
    if (!StartUp()) qFatal("start-up failed");
    state.config.settings.firstTime = firstTime;
    dialogs.messages.clear();
  }
  // Asks the main window for its configuration window on every call, so all the helpers below
  // reach that one instance.
  fw::TfrmFeeds& feeds() { return window->ConfigWindow(); }
  QListWidget* lbFeeds() { return Child<QListWidget>(feeds(), "lbFeeds"); }
  // Look-ups by object name, so these helpers depend on the form keeping these names.
  QLineEdit* box(const char* name) { return Child<QLineEdit>(feeds(), name); }
  QListWidget* list(const char* name) { return Child<QListWidget>(feeds(), name); }
};

}  // namespace

class FeedsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // After a load, the list holds the configured feeds in order, the first one is selected and its
  // address fills the add box. Showing what was loaded must not count as a change, so Save stays
  // disabled.
  void theLoadFillsTheListAndSelectsTheFirstFeed() {
    TConfigRig rig;
    QCOMPARE(Items(rig.lbFeeds()), Urls(rig.state.config.feeds));
    QCOMPARE(rig.lbFeeds()->currentRow(), 0);
    QCOMPARE(rig.box("txtAddFeedURL")->text(), Urls(rig.state.config.feeds).first());
    QVERIFY(!rig.feeds().ConfigChanged());
    QVERIFY(!Child<QPushButton>(rig.feeds(), "btnSave")->isEnabled());
  }

  void addFeed_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>(
        "interval");  // typed into the interval box after the address; empty: not touched
    QTest::addColumn<QString>("message");  // empty: added
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("refreshInterval");
    QTest::newRow("feed scheme") << "FeEd://new.example/rss"
                                 << ""
                                 << ""
                                 << "http://new.example/rss" << 300;
    QTest::newRow("https") << "https://a.example/atom"
                           << ""
                           << ""
                           << "https://a.example/atom" << 300;
    QTest::newRow("typed interval taken as it is") << "http://b.example/rss"
                                                   << "10"
                                                   << ""
                                                   << "http://b.example/rss" << 10;
    QTest::newRow("interval not a number") << "http://c.example/rss"
                                           << "often"
                                           << ""
                                           << "http://c.example/rss" << 300;
    QTest::newRow("wrong scheme") << "ftp://d.example/rss"
                                  << ""
                                  << "Feed URL must start with HTTP:// or HTTPS://"
                                  << "" << 0;
    QTest::newRow("empty box") << ""
                               << ""
                               << "Feed URL must start with HTTP:// or HTTPS://"
                               << "" << 0;
    // Differs from a subscribed feed only in letter case, and is still refused, so the duplicate
    // check ignores case.
    QTest::newRow("subscribed in other letter case") << "HTTPS://FEEDS.BBCI.CO.UK/news/world/RSS.xml"
                                                     << ""
                                                     << "You are already subscribed to this feed"
                                                     << "" << 0;
  }

  void addFeed() {
    QFETCH(QString, typed);
    QFETCH(QString, interval);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QFETCH(int, refreshInterval);
    TConfigRig rig;
    // The count before the click shows that a refused add leaves the list as it was.
    const size_t before = rig.state.config.feeds.size();
    rig.box("txtAddFeedURL")->setText(typed);
    // Typing in the add box clears the selection, which is why the interval box shows the default
    // 300 and not a selected feed's interval.
    QCOMPARE(rig.lbFeeds()->currentRow(), -1);  // typing leaves no feed selected
    QCOMPARE(rig.box("txtRefreshInterval")->text(), QString("300"));
    if (!interval.isEmpty()) rig.box("txtRefreshInterval")->setText(interval);
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnAddFeed"), Qt::LeftButton);
    if (!message.isEmpty()) {
      QCOMPARE(rig.dialogs.messages, QStringList{message});
      QCOMPARE(rig.state.config.feeds.size(), before);
      QVERIFY(!rig.feeds().ConfigChanged());
      return;
    }
    QVERIFY(rig.dialogs.messages.isEmpty());
    // Finds the new feed by its stored form, not by what was typed; the same index must then be
    // the selected row.
    const int index = fw::FeedIndexOf(rig.state.config.feeds, stored.toStdString());
    QVERIFY(index >= 0);
    QCOMPARE(rig.state.config.feeds[index].refreshInterval, refreshInterval);
    QVERIFY(rig.state.config.feeds[index].active);
    // An insertion keeps the feed list sorted by address, and the widget is rebuilt to match it.
    QVERIFY(std::is_sorted(rig.state.config.feeds.begin(), rig.state.config.feeds.end(),
                           [](const fw::TFeed& a, const fw::TFeed& b) { return a.url < b.url; }));
    QCOMPARE(Items(rig.lbFeeds()), Urls(rig.state.config.feeds));
    QCOMPARE(rig.lbFeeds()->currentRow(), index);
    QCOMPARE(rig.box("txtAddFeedURL")->text(), stored);
    QVERIFY(rig.feeds().ConfigChanged());
    // A successful add both marks the configuration changed and asks for a rescan; a refused add
    // does neither.
    QVERIFY(rig.state.rescanRequested);
  }

  // When the box loses focus, values below 60 and text that is not a number are both stored as 60,
  // and a value of 60 or more is kept. For example, "30" gives 60, "hourly" gives 60 and "900"
  // stays 900.
  void theIntervalBoxStoresAtLeastSixtyWhenItLosesTheFocus_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("below the minimum") << "30" << 60;
    QTest::newRow("not a number") << "hourly" << 60;
    QTest::newRow("a fair value") << "900" << 900;
  }

  void theIntervalBoxStoresAtLeastSixtyWhenItLosesTheFocus() {
    QFETCH(QString, typed);
    QFETCH(int, stored);
    TConfigRig rig;
    // Selects the second feed, so the edit is written to feeds[1].
    rig.lbFeeds()->setCurrentRow(1);
    QLineEdit* interval = rig.box("txtRefreshInterval");
    interval->setText(typed);
    Focus(interval, QEvent::FocusOut);
    QCOMPARE(rig.state.config.feeds[1].refreshInterval, stored);
    // Only the stored value is raised to the minimum; the box still shows the raw text.
    QCOMPARE(interval->text(), typed);  // the box keeps what was typed
    QVERIFY(rig.feeds().ConfigChanged());
  }

  // The picker stays hidden until the interval box gets focus. It then preselects the entry whose
  // seconds match the box: 1800 shows as "30 minutes (1800)" among its 16 entries. A pick writes
  // the seconds into both the box and the selected feed, and choosing another feed hides the
  // picker again.
  void theCommonIntervalsPickAValue() {
    TConfigRig rig;
    rig.lbFeeds()->setCurrentRow(0);
    QLineEdit* interval = rig.box("txtRefreshInterval");
    interval->setText("1800");
    auto* picker = Child<QComboBox>(rig.feeds(), "cbCommonIntervals");
    QVERIFY(picker->isHidden());
    Focus(interval, QEvent::FocusIn);
    QVERIFY(!picker->isHidden());
    QCOMPARE(picker->currentText(), QString("30 minutes (1800)"));
    QCOMPARE(picker->count(), 16);
    const int fourHours = picker->findText("4 hours (14400)");
    QVERIFY(fourHours >= 0);
    // Emitting activated runs the same slot that a user's pick from the list would run.
    emit picker->activated(fourHours);
    QCOMPARE(interval->text(), QString("14400"));
    QCOMPARE(rig.state.config.feeds[0].refreshInterval, 14400);
    rig.lbFeeds()->setCurrentRow(1);
    QVERIFY(picker->isHidden());
  }

  void deleteAsksFirst() {
    TConfigRig rig;
    auto* del = Child<QPushButton>(rig.feeds(), "btnDelete");
    // With no feed selected, the click gives only a message and asks no question.
    rig.lbFeeds()->setCurrentRow(-1);
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(rig.dialogs.messages, QStringList{"Please select a feed to delete"});

    const QStringList before = Urls(rig.state.config.feeds);
    rig.lbFeeds()->setCurrentRow(2);
    // The first delete is answered No: the list and the change flag must stay as they were.
    rig.dialogs.answers = {false};
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(Urls(rig.state.config.feeds), before);
    QVERIFY(!rig.feeds().ConfigChanged());

    rig.dialogs.answers = {true};
    QTest::mouseClick(del, Qt::LeftButton);
    // Each of the two clicks asks once. An empty defaultYes means neither question made Yes the
    // default, so pressing Enter keeps the feed.
    QCOMPARE(rig.dialogs.questions, (QStringList{"Delete feed?", "Delete feed?"}));
    QVERIFY(rig.dialogs.defaultYes.isEmpty());  // Enter keeps the feed
    QStringList after = before;
    after.removeAt(2);
    QCOMPARE(Urls(rig.state.config.feeds), after);
    QCOMPARE(Items(rig.lbFeeds()), after);
    // After the removal, no row is selected.
    QCOMPARE(rig.lbFeeds()->currentRow(), -1);
    QVERIFY(rig.feeds().ConfigChanged());
  }

  void allActiveAndAllInactive() {
    TConfigRig rig;
    rig.lbFeeds()->setCurrentRow(0);
    auto* active = Child<QCheckBox>(rig.feeds(), "cbActive");
    // Makes every feed inactive. The selected feed's checkbox follows, and with no active feed the
    // scan button is disabled.
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnAllInactive"), Qt::LeftButton);
    QVERIFY(std::none_of(rig.state.config.feeds.begin(), rig.state.config.feeds.end(),
                         [](const fw::TFeed& f) { return f.active; }));
    QVERIFY(!active->isChecked());
    QVERIFY(!Child<QPushButton>(rig.feeds(), "btnScanNow")->isEnabled());
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnAllActive"), Qt::LeftButton);
    QVERIFY(std::all_of(rig.state.config.feeds.begin(), rig.state.config.feeds.end(),
                        [](const fw::TFeed& f) { return f.active; }));
    QVERIFY(active->isChecked());
    QVERIFY(rig.feeds().ConfigChanged());
  }

  void scanNowForgetsTheLastScan() {
    TConfigRig rig;
    // A non-zero lastRefresh on every feed marks each one as already scanned.
    for (fw::TFeed& feed : rig.state.config.feeds) feed.lastRefresh = 1000;
    rig.lbFeeds()->setCurrentRow(1);
    // Scan now clears only the selected feed's time, and scan all clears every feed's time.
    // Neither counts as a configuration change, but both leave a rescan requested.
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnScanNow"), Qt::LeftButton);
    QCOMPARE(rig.state.config.feeds[1].lastRefresh, fw::TMsTime{0});
    QCOMPARE(rig.state.config.feeds[0].lastRefresh, fw::TMsTime{1000});
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnScanAllNow"), Qt::LeftButton);
    QVERIFY(std::all_of(rig.state.config.feeds.begin(), rig.state.config.feeds.end(),
                        [](const fw::TFeed& f) { return f.lastRefresh == 0; }));
    QVERIFY(!rig.feeds().ConfigChanged());
    QVERIFY(rig.state.rescanRequested);
  }

  void keywordSetButtons() {
    TConfigRig rig;
    // Clears the messages before each click, so the helper returns only what that click reported.
    auto click = [&rig](const char* name) {
      rig.dialogs.messages.clear();
      QTest::mouseClick(Child<QPushButton>(rig.feeds(), name), Qt::LeftButton);
      return rig.dialogs.messages;
    };
    QListWidget* feedSets = rig.list("lbFeedKeywordSets");
    QListWidget* available = rig.list("lbAvailableKeywordSets");
    const QStringList pickFeed{"Please select a feed on the left"};
    // With an address typed, no feed is selected, so each of the four buttons answers with the
    // same request to pick a feed.
    rig.box("txtAddFeedURL")->setText("http://typed.example/");
    for (const char* name : {"btnAddKeywordSetToFeed", "btnAddAllKeywordSetsToFeed",
                             "btnRemoveKeywordSetFromFeed", "btnRemoveAllKeywordSetsFromFeed"}) {
      QCOMPARE(click(name), pickFeed);
    }

    rig.lbFeeds()->setCurrentRow(0);  // a feed with no keyword sets
    QCOMPARE(Items(feedSets), QStringList{});
    // The available list holds the sets that are not yet on the feed: at first both configured
    // sets.
    QCOMPARE(Items(available), (QStringList{"Space", "Security"}));
    available->setCurrentRow(-1);
    QCOMPARE(click("btnAddKeywordSetToFeed"),
             QStringList{"Please select a keyword set from the list on the right."});
    // Row 1 is "Security", so that set alone is added. Add all then appends the rest, giving
    // {"Security", "Space"}, and after that both add buttons report that none are left.
    available->setCurrentRow(1);
    QCOMPARE(click("btnAddKeywordSetToFeed"), QStringList{});
    QCOMPARE(rig.state.config.feeds[0].keywordSets, std::vector<std::string>{"Security"});
    QCOMPARE(click("btnAddAllKeywordSetsToFeed"), QStringList{});
    QCOMPARE(rig.state.config.feeds[0].keywordSets, (std::vector<std::string>{"Security", "Space"}));
    const QStringList noneLeft{
        "No more available keyword sets exist.  Click Manage if you want to create some."};
    QCOMPARE(click("btnAddKeywordSetToFeed"), noneLeft);
    QCOMPARE(click("btnAddAllKeywordSetsToFeed"), noneLeft);

    feedSets->setCurrentRow(-1);
    QCOMPARE(click("btnRemoveKeywordSetFromFeed"),
             QStringList{"Please select a keyword set to remove from the list on the left."});
    feedSets->setCurrentRow(0);
    QCOMPARE(click("btnRemoveKeywordSetFromFeed"), QStringList{});
    QCOMPARE(rig.state.config.feeds[0].keywordSets, std::vector<std::string>{"Space"});
    QCOMPARE(click("btnRemoveAllKeywordSetsFromFeed"), QStringList{});
    // Remove all on a feed that is already empty adds no message.
    QCOMPARE(click("btnRemoveAllKeywordSetsFromFeed"), QStringList{});
    QVERIFY(rig.state.config.feeds[0].keywordSets.empty());
    // Both sets are available again, in a different order from the first showing.
    QCOMPARE(Items(available), (QStringList{"Security", "Space"}));
    QVERIFY(rig.feeds().ConfigChanged());
  }

  void manageTakesADeletedSetOffEveryFeed() {
    TConfigRig rig;
    rig.lbFeeds()->setCurrentRow(1);  // a feed with the set "Security"
    QCOMPARE(Items(rig.list("lbFeedKeywordSets")), QStringList{"Security"});
    // The hook receives the dialog that Manage opens and returns its result. This lets the test
    // drive the editor through its own click slots, with the scripted answers set just before they
    // are needed.
    rig.dialogs.modal = [&rig](QDialog& dialog) {
      auto& editor = dynamic_cast<fw::TfrmKeywordSets&>(dialog);
      // Row 1 of the editor is the set "Security", which the assertions below expect to be gone.
      Child<QListWidget>(editor, "lbKeywordSets")->setCurrentRow(1);
      rig.dialogs.answers = {true, true};  // "Delete keyword set?", "Save changes?"
      editor.btnDeleteClick();
      editor.Button1Click();
      return editor.result();
    };
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnManageKeywordSets"), Qt::LeftButton);
    // Deleting a set in the editor also strips it from every feed that used it, and the selected
    // feed's two lists are refreshed.
    QCOMPARE(rig.state.config.keywordSets.size(), size_t{1});
    QCOMPARE(rig.state.config.keywordSets[0].name, std::string("Space"));
    for (const fw::TFeed& feed : rig.state.config.feeds) {
      QVERIFY(std::find(feed.keywordSets.begin(), feed.keywordSets.end(), "Security") ==
              feed.keywordSets.end());
    }
    QCOMPARE(Items(rig.list("lbFeedKeywordSets")), QStringList{});
    QCOMPARE(Items(rig.list("lbAvailableKeywordSets")), QStringList{"Space"});
    QVERIFY(rig.feeds().ConfigChanged());
  }

  void manageCancelledChangesNothing() {
    TConfigRig rig;
    rig.dialogs.modal = [&rig](QDialog& dialog) {
      auto& editor = dynamic_cast<fw::TfrmKeywordSets&>(dialog);
      rig.dialogs.answers = {true, true};  // "Delete keyword set?", "Abandon changes?"
      editor.btnDeleteClick();
      // Button2 abandons the editor's changes, so the deleted set comes back and the window
      // records no change.
      editor.Button2Click();
      return editor.result();
    };
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnManageKeywordSets"), Qt::LeftButton);
    QCOMPARE(rig.state.config.keywordSets.size(), size_t{2});
    QVERIFY(!rig.feeds().ConfigChanged());
  }

  void samplesAddAndUnsubscribe() {
    TConfigRig rig;
    const QString removed = Urls(rig.state.config.feeds).at(2);
    QString added;
    rig.dialogs.modal = [&](QDialog& dialog) {
      auto& picker = dynamic_cast<fw::TfrmSampleFeeds&>(dialog);
      auto* tabs = Child<QTabWidget>(picker, "PageControl1");
      // Index 5 is the Science tab, as the trailing comment says; the sample at row 1 is the one
      // expected to be added.
      tabs->setCurrentIndex(5);  // Science
      auto* science = qobject_cast<QListWidget*>(tabs->currentWidget());
      science->setCurrentRow(1);
      added = science->currentItem()->text();
      picker.btnAddClick();
      // The second add of the same sample gives the single "already in your list" message that is
      // checked below.
      picker.btnAddClick();  // twice
      auto* yours = Child<QListWidget>(picker, "lbYourFeeds");
      // Row 2 of the user's list is taken to be the feed at index 2 of the configuration, the one
      // expected to be unsubscribed.
      yours->setCurrentRow(2);
      picker.btnRemoveClick();
      rig.dialogs.answers = {true};
      picker.Button1Click();
      return picker.result();
    };
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnSamples"), Qt::LeftButton);
    QCOMPARE(rig.dialogs.messages, QStringList{"Feed is already in your list"});
    QVERIFY(Urls(rig.state.config.feeds).contains(added));
    QVERIFY(!Urls(rig.state.config.feeds).contains(removed));
    QCOMPARE(Items(rig.lbFeeds()), Urls(rig.state.config.feeds));
    // Samples that are added and removed still leave the feed list sorted by address.
    QVERIFY(std::is_sorted(rig.state.config.feeds.begin(), rig.state.config.feeds.end(),
                           [](const fw::TFeed& a, const fw::TFeed& b) { return a.url < b.url; }));
    QVERIFY(rig.feeds().ConfigChanged());
  }

  void opmlImportCountsTheNewFeeds() {
    TConfigRig rig;
    {
      // The test changes the feed list outside the window under the configuration's lock.
      std::lock_guard lock(rig.state.config.lock);
      // Subscribes one more feed before the import; the expected count of 4 leaves it out, so a
      // feed that is already subscribed is not counted.
      fw::AddFeed(rig.state.config.feeds, "http://subscribed.example.org/rss", 300);
    }
    const size_t before = rig.state.config.feeds.size();
    rig.dialogs.openFileName = FEEDWARDEN_SOURCE_DIR "/tests/acquisition/data/subscriptions.opml";
    auto* import = Child<QPushButton>(rig.feeds(), "btnImportOPML");
    QTest::mouseClick(import, Qt::LeftButton);
    QCOMPARE(rig.dialogs.messages, QStringList{"4 feed(s) added"});
    QCOMPARE(rig.state.config.feeds.size(), before + 4);
    for (const char* url :
         {"http://news.example.org/world.rss", "https://tech.example.net/feed/atom",
          "https://single.example.com/rss?section=a&page=2", "HTTP://LOUD.EXAMPLE.ORG/RSS.XML"}) {
      const int i = fw::FeedIndexOf(rig.state.config.feeds, url);
      QVERIFY2(i >= 0, url);
      QCOMPARE(rig.state.config.feeds[i].refreshInterval, 300);
      QVERIFY(rig.state.config.feeds[i].active);
    }
    const fw::TFeed& world =
        rig.state.config.feeds[fw::FeedIndexOf(rig.state.config.feeds, "http://news.example.org/world.rss")];
    // The title and the site address of an imported feed come from the file as well.
    QCOMPARE(world.title, std::string("World news"));
    QCOMPARE(world.siteUrl, std::string("http://news.example.org/"));
    QCOMPARE(Items(rig.lbFeeds()), Urls(rig.state.config.feeds));
    QVERIFY(rig.feeds().ConfigChanged());

    // Saved, then the same file again: nothing new, nothing changed.
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnSave"), Qt::LeftButton);
    rig.dialogs.messages.clear();
    // Importing the same file again adds 0 feeds, and an import that adds nothing leaves the
    // change flag clear.
    QTest::mouseClick(import, Qt::LeftButton);
    QCOMPARE(rig.dialogs.messages, QStringList{"0 feed(s) added"});
    QVERIFY(!rig.feeds().ConfigChanged());

    rig.dialogs.messages.clear();
    rig.dialogs.openFileName = QString::fromStdString(rig.home.Path() + "/no such file.opml");
    QTest::mouseClick(import, Qt::LeftButton);
    // A file that cannot be read gives one message that names it, and no feed is added.
    QCOMPARE(rig.dialogs.messages, QStringList{"Cannot read the file " + rig.dialogs.openFileName});
    QCOMPARE(rig.state.config.feeds.size(), before + 4);
  }

  // The list is read on a thread of its own: here it only arrives through a pipe once the window has run a
  // timer, which a read on the window thread would never let happen. An address handed over meanwhile waits
  // for the import.
  void opmlImportReadsTheListWhileTheWindowKeepsRunning() {
    TConfigRig rig;
    fwtest::TTempDir dir;
    // Opening a named pipe for reading blocks until a writer opens it, so the import cannot finish
    // until someone writes.
    const std::string pipe = dir.File("slow.opml");
    QVERIFY(::mkfifo(pipe.c_str(), 0600) == 0);
    std::atomic<bool> written{false};
    const auto write = [&] {
      // The exchange lets only the first caller write, whether that is the timer or the rescue
      // thread.
      if (written.exchange(true)) return;
      std::ofstream(pipe) << "<opml><body><outline xmlUrl=\"http://piped.example/rss\"/>"
                             "<outline xmlUrl=\"http://handed.example/rss\"/></body></opml>";
    };
    // Only a hang breaker: a window that never runs its timers gets the list after a minute and fails.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread rescue([&] {
      std::unique_lock lock(mutex);
      // wait_for returns false only when the minute ran out with done still false. The write then
      // unblocks the read, so the test fails on timerRan instead of hanging.
      if (!finished.wait_for(lock, std::chrono::minutes(1), [&] { return done; })) write();
    });
    bool timerRan = false, waitCursor = false;
    // A zero-delay timer fires only when the event loop turns, so it runs during the import's
    // wait. It records that nothing had been written yet and that the wait cursor was up. It then
    // hands over two addresses and writes the list.
    QTimer::singleShot(0, [&] {
      timerRan = !written;
      waitCursor = QApplication::overrideCursor() != nullptr &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      rig.feeds().AddFeedFromOutside("http://handed.example/rss");
      rig.feeds().AddFeedFromOutside("http://later.example/rss");
      write();
    });
    rig.dialogs.openFileName = QString::fromStdString(pipe);
    // The click returns after the import is over. Setting done under the mutex and notifying lets
    // the rescue thread end without writing.
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnImportOPML"), Qt::LeftButton);
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    finished.notify_one();
    rescue.join();
    QVERIFY(timerRan);
    QVERIFY(waitCursor);
    // The override cursor is removed again once the import is done.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The import's count first; then the hand-overs, of which the first was in the list already.
    QCOMPARE(rig.dialogs.messages,
             (QStringList{"2 feed(s) added", "You are already subscribed to this feed"}));
    QVERIFY(fw::FeedIndexOf(rig.state.config.feeds, "http://piped.example/rss") >= 0);
    // The handed-over address that the file did not contain is added after the import.
    QVERIFY(fw::FeedIndexOf(rig.state.config.feeds, "http://later.example/rss") >= 0);
    QCOMPARE(Items(rig.lbFeeds()), Urls(rig.state.config.feeds));
  }

  void opmlExportImportsIntoAFreshHomeAsTheSameFeeds() {
    fwtest::TTempDir elsewhere;
    const QString file = QString::fromStdString(elsewhere.File("my feeds.opml"));
    std::vector<fw::TFeed> exported;
    {
      // Scoped so that the first rig and its window end before the fresh one is built.
      TConfigRig rig;
      {
        std::lock_guard lock(rig.state.config.lock);
        QVERIFY(rig.state.config.feeds.size() >= 2);
        // XML-special characters and a non-ASCII letter in the title check that the export escapes
        // them and that the import reads them back unchanged.
        rig.state.config.feeds[0].title = "Q&A <world> \"today\" \u00FCber";
        rig.state.config.feeds[0].siteUrl = "https://world.example/";
        rig.state.config.feeds[0].keywordSets = {"Space", "Security"};
        rig.state.config.feeds[1].title = "Technology";
        exported = rig.state.config.feeds;
      }
      rig.dialogs.saveFileName = file;
      QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnExportOPML"), Qt::LeftButton);
      // The save dialog is offered a name that ends in .opml.
      QVERIFY(rig.dialogs.suggestedSaveNames.value(0).endsWith(".opml"));
      QCOMPARE(rig.dialogs.messages,
               QStringList{QString::number(exported.size()) + " feed(s) exported to " + file});

      rig.dialogs.messages.clear();
      // A path inside a folder that does not exist makes the export fail with one message that
      // starts with the target path.
      rig.dialogs.saveFileName = QString::fromStdString(elsewhere.File("no such folder/feeds.opml"));
      QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnExportOPML"), Qt::LeftButton);
      QCOMPARE(rig.dialogs.messages.size(), 1);
      QVERIFY(rig.dialogs.messages[0].startsWith("Cannot export the feeds to " + rig.dialogs.saveFileName));
    }

    TConfigRig fresh;
    {
      std::lock_guard lock(fresh.state.config.lock);
      // Empties the fresh list, so every exported feed counts as added.
      fresh.state.config.feeds.clear();
    }
    fresh.dialogs.openFileName = file;
    QTest::mouseClick(Child<QPushButton>(fresh.feeds(), "btnImportOPML"), Qt::LeftButton);
    QCOMPARE(fresh.dialogs.messages, QStringList{QString::number(exported.size()) + " feed(s) added"});
    fw::SortFeedsByUrl(exported);  // as the import keeps the list
    QCOMPARE(Urls(fresh.state.config.feeds), Urls(exported));
    for (size_t i = 0; i < exported.size(); ++i) {
      QCOMPARE(fresh.state.config.feeds[i].title, exported[i].title);
      QCOMPARE(fresh.state.config.feeds[i].siteUrl, exported[i].siteUrl);
      // Titles, site addresses and keyword sets all survive the round trip, compared feed by feed
      // after sorting.
      QCOMPARE(fresh.state.config.feeds[i].keywordSets, exported[i].keywordSets);
    }
  }

  void aFailedSaveIsReportedAndKeepsTheChangesForAnotherTry() {
    TConfigRig rig;
    rig.feeds().show();
    rig.box("txtAddFeedURL")->setText("http://kept.example/rss");
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnAddFeed"), Qt::LeftButton);
    // A folder where the file must go: the save fails even for root.
    const std::string conf = rig.state.folders.configFile;
    const std::string aside = conf + ".aside";
    std::filesystem::rename(conf, aside);
    std::filesystem::create_directory(conf);
    rig.dialogs.messages.clear();
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnSave"), Qt::LeftButton);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(rig.dialogs.messages[0].startsWith("The configuration could not be saved: "));
    // After the failure, the changes stay flagged and Save stays enabled, so the user can try
    // again.
    QVERIFY(rig.feeds().ConfigChanged());
    QVERIFY(Child<QPushButton>(rig.feeds(), "btnSave")->isEnabled());
    std::filesystem::remove(conf);
    std::filesystem::rename(aside, conf);
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnSave"), Qt::LeftButton);
    QVERIFY(!rig.feeds().ConfigChanged());
    // Once the file is back, the retry writes the added feed to disk as a value line.
    QVERIFY(fwtest::TTempDir::ReadFile(conf).find("=http://kept.example/rss") != std::string::npos);
  }

  void saveConfigChangesIsAskedUntilSaved() {
    TConfigRig rig;
    rig.feeds().show();
    rig.box("txtAddFeedURL")->setText("http://kept.example/rss");
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnAddFeed"), Qt::LeftButton);
    // No closes the window without saving, and the change stays flagged.
    rig.dialogs.answers = {false};
    QVERIFY(rig.feeds().close());
    QVERIFY(rig.feeds().ConfigChanged());
    rig.dialogs.answers = {true};
    rig.feeds().show();
    QVERIFY(rig.feeds().close());
    QCOMPARE(rig.dialogs.questions, (QStringList{"Save config changes?", "Save config changes?"}));
    // Every question made Yes the default, so pressing Enter saves.
    QCOMPARE(rig.dialogs.defaultYes, rig.dialogs.questions);  // Enter saves
    QVERIFY(!rig.feeds().ConfigChanged());
    QVERIFY(!Child<QPushButton>(rig.feeds(), "btnSave")->isEnabled());
    QVERIFY(fwtest::TTempDir::ReadFile(rig.state.folders.configFile).find("=http://kept.example/rss") !=
            std::string::npos);
    rig.feeds().show();
    QVERIFY(rig.feeds().close());
    // The third close asks nothing, because the yes answer saved everything.
    QCOMPARE(rig.dialogs.questions.size(), 2);  // nothing left to save
  }

  void lastScanFollowsTheScan() {
    TConfigRig rig;
    rig.lbFeeds()->setCurrentRow(1);
    auto* lastScan = Child<QLabel>(rig.feeds(), "lblLastScanTime");
    // A time of 0 is shown as "Never".
    rig.state.config.feeds[1].lastRefresh = 0;
    rig.feeds().RefreshLastScan();
    QCOMPARE(lastScan->text(), QString("Never"));
    // What the scan writes back shows without choosing the feed again.
    rig.state.config.feeds[1].lastRefresh = fw::MsTimeNow();
    rig.feeds().RefreshLastScan();
    QCOMPARE(lastScan->text(), QString::fromStdString(fw::FormatLocalDateTime(
                                   fw::MsTimeToDateTime(rig.state.config.feeds[1].lastRefresh))));
  }

  void helpOpensTheInstalledManual() {
    fwtest::TTempDir dir;
    // Creates an empty manual at an installed-looking path; a second path that does not exist is
    // tried first.
    const QString manual = QString::fromStdString(dir.Path()) + "/share/doc/feedwarden/README.md";
    QVERIFY(QDir().mkpath(QFileInfo(manual).path()));
    QVERIFY(QFile(manual).open(QIODevice::WriteOnly));
    const QString missing = QString::fromStdString(dir.Path()) + "/nowhere/README.md";
    fwtest::TScriptedDialogs dialogs;
    QList<QUrl> opened;
    auto open = [&opened](const QUrl& url) {
      opened.append(url);
      return true;
    };
    // The paths are tried in order, and only the first one that exists is handed to the opener, as
    // a local file URL.
    fw::OpenManual(nullptr, dialogs, {missing, manual}, open);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
    QVERIFY(dialogs.messages.isEmpty());

    // With no manual found, nothing is opened, and the message points at the standard
    // documentation folder.
    fw::OpenManual(nullptr, dialogs, {missing}, open);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].contains("/usr/share/doc/feedwarden"));
    // Nothing on the desktop opens it: the message says where it is.
    fw::OpenManual(nullptr, dialogs, {manual}, [](const QUrl&) { return false; });
    // The messages are never cleared here, so last() is the message from this call.
    QVERIFY(dialogs.messages.last().contains(manual));
  }

  void theMessageBoxDefaultsToTheSafeAnswer() {
    fw::TMessageBoxDialogs boxes;
    QWidget parent;
    parent.show();
    // Answers the box with Enter, which takes its default button.
    auto pressEnter = [] {
      // Queued so that it runs inside the box's own event loop and presses Return on whichever
      // message box is visible.
      QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
            QTest::keyClick(box, Qt::Key_Return);
          }
        }
      });
    };
    pressEnter();
    // The plain question defaults to No, and the default-yes form defaults to Yes.
    QVERIFY(!boxes.AskYesNo(&parent, "Delete feed?"));
    pressEnter();
    QVERIFY(boxes.AskYesNoDefaultYes(&parent, "Save config changes?"));
  }

  void theSliderAndSwitchesChangeTheSettings() {
    TConfigRig rig;
    Child<QSlider>(rig.feeds(), "tbShowRelevance")->setValue(72);
    // The slider writes the threshold of whichever model is active.
    QCOMPARE(rig.state.config.settings.ActiveThreshold(), 72);
    auto* images = Child<QCheckBox>(rig.feeds(), "cbShowImages");
    images->setChecked(!images->isChecked());
    QCOMPARE(rig.state.config.settings.showImages, images->isChecked());
    QVERIFY(rig.feeds().ConfigChanged());
  }

  void theAlertChoiceShowsTheSettingAndIsSaved() {
    TConfigRig rig;
    auto* alerts = Child<QComboBox>(rig.feeds(), "cbAlertMechanism");
    QStringList texts;
    for (int i = 0; i < alerts->count(); ++i) texts.append(alerts->itemText(i));
    // The choices appear in this order, and a choice's index is the stored value: "Desktop
    // notification" at index 3 stores 3.
    QCOMPARE(texts, QStringList({"Tray icon", "Restore the window", "Bring the window to the front",
                                 "Desktop notification"}));
    // A value the window does not name forces the window forward, and shows as that choice.
    rig.state.config.settings.alertMechanism = 7;
    rig.feeds().show();
    QCOMPARE(alerts->currentText(), QString("Bring the window to the front"));
    QVERIFY(!rig.feeds().ConfigChanged());
    alerts->setCurrentIndex(alerts->findText("Desktop notification"));
    QCOMPARE(rig.state.config.settings.alertMechanism, 3);
    QVERIFY(rig.feeds().ConfigChanged());
    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnSave"), Qt::LeftButton);
    const std::string saved = fwtest::TTempDir::ReadFile(rig.state.folders.configFile);
    // The leading newline makes the match start at the beginning of a line, so a longer key that
    // ends in the same text cannot match.
    QVERIFY(saved.find("\nalertMechanism=3") != std::string::npos);
    rig.feeds().hide();
  }

  // The alert minimum sits beside the alert choice; each feed's "never announce" box follows the feed.
  void theAlertMinimumAndEachFeedsNeverAnnounceAreShownEditedAndSaved() {
    TConfigRig rig;
    auto* minimum = Child<QSpinBox>(rig.feeds(), "seAlertMinimumRelevance");
    auto* never = Child<QCheckBox>(rig.feeds(), "cbNeverAlert");
    QVERIFY(rig.state.config.feeds.size() >= 2);
    // Both settings are set before show, so the checks below read what the window loaded.
    rig.state.config.settings.alertMinimumRelevance = 35;
    rig.state.config.feeds[1].neverAlert = true;
    rig.feeds().show();
    QCOMPARE(minimum->value(), 35);
    QCOMPARE(minimum->maximum(), 100);
    QVERIFY(!never->isChecked());  // the first feed is selected
    QVERIFY(!rig.feeds().ConfigChanged());

    rig.lbFeeds()->setCurrentRow(1);
    // Selecting a feed updates the box to that feed's flag without counting as a change.
    QVERIFY(never->isChecked());
    QVERIFY(!rig.feeds().ConfigChanged());
    never->click();
    QVERIFY(!rig.state.config.feeds[1].neverAlert);
    rig.lbFeeds()->setCurrentRow(0);
    never->click();
    QVERIFY(rig.state.config.feeds[0].neverAlert);
    minimum->setValue(85);
    QCOMPARE(rig.state.config.settings.alertMinimumRelevance, 85);
    QVERIFY(rig.feeds().ConfigChanged());

    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnSave"), Qt::LeftButton);
    const std::string saved = fwtest::TTempDir::ReadFile(rig.state.folders.configFile);
    QVERIFY(saved.find("\nalertMinimumRelevance=85") != std::string::npos);
    // Each feed's flag is saved under its index in the list: feed 0 is now 1 and feed 1 is now 0.
    QVERIFY(saved.find("\nfeed.0.neverAlert=1") != std::string::npos);
    QVERIFY(saved.find("\nfeed.1.neverAlert=0") != std::string::npos);
    rig.feeds().hide();
  }

  void theLoadShowsTheModelAndItsThreshold_data() {
    // Each row replaces the model line in the file, or removes it when empty, and sets the classic
    // threshold to 45 and the calibrated one to 64. The combo shows index 1 for calibrated, and
    // the slider shows that model's own threshold. A file without the key loads as classic, so it
    // shows 45.
    QTest::addColumn<QString>("modelLine");  // empty: the file has no such key
    QTest::addColumn<int>("shownModel");
    QTest::addColumn<int>("shownThreshold");
    QTest::newRow("calibrated") << "relevanceModel=calibrated" << 1 << 64;
    QTest::newRow("classic") << "relevanceModel=classic" << 0 << 45;
    QTest::newRow("no key") << "" << 0 << 45;
  }
  void theLoadShowsTheModelAndItsThreshold() {
    QFETCH(QString, modelLine);
    QFETCH(int, shownModel);
    QFETCH(int, shownThreshold);
    // A plain rig, because the file has to be rewritten before StartUp loads it.
    fwtest::TUiRig rig;
    QString conf = QString::fromStdString(fwtest::TTempDir::ReadFile(rig.state.folders.configFile));
    // (?m) lets ^ and $ match at every line, so only the line with that key is replaced.
    conf.replace(QRegularExpression("(?m)^relevanceModel=.*$"), modelLine);
    conf.replace(QRegularExpression("(?m)^showRelevance=.*$"), "showRelevance=45");
    conf.replace(QRegularExpression("(?m)^calibratedShowRelevance=.*$"), "calibratedShowRelevance=64");
    rig.home.Write("feedwarden.conf", conf.toStdString());
    QVERIFY(rig.StartUp());
    fw::TfrmFeeds& feeds = rig.window->ConfigWindow();
    QCOMPARE(Child<QComboBox>(feeds, "cbRelevanceModel")->currentIndex(), shownModel);
    QCOMPARE(Child<QSlider>(feeds, "tbShowRelevance")->value(), shownThreshold);
    // Showing what was loaded changes nothing.
    QCOMPARE(rig.state.config.settings.showRelevance, 45);
    QCOMPARE(rig.state.config.settings.calibratedShowRelevance, 64);
    QVERIFY(!feeds.ConfigChanged());
  }

  void eachModelKeepsItsOwnThresholdAndAChangeIsSaved() {
    TConfigRig rig;
    auto* models = Child<QComboBox>(rig.feeds(), "cbRelevanceModel");
    auto* slider = Child<QSlider>(rig.feeds(), "tbShowRelevance");
    auto* hint = Child<QLabel>(rig.feeds(), "lblRelevanceModelHint");
    QCOMPARE(models->itemText(0), QString("Classic (word weights and links)"));
    QCOMPARE(models->itemText(1), QString("Calibrated (how likely you are to like it)"));
    QCOMPARE(rig.state.config.settings.relevanceModel,
             fw::TRelevanceModel::Calibrated);  // the distributed choice
    QCOMPARE(slider->value(), rig.state.config.settings.calibratedShowRelevance);
    QVERIFY(hint->text().contains("chance in percent"));
    QVERIFY(!rig.state.data.requests.rescore);
    const int calibrated = rig.state.config.settings.calibratedShowRelevance;
    const int classic = rig.state.config.settings.showRelevance;
    // The two thresholds must differ, or the slider checks below could not tell them apart.
    QVERIFY(calibrated != classic);

    // A choice of model takes effect at once: the setting, the other threshold on the slider, a re-score.
    models->setCurrentIndex(0);
    QCOMPARE(rig.state.config.settings.relevanceModel, fw::TRelevanceModel::Classic);
    QCOMPARE(slider->value(), classic);
    QCOMPARE(rig.state.config.settings.calibratedShowRelevance,
             calibrated);  // moving the slider there was no change
    QVERIFY(hint->text().contains("average"));
    QVERIFY(rig.state.data.requests.rescore);
    QVERIFY(rig.state.data.learnRequested);
    QVERIFY(rig.feeds().ConfigChanged());

    // The slider changes the threshold of later admissions only: the listed articles are not re-scored.
    rig.state.data.requests.rescore = false;
    rig.state.data.learnRequested = false;
    slider->setValue(41);
    QCOMPARE(rig.state.config.settings.showRelevance, 41);
    QCOMPARE(rig.state.config.settings.calibratedShowRelevance, calibrated);
    QVERIFY(!rig.state.data.requests.rescore);
    QVERIFY(!rig.state.data.learnRequested);

    models->setCurrentIndex(1);
    QCOMPARE(slider->value(), calibrated);
    slider->setValue(82);
    // Each slider move writes only the active model's threshold. Here classic keeps 41 while
    // calibrated takes 82, and switching back shows 41 again.
    QCOMPARE(rig.state.config.settings.calibratedShowRelevance, 82);
    QCOMPARE(rig.state.config.settings.showRelevance, 41);
    models->setCurrentIndex(0);
    QCOMPARE(slider->value(), 41);

    QTest::mouseClick(Child<QPushButton>(rig.feeds(), "btnSave"), Qt::LeftButton);
    const std::string saved = fwtest::TTempDir::ReadFile(rig.state.folders.configFile);
    // The leading newline keeps "showRelevance=41" from matching inside
    // "calibratedShowRelevance=41".
    for (const char* line : {"relevanceModel=classic", "showRelevance=41", "calibratedShowRelevance=82"}) {
      QVERIFY2(saved.find(std::string("\n") + line) != std::string::npos, line);
    }
  }

  // A second copy with no address: the window comes back from the tray or from minimised, and nothing is
  // added or opened.
  void anEmptyHandOverOnlyBringsTheWindowForward() {
    TConfigRig rig;
    const int feeds = static_cast<int>(rig.state.config.feeds.size());
    rig.window->show();
    rig.window->showMinimized();
    // An empty hand-over restores a minimised window.
    rig.window->HandOverReceived(QString());
    QVERIFY(rig.window->isVisible());
    QVERIFY(!rig.window->isMinimized());
    rig.window->hide();  // in the tray
    // It also shows a window that was hidden in the tray, and it leaves the configuration window
    // hidden.
    rig.window->HandOverReceived(QString());
    QVERIFY(rig.window->isVisible());
    QVERIFY(rig.feeds().isHidden());
    QCOMPARE(static_cast<int>(rig.state.config.feeds.size()), feeds);
    QVERIFY(rig.dialogs.messages.isEmpty());
  }

  void handedOverAndDroppedAddressesGoThroughAddFeed() {
    TConfigRig rig;
    QVERIFY(rig.feeds().isHidden());
    rig.window->HandOverReceived("feed://handed.example/rss");
    QVERIFY(rig.feeds().isVisible());
    QCOMPARE(rig.box("txtAddFeedURL")->text(), QString("http://handed.example/rss"));
    QCOMPARE(rig.lbFeeds()->currentItem()->text(), QString("http://handed.example/rss"));
    // What a browser hands over for a feed link on an HTTPS page.
    rig.window->HandOverReceived(" feed:https://secure.example/atom ");
    QCOMPARE(rig.box("txtAddFeedURL")->text(), QString("https://secure.example/atom"));
    QVERIFY(fw::FeedIndexOf(rig.state.config.feeds, "https://secure.example/atom") >= 0);

    QMimeData data;
    data.setText("https://dropped.example/feed\n");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // An item view receives drag events on its viewport, so both events go there.
    QApplication::sendEvent(rig.lbFeeds()->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.lbFeeds()->viewport(), &drop);
    // The trailing newline of the dropped text is removed before the address is added.
    QCOMPARE(rig.box("txtAddFeedURL")->text(), QString("https://dropped.example/feed"));
    QVERIFY(fw::FeedIndexOf(rig.state.config.feeds, "https://dropped.example/feed") >= 0);
    rig.feeds().hide();
  }

  void theFirstShowOnAFirstRunHelpsAndOffersTheSamples() {
    TConfigRig rig(true);
    rig.dialogs.answers = {false};
    rig.feeds().show();
    // QTRY_COMPARE waits, because the question comes only after show, once the event loop runs.
    QTRY_COMPARE(rig.dialogs.questions,
                 QStringList{"Would you like to select from a list of sample RSS feeds?"});
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(rig.dialogs.messages[0].startsWith(
        "You can add/remove feeds using the controls at the top of this page.\r\n\r\n"));
    rig.feeds().hide();
    rig.feeds().show();
    // The wait gives a second showing the same chance to post its help, which must not happen
    // again in this run.
    QTest::qWait(20);
    QCOMPARE(rig.dialogs.messages.size(), 1);  // once per run
    rig.feeds().hide();
  }

  void theFirstRunOpensTheConfigurationWindowBesideTheMainWindow() {
    TConfigRig rig(true);
    rig.window->show();
    // On a first run, showing the main window opens the configuration as a separate top-level
    // window.
    QTRY_VERIFY(rig.feeds().isVisible());
    QVERIFY(rig.feeds().isWindow());
    QTRY_COMPARE(rig.dialogs.questions,
                 QStringList{"Would you like to select from a list of sample RSS feeds?"});
    QCOMPARE(rig.dialogs.defaultYes, rig.dialogs.questions);
    // Two messages: the welcome about the example feeds, then the help on adding feeds.
    QCOMPARE(rig.dialogs.messages.size(), 2);
    QVERIFY(rig.dialogs.messages[0].startsWith("To start you off some example RSS feeds"));
    QVERIFY(rig.dialogs.messages[0].endsWith(
        "\r\n\r\nChoose Program > Config to configure your feeds and set up keyword monitoring"));
    QVERIFY(rig.dialogs.messages[1].startsWith("You can add/remove feeds"));
    rig.feeds().hide();
  }

  void shiftAltShowsTheHiddenButtons() {
    TConfigRig rig;
    auto* checkRel = Child<QPushButton>(rig.feeds(), "btnCheckRel");
    auto* unitTests = Child<QPushButton>(rig.feeds(), "btnUnitTests");
    QVERIFY(checkRel->isHidden() && unitTests->isHidden());
    // Shift with Alt reveals both hidden buttons; the next plain key hides them again.
    QTest::keyPress(rig.lbFeeds(), Qt::Key_Alt, Qt::ShiftModifier);
    QVERIFY(!checkRel->isHidden() && !unitTests->isHidden());
    QTest::keyPress(rig.lbFeeds(), Qt::Key_A);
    QVERIFY(checkRel->isHidden() && unitTests->isHidden());
  }

  // The classic model's message is exactly its three figures; the calibrated one adds its own.
  void checkRelShowsTheFigures() {
    TConfigRig rig;
    // An empty typed text acts as a cancelled prompt; every figure is then 0, and the calibrated
    // model reports that it is still learning.
    rig.dialogs.typedText.clear();  // a cancelled box
    rig.feeds().btnCheckRelClick();
    QCOMPARE(rig.dialogs.prompts, QStringList{"Enter word(s) to check separated by spaces"});
    QCOMPARE(rig.dialogs.messages, QStringList{"Simple relevance=0%, Relationship relevance=0%, Overall "
                                               "relevance=0%, Calibrated relevance=still learning"});
    rig.dialogs.messages.clear();
    rig.state.config.settings.relevanceModel = fw::TRelevanceModel::Classic;
    // Under the classic model, the message has only its three figures.
    rig.feeds().btnCheckRelClick();
    QCOMPARE(rig.dialogs.messages,
             QStringList{"Simple relevance=0%, Relationship relevance=0%, Overall relevance=0%"});
  }

  void unitTestsPassThenCloseTheProgramWithTheUsersDataIntact() {
    TConfigRig rig;
    {
      std::lock_guard lock(rig.state.data.lock);
      // The word is added under the data lock and flagged as changed, so the close has unsaved
      // user data to keep.
      rig.state.data.wordWeights.Add("ZEPPELIN", 42);
    }
    rig.state.data.wordWeightsChanged = true;
    const int32_t words = rig.state.data.wordWeights.Count();
    QSignalSpy closed(rig.window.get(), &fw::TfrmMain::Closed);
    rig.feeds().btnUnitTestsClick();
    // The run reports success, emits Closed once, leaves the word count as it was, and the data
    // file on disk then holds the added word.
    QVERIFY(rig.dialogs.messages.contains("All tests passed"));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(rig.state.data.wordWeights.Count(), words);
    QVERIFY(fwtest::TTempDir::ReadFile(rig.state.folders.dataDir + "/wordweightings.dat").find("ZEPPELIN") !=
            std::string::npos);
  }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test;
// the moc include is required because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(FeedsWindowTest)
#include "feeds_window_test.moc"
