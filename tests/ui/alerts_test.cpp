// The alerts: the window in and out of the tray and the three alert settings against a stand-in tray, the
// news ticker window with its thread, and speech that fails.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "acquisition/admission.h"
#include "ui/news_ticker.h"
#include "ui/startup.h"
#include "ui/tray_alerts.h"
#include "ui_rig.h"

using fwtest::Article;

namespace {

class TFakeTray : public fw::TTrayIcon {
 public:
  bool Available() const override { return available; }
  void SetImage(fw::TTrayImage i) override { image = i; }
  void SetTip(const QString& t) override { tip = t; }
  void Show() override { shown = true; }
  void Hide() override { shown = false; }
  bool Shown() const override { return shown; }

  // Cleared through the rig's first constructor argument before TTrayAlerts is built, so the
  // alerts see no tray from the start.
  bool available = true;
  bool shown = false;
  fw::TTrayImage image = fw::TTrayImage::Main;
  QString tip;
};

class TFakeNotifier : public fw::TDesktopNotifier {
 public:
  bool Available() const override { return available; }
  void Notify(const QString& title, const QString& text) override { shown.append(title + " | " + text); }
  bool NeedsTrayIcon() const override { return needsTray; }

  bool available = true;
  // When true, the rows of theDesktopNotification expect a notification only while the tray icon
  // is shown; the alerts read it through NeedsTrayIcon.
  bool needsTray = false;
  QStringList shown;
};

// A window with the alerts on a stand-in tray and a stand-in notifier.
struct TTrayRig {
  // Both fakes get their flags set before ownership moves into TTrayAlerts, so the alerts see them
  // from construction; the raw pointers kept beforehand are how the tests reach the fakes
  // afterwards.
  explicit TTrayRig(bool trayAvailable = true, bool notificationsAvailable = true) {
    auto owned = std::make_unique<TFakeTray>();
    tray = owned.get();
    tray->available = trayAvailable;
    auto ownedNotifier = std::make_unique<TFakeNotifier>();
    notifier = ownedNotifier.get();
    notifier->available = notificationsAvailable;
    alerts = new fw::TTrayAlerts(window, std::move(owned), startupComplete, std::move(ownedNotifier));
    // Log lines are collected so a test can count them; theDesktopNotification expects exactly one
    // line when the notifier reports no service.
    alerts->SetLog([this](const std::string& line) { log.append(QString::fromStdString(line)); });
    window.show();
  }
  // What the main window does when it is minimised.
  void Minimise() {
    // Hiding to the tray is asked for only when the window really reports itself minimised; if
    // showMinimized had no effect, the tray is left alone.
    window.showMinimized();
    if (window.isMinimized()) alerts->MinimiseToTray();
  }
  // A minimised window that is still visible does not count as being in the tray; the fake icon
  // must be shown as well.
  bool InTray() const { return tray->shown && !window.isVisible(); }

  // Declared before the window and the pointers, so it already exists when the constructor body
  // hands it to TTrayAlerts; tests set it to false to act as if start-up were still running.
  std::atomic<bool> startupComplete{true};
  QWidget window;
  TFakeTray* tray = nullptr;
  TFakeNotifier* notifier = nullptr;
  fw::TTrayAlerts* alerts = nullptr;
  QStringList log;
};

// Writes a meminfo file for the ticker to read. MemFree is always 1 kB, so the captions in
// theMemoryReadOutTurnsRedAtHighUse can only come from MemAvailable: total 1024000 with 512000
// available gives 50% used.
void WriteMemInfo(const std::string& path, int totalKb, int availableKb) {
  std::ofstream(path) << "MemTotal: " << totalKb << " kB\nMemFree: 1 kB\nMemAvailable: " << availableKb
                      << " kB\n";
}

}  // namespace

class AlertsTest : public QObject {
  Q_OBJECT

 private slots:
  // Two phases: while start-up runs, a minimise leaves the window on the taskbar with no icon;
  // once it is complete, the same minimise hides to the tray and resets an alert image left from
  // before to Main.
  void minimisingGoesToTheTrayOnlyAfterStartUp() {
    TTrayRig rig;
    rig.startupComplete = false;
    rig.Minimise();
    QVERIFY(!rig.tray->shown);
    QVERIFY(rig.window.isVisible());

    // Restored first, so the second Minimise starts from a normal window.
    rig.window.showNormal();
    rig.startupComplete = true;
    rig.tray->image = fw::TTrayImage::ArticlesFound;  // left over from an earlier alert
    rig.Minimise();
    QVERIFY(rig.InTray());
    QVERIFY(rig.tray->image == fw::TTrayImage::Main);
  }

  // With no tray the alerts must not hide the window, since no icon would exist to bring it back.
  void withoutATrayTheWindowStaysInTheTaskbar() {
    TTrayRig rig(false);
    rig.Minimise();
    QVERIFY(!rig.tray->shown);
    QVERIFY(rig.window.isVisible());  // minimised, never hidden where the user cannot reach it
  }

  // Trigger and DoubleClick restore the window; Context and MiddleClick leave it in the tray.
  void onlyALeftClickOrDoubleClickRestores_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("restores");
    QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true;
    QTest::newRow("right click") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
  }

  // Every row starts in the tray and calls TrayActivated directly, without a real tray icon.
  void onlyALeftClickOrDoubleClickRestores() {
    QFETCH(int, reason);
    QFETCH(bool, restores);
    TTrayRig rig;
    rig.Minimise();
    QVERIFY(rig.InTray());
    rig.alerts->TrayActivated(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    QCOMPARE(rig.InTray(), !restores);
    // A restore must also un-minimise the window and hide the icon, not just make the window
    // visible.
    if (restores) {
      QVERIFY(rig.window.isVisible());
      QVERIFY(!rig.window.isMinimized());
      QVERIFY(!rig.tray->shown);
    }
  }

  // Mechanism 0 only sets the ArticlesFound image, and when the window is on screen nothing else
  // changes. Mechanism 1, 2 and any other value, such as 7, bring the window back and hide the
  // icon; in this table 1 and 2 give the same results.
  void theAlertSettings_data() {
    QTest::addColumn<int>("mechanism");
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<bool>("visibleAfter");
    QTest::addColumn<bool>("trayAfter");
    QTest::addColumn<bool>("alertIcon");
    QTest::newRow("icon, in the tray") << 0 << true << false << true << true;
    QTest::newRow("icon, on screen: nothing shows") << 0 << false << true << false << true;
    QTest::newRow("restore from the tray") << 1 << true << true << false << false;
    QTest::newRow("restore, on screen") << 1 << false << true << false << false;
    QTest::newRow("force from the tray") << 2 << true << true << false << false;
    QTest::newRow("any other value forces") << 7 << true << true << false << false;
  }

  // Whatever mechanism ran, the check at the end expects the next minimise to set the image back
  // to Main.
  void theAlertSettings() {
    QFETCH(int, mechanism);
    QFETCH(bool, inTray);
    QFETCH(bool, visibleAfter);
    QFETCH(bool, trayAfter);
    QFETCH(bool, alertIcon);
    TTrayRig rig;
    if (inTray) rig.Minimise();
    QCOMPARE(rig.InTray(), inTray);
    rig.alerts->AlertNewArticles(mechanism);
    QCOMPARE(rig.window.isVisible(), visibleAfter);
    if (visibleAfter) QVERIFY(!rig.window.isMinimized());
    QCOMPARE(rig.tray->shown, trayAfter);
    QCOMPARE(rig.tray->image == fw::TTrayImage::ArticlesFound, alertIcon);
    // The next minimise shows the normal icon again.
    rig.window.showNormal();
    // showNormal just before this means Minimise starts from a normal window, even where the alert
    // left the window in the tray.
    rig.Minimise();
    QVERIFY(rig.tray->image == fw::TTrayImage::Main);
  }

  // Rows vary whether the service exists, whether it needs the tray icon, and where the window is:
  // in the tray, behind another active window, or active itself. Only the tray and behind cases
  // notify, except that a notifier needing the tray gets nothing while no icon is shown. With no
  // service, the tray image changes instead.
  void theDesktopNotification_data() {
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("needsTray");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("alertIcon");
    // Worked example of the text: from "Rates <b>&lt;up&gt;</b>\n &amp; down" the tags are
    // dropped, the newline and the space after it become one space, and the entities stay escaped.
    const QStringList note = {"Feedwarden: 3 new articles | Rates &lt;up&gt; &amp; down"};
    QTest::newRow("from the tray") << true << false << "tray" << note << false;
    QTest::newRow("behind other windows") << true << false << "behind" << note << false;
    QTest::newRow("the window the user is in: attention only")
        << true << false << "front" << QStringList() << false;
    QTest::newRow("balloon from the tray") << true << true << "tray" << note << false;
    QTest::newRow("balloon, no tray icon shown: attention only")
        << true << true << "behind" << QStringList() << false;
    QTest::newRow("no service: the tray icon") << false << false << "tray" << QStringList() << true;
  }

  void theDesktopNotification() {
    QFETCH(bool, available);
    QFETCH(bool, needsTray);
    QFETCH(QString, where);
    QFETCH(QStringList, shown);
    QFETCH(bool, alertIcon);
    // The second argument sets whether the fake notifier reports a service; the tray is always
    // available here.
    TTrayRig rig(true, available);
    rig.notifier->needsTray = needsTray;
    // A second window that takes activation in the "behind" rows; in the other rows it is never
    // shown.
    QWidget other;
    if (where == "tray") rig.Minimise();
    if (where == "front") {
      rig.window.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    } else if (where == "behind") {
      other.show();
      other.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    // Three new articles, with a text that carries markup, entities and a newline.
    const fw::TNewArticlesNote note{3, "Rates <b>&lt;up&gt;</b>\n &amp; down", ""};
    // Sent twice on purpose: each alert must notify again (shown + shown), while the line about a
    // missing service is logged only once.
    rig.alerts->AlertNewArticles(int(fw::TAlertMechanism::Notification), note);
    rig.alerts->AlertNewArticles(int(fw::TAlertMechanism::Notification), note);
    QCOMPARE(rig.notifier->shown, shown + shown);
    QCOMPARE(rig.InTray(), where == "tray");  // nothing is restored
    QCOMPARE(rig.tray->image == fw::TTrayImage::ArticlesFound, alertIcon);
    // Where the desktop has no notification service the log says so, once.
    QCOMPARE(rig.log.size(), available ? 0 : 1);

    // A click on the notification brings the window forward.
    rig.notifier->clicked();
    // Even the rows that started in the tray must end with the window shown, not minimised, and
    // with the icon hidden.
    QVERIFY(rig.window.isVisible());
    QVERIFY(!rig.window.isMinimized());
    QVERIFY(!rig.tray->shown);
  }

  // NewArticlesSince counts articles stamped after the mark and not yet read, and names the most
  // relevant of them. "Announced before" sits exactly at the mark and is not counted. "Read
  // already" is excluded despite 95. That leaves 2, and the best is Strong at 60 over Weak at 10.
  void theNotificationNamesTheNewArticlesAndTheBest() {
    const fw::TDateTime since = 45000.0;
    fw::TItem old = Article("1", "Announced before", 90);
    old.timestamp = since;
    fw::TItem weak = Article("2", "Weak", 10);
    fw::TItem strong = Article("3", "Strong", 60);
    fw::TItem read = Article("4", "Read already", 95);
    read.read = true;
    for (fw::TItem* a : {&weak, &strong, &read}) a->timestamp = since + 0.001;
    // Passed by reference and moved forward by the call, so the second call below finds nothing
    // newer.
    fw::TDateTime mark = since;
    const fw::TNewArticlesNote note = fw::NewArticlesSince({old, weak, strong, read}, mark);
    QCOMPARE(note.count, 2);
    QCOMPARE(note.bestTitle, std::string("Strong"));
    QCOMPARE(fw::NotificationHeading(note), QString("Feedwarden: 2 new articles"));
    // A count of 1 gives the singular heading.
    QCOMPARE(fw::NotificationHeading({1, "x", ""}), QString("Feedwarden: 1 new article"));
    // The next alert announces only what came after.
    QCOMPARE(fw::NewArticlesSince({old, weak, strong, read}, mark).count, 0);
  }

  // With a minimum and a silent feed, the notification counts only what the alerts announce, and says why
  // the best of them scored.
  void theNotificationSpeaksOnlyOfWhatReachesTheMinimumFromFeedsThatMayAlert() {
    // "Below" at 79 misses the minimum of 80. "Silent feed" scores 99, but its feedUrl matches a
    // feed with neverAlert. "At the minimum" at 80 and the keyword article count, giving 2. The
    // best is the keyword article at 101, and its text is the escaped title followed by the reason
    // in parentheses.
    const fw::TDateTime since = 45000.0;
    fw::TItem below = Article("1", "Below", 79);
    fw::TItem silent = Article("2", "Silent feed", 99);
    silent.feedUrl = "http://quiet.example/rss";
    fw::TItem at = Article("3", "At the minimum", 80);
    at.reason = "Article found, relevance=80%";
    fw::TItem keyword = Article("4", "Mars & rover", 101);
    keyword.reason = "Keyword: mars,rover";
    for (fw::TItem* a : {&below, &silent, &at, &keyword}) a->timestamp = since + 0.001;
    fw::TSettings settings;
    settings.alertMinimumRelevance = 80;
    fw::TFeed quiet;
    quiet.url = silent.feedUrl;
    quiet.neverAlert = true;
    fw::TFeed loud;
    loud.url = "http://loud.example/rss";
    // The filter pairs articles with feeds by URL; an article from "loud" or from an unlisted feed
    // is judged only by the minimum.
    const fw::TAlertFilter filter = fw::TAlertFilter::Of(settings, {loud, quiet});
    fw::TDateTime mark = since;
    const fw::TNewArticlesNote note = fw::NewArticlesSince({below, silent, at, keyword}, mark, filter);
    QCOMPARE(note.count, 2);
    QCOMPARE(fw::NotificationText(note), QString("Mars &amp; rover (Keyword: mars,rover)"));
    // Reset because the call above moved the mark; without this the 0 below would come from the
    // mark and not from the filter.
    mark = since;
    QCOMPARE(fw::NewArticlesSince({below, silent}, mark, filter).count, 0);
  }

  // Clicking First reads it, Second stays unread and Third was read already, so the caption shows
  // 1 unread. Once every visible article is marked read, the caption drops the count.
  void theCaptionCarriesTheUnreadCount() {
    fwtest::TUiRig rig;
    fw::TItem read = Article("3", "Third");
    read.read = true;
    rig.state.articleList.articles = {Article("1", "First"), Article("2", "Second"), read};
    rig.window->RebuildArticleGrid();
    fwtest::Child<QPushButton>(*rig.window, "btnFirst")->click();  // the reader reads the first article
    QCOMPARE(rig.window->windowTitle(), QString("Feedwarden (1 unread)"));
    rig.window->MarkVisibleArticles(true);
    QCOMPARE(rig.window->windowTitle(), QString("Feedwarden"));
    // The tray keeps its own texts.
    QCOMPARE(rig.frontend.TrayTip(), QString("Feedwarden"));
  }

  // Runs against the platform's real tray. Whether the minimised window hides depends on whether a
  // tray exists, so each case is checked. Mechanism 1 must then restore the window either way.
  void theMainWindowAlertsByTheSetting() {
    fwtest::TUiRig rig;
    rig.state.startupComplete = true;
    rig.state.config.settings.alertMechanism = 1;
    rig.window->showMinimized();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      QTRY_VERIFY(!rig.window->isVisible());
    } else {
      // The offscreen desktop has no tray: the window stays minimised rather than vanishing.
      QCoreApplication::processEvents();
      QVERIFY(rig.window->isVisible());
    }
    rig.frontend.AlertNewArticles();
    QVERIFY(rig.window->isVisible());
    QVERIFY(!rig.window->isMinimized());
    // A 200-character tip comes back cut to 127 characters.
    rig.frontend.SetTrayTip(std::string(200, 'x'));
    QCOMPARE(rig.frontend.TrayTip().size(), 127);
  }

  void idleTimeIsUnlimitedWhereTheDesktopCannotTell() {
    fwtest::TUiRig rig;
    // INT64_MAX stands for no known idle time.
    const int64_t idle = rig.frontend.IdleTimeMs();
    // On X11 the screen saver extension answers; offscreen there is no display, and scanning never waits.
    if (QGuiApplication::platformName() == "xcb") {
      QVERIFY(idle >= 0 && idle < INT64_MAX);
    } else {
      QCOMPARE(idle, INT64_MAX);
    }
  }

  // An unknown engine name makes speaking fail while the articles are handed over. Both speech
  // settings are then turned off, and the log holds the disabling line once, not once per article.
  void aSpeechFailureTurnsSpeechOffWithALogLine() {
    fwtest::TUiRig rig;
    rig.frontend.SetSpeechEngine("no-such-speech-engine");
    rig.state.config.settings.speakTitles = true;
    rig.state.config.settings.speakArticles = true;
    fw::TScanContext context;
    context.settings = rig.state.config.settings;
    context.settings.showImages = false;
    fw::Items batch = {Article("1", "First"), Article("2", "Second")};
    fw::HandOverArticles(rig.state, context, batch, nullptr);
    QVERIFY(!rig.state.config.settings.speakTitles);
    QVERIFY(!rig.state.config.settings.speakArticles);
    const QString log = rig.window->findChild<QPlainTextEdit*>("txtResults")->toPlainText();
    QCOMPARE(log.count("- disabling speech"), 1);
    QVERIFY(log.contains(": EError raised "));
  }

  // Opened from the menu action, the ticker is a separate always-on-top window with its own
  // running thread. It scrolls only unread titles, with markup removed, and later swaps its title
  // for the memory reading.
  void theTickerScrollsUnreadTitlesAndShowsMemoryUse() {
    fwtest::TUiRig rig;
    fw::TItem unread = Article("1", "Ticker <b>news</b>");
    fw::TItem read = Article("2", "Already read");
    read.read = true;
    rig.state.articleList.articles = {unread, read};
    rig.window->show();
    QAction* item = rig.window->findChild<QAction*>("Newsticker1");
    QVERIFY(item != nullptr && item->isEnabled());
    item->trigger();
    fw::TfrmNewsTicker* ticker = rig.window->NewsTicker();
    QVERIFY(ticker != nullptr);
    QVERIFY(ticker->isVisible());
    QVERIFY(ticker->isWindow());
    QVERIFY(ticker->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(ticker->windowTitle(), QString("News ticker"));
    QVERIFY(ticker->TickerRunning());
    // "Ticker <b>news</b>" shows as its plain text followed by five spaces; the read article does
    // not appear.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Label1()->text() == "Ticker news     ", 5000);
    const int left = ticker->Label1()->x();
    // The label's x must fall by more than 5 pixels, which shows something keeps moving it.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Label1()->x() < left - 5, 5000);
    // The caption starts as "News ticker" and is later replaced by the memory caption, which
    // spells "Ticker" with a capital T.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->windowTitle().startsWith("News Ticker, memory "), 5000);
    QVERIFY(ticker->windowTitle().endsWith("% used"));

    // Closed, the ticker's thread ends first and the window goes; the menu item builds a fresh one.
    ticker->close();
    // The thread has stopped as soon as close returns, while the window's removal is waited for
    // with QTRY.
    QVERIFY(!ticker->TickerRunning());
    // Once the old window is gone, the main window reports no ticker, so the next trigger builds a
    // new one with a new thread.
    QTRY_VERIFY(rig.window->NewsTicker() == nullptr);
    item->trigger();
    QVERIFY(rig.window->NewsTicker() != nullptr);
    QVERIFY(rig.window->NewsTicker()->TickerRunning());
    // Closed at the end so the second ticker's thread stops too.
    rig.window->NewsTicker()->close();
  }

  void theTickerSitsAtTheScreensBottomAndStandsAsideForDialogs() {
    fwtest::TUiRig rig;
    rig.window->show();
    // Built directly with the main window as parent, without the menu action.
    fw::TfrmNewsTicker ticker(rig.state, rig.window.get());
    ticker.show();
    const QRect area = rig.window->screen()->availableGeometry();
    // The frame's bottom edge meets the bottom of the screen's available area, and its centre is
    // within one pixel of the area's centre.
    QCOMPARE(ticker.frameGeometry().bottom(), area.bottom());
    QVERIFY(qAbs(ticker.frameGeometry().center().x() - area.center().x()) <= 1);
    // Nothing unread: the ticker says so.
    QTRY_COMPARE_WITH_TIMEOUT(ticker.Label1()->text(), QString("No new unread articles   "), 5000);

    // While a modal dialog of the main window is shown, the ticker hides; once the dialog is
    // hidden, the ticker shows again.
    QDialog question(rig.window.get());
    question.setModal(true);
    question.show();
    QTRY_VERIFY_WITH_TIMEOUT(!ticker.isVisible(), 5000);
    question.hide();
    QTRY_VERIFY_WITH_TIMEOUT(ticker.isVisible(), 5000);
    // The ticker is a local object here, so its thread is stopped explicitly before the test
    // returns.
    ticker.StopTicker();
  }

  // Use is (total − available) / total. 51200 of 1024000 is 95% and stays normal. 40960 is 96% and
  // turns red, so red starts above 95%. The last row goes back to 50% to check that the normal
  // colour returns.
  void theMemoryReadOutTurnsRedAtHighUse() {
    fwtest::TUiRig rig;
    const std::string memInfo = rig.home.Path() + "/meminfo";
    WriteMemInfo(memInfo, 1024000, 512000);
    // The third argument points the ticker at the file written above instead of the system one.
    fw::TfrmNewsTicker ticker(rig.state, rig.window.get(), memInfo);
    // The normal background is taken from the Button role; non-red rows compare the Window role
    // against it.
    const QColor normal = ticker.palette().color(QPalette::Button);
    struct {
      int availableKb;
      const char* caption;
      bool red;
    } cases[] = {{512000, "News Ticker, memory 50% used", false},
                 {51200, "News Ticker, memory 95% used", false},
                 {40960, "News Ticker, memory 96% used", true},
                 {0, "News Ticker, memory 100% used", true},
                 {512000, "News Ticker, memory 50% used", false}};
    for (const auto& c : cases) {
      WriteMemInfo(memInfo, 1024000, c.availableKb);
      // Called directly, so each row reads the file it just wrote rather than waiting for the
      // ticker's own update.
      ticker.ShowMemoryUse();
      QCOMPARE(ticker.windowTitle(), QString(c.caption));
      QCOMPARE(ticker.palette().color(QPalette::Window) == QColor(Qt::red), c.red);
      if (!c.red) QCOMPARE(ticker.palette().color(QPalette::Window), normal);
    }
    ticker.StopTicker();
    QVERIFY(!ticker.TickerRunning());
  }

  // Goes through the full start-up. The QPointer becomes null when the ticker is deleted, so
  // checking it right after close shows that closing the main window removed the ticker at once.
  void closingTheProgramWithTheTickerOpenStopsItFirst() {
    fwtest::TUiRig rig;
    QVERIFY(rig.StartUp());
    rig.window->show();
    rig.window->findChild<QAction*>("Newsticker1")->trigger();
    QPointer<fw::TfrmNewsTicker> ticker = rig.window->NewsTicker();
    QTRY_VERIFY(ticker->Label1()->x() < ticker->width());  // the thread is stepping
    rig.window->close();
    QVERIFY(ticker.isNull());
  }
};

QTEST_MAIN(AlertsTest)
#include "alerts_test.moc"
