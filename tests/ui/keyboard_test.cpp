// The keyboard in the main and configuration windows: the desktop's standard keys, the one-key article
// commands, Tab through the panes, the filter box, Shift+Alt, the mnemonics and the list of keys in Help.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "core/article_list.h"
#include "ui/feed_panel.h"
#include "ui/keyboard.h"
#include "ui/keyword_sets_window.h"
#include "ui/sample_feeds_window.h"
#include "ui_rig.h"

using fwtest::Article;
using fwtest::Child;

namespace {

// Stands in for the browser: remembers the addresses the program asked the desktop to open.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Registers this object for both web schemes, so a desktop request to open an http or https
  // address calls the slot Open, named as a string, instead of starting a browser.
  TUrlCatcher() {
    QDesktopServices::setUrlHandler("http", this, "Open");
    QDesktopServices::setUrlHandler("https", this, "Open");
  }
  // Removes both handlers, so a later test does not call into a destroyed catcher.
  ~TUrlCatcher() override {
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
  }
  // The addresses in the order they were asked for; the test compares it with one link or with an
  // empty list.
  QStringList opened;

 public slots:
  void Open(const QUrl& url) { opened.append(url.toString()); }
};

// Builds a feed with only its address and title set; every other field keeps its default.
fw::TFeed Feed(const std::string& url, const std::string& title) {
  fw::TFeed feed;
  feed.url = url;
  feed.title = title;
  return feed;
}

// The main window shown and active (keys reach the focused control of the active window only), listing
// the articles, with the first one chosen by the reader and the focus in the article list.
QTableView* ShowWithArticles(fwtest::TUiRig& rig, std::vector<fw::TItem> articles) {
  // The rows come straight from the state's article list, so the grid must be rebuilt before it
  // shows them.
  rig.state.articleList.articles = std::move(articles);
  rig.window->RebuildArticleGrid();
  rig.window->show();
  rig.window->activateWindow();
  if (!QTest::qWaitForWindowActive(rig.window.get())) qFatal("the main window did not become active");
  auto* grid = Child<QTableView>(*rig.window, "sgArticles");
  // The grid takes the focus before the click, as the reader's focus would be, and again
  // afterwards, so the returned grid has the focus whatever the click did.
  grid->setFocus();
  Child<QPushButton>(*rig.window, "btnFirst")->click();
  grid->setFocus();
  return grid;
}

// A key as the reader types it: to whatever control has the focus.
void Press(QKeySequence keys) {
  // Sends the keys to the focused widget rather than to a chosen one, so each test finds out where
  // the focus really is.
  QTest::keySequence(QApplication::focusWidget(), keys);
}
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
}

// Returns one message for each text without a letter after its first '&' and one for each letter
// used a second time; an empty result means no clashes. For example, {"&File", "&find"} gives
// "taken twice: &find".
QStringList MnemonicClashes(const QStringList& texts) {
  QStringList clashes;
  QSet<QChar> seen;
  for (const QString& text : texts) {
    const qsizetype at = text.indexOf('&');
    // A trailing '&' has no letter after it: "Save&" has at = 4 and size 5, so it counts as having
    // no mnemonic.
    if (at < 0 || at + 1 >= text.size()) {
      clashes.append("no mnemonic: " + text);
      continue;
    }
    // Lowercased, so "&File" and "&find" clash just as the keyboard would treat them.
    const QChar letter = text.at(at + 1).toLower();
    if (seen.contains(letter)) clashes.append("taken twice: " + text);
    seen.insert(letter);
  }
  return clashes;
}

}  // namespace

// Each slot builds its own rig, so no state carries from one test to the next.
class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  // The row gives the command as a string; the test uses that string to choose which effect to
  // check.
  void theStandardKeysDoWhatTheirMenuItemsDo_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Find") << "find" << QKeySequence(Qt::CTRL | Qt::Key_F);
    QTest::newRow("Refresh") << "scan all now" << QKeySequence(Qt::Key_F5);
    QTest::newRow("Preferences") << "config" << QKeySequence(Qt::CTRL | Qt::Key_Comma);
    QTest::newRow("Quit") << "exit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
  }
  void theStandardKeysDoWhatTheirMenuItemsDo() {
    QFETCH(QString, command);
    QFETCH(QKeySequence, keys);
    fwtest::TUiRig rig;
    rig.state.config.feeds = {Feed("http://a.example/rss", "Apples"),
                              Feed("http://b.example/rss", "Bananas")};
    // A nonzero refresh time, so that F5 putting every feed back to zero can be seen.
    for (fw::TFeed& feed : rig.state.config.feeds) feed.lastRefresh = 1000;
    ShowWithArticles(rig, {Article("1", "Story")});
    auto* search = Child<QLineEdit>(*rig.window, "txtSearch");
    // Text that is already there, so Ctrl+F can be checked for selecting all of it rather than
    // just moving the focus.
    search->setText("old words");
    // Exit is seen by the Closed signal, which must be emitted once, and by the window being
    // hidden.
    QSignalSpy closed(rig.window.get(), &fw::TfrmMain::Closed);
    Press(keys);
    if (command == "find") {
      QCOMPARE(QApplication::focusWidget(), search);
      QCOMPARE(search->selectedText(), QString("old words"));
    } else if (command == "scan all now") {
      for (const fw::TFeed& feed : rig.state.config.feeds) QCOMPARE(feed.lastRefresh, fw::TMsTime(0));
      QVERIFY(rig.state.rescanRequested);
    } else if (command == "config") {
      QVERIFY(rig.window->ConfigWindow().isVisible());
    } else if (command == "exit") {
      QCOMPARE(closed.count(), 1);
      QVERIFY(!rig.window->isVisible());
    }
  }

  // Both feeds are also added to the configuration window's list, so that deleting a feed works on
  // both lists.
  void deleteInTheFeedPanelDeletesTheChosenFeedAfterAsking() {
    fwtest::TUiRig rig;
    rig.state.config.feeds = {Feed("http://a.example/rss", "Apples"),
                              Feed("http://b.example/rss", "Bananas")};
    for (const fw::TFeed& feed : rig.state.config.feeds) rig.window->ConfigWindow().AddFeedToList(feed.url);
    ShowWithArticles(rig, {Article("1", "Story")});
    auto* panel = Child<fw::TFeedPanel>(*rig.window, "lvFeeds");
    panel->setFocus();
    Press(Qt::Key_Delete);  // on "All feeds": nothing to delete, nothing asked
    QCOMPARE(rig.dialogs.questions, QStringList());
    // Row 0 is "All feeds", so row 2 is the second feed, Bananas; the remaining feed checked below
    // is Apples.
    panel->setCurrentIndex(panel->Model().index(2, 0));
    // The answers are used in order: the first Delete is refused and keeps both feeds, the second
    // is accepted.
    rig.dialogs.answers = {false, true};
    Press(Qt::Key_Delete);
    QCOMPARE(rig.state.config.feeds.size(), size_t(2));
    Press(Qt::Key_Delete);
    // Both presses ask the question, the refused one included.
    QCOMPARE(rig.dialogs.questions, QStringList({"Delete feed?", "Delete feed?"}));
    QCOMPARE(rig.state.config.feeds.size(), size_t(1));
    QCOMPARE(rig.state.config.feeds[0].url, std::string("http://a.example/rss"));
  }

  // Rows are pressed on startRow; rating and kept are checked on that article even when the
  // current row has moved.
  void theArticleKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("row");     // the current row afterwards
    QTest::addColumn<int>("rating");  // of the article of startRow afterwards
    QTest::addColumn<bool>("kept");   // the same
    const int none = Qt::NoModifier;
    // Articles 0 and 1 are read, 2 is not, 3 is read, 4 is not.
    QTest::newRow("J next") << int(Qt::Key_J) << none << 0 << 1 << 0 << false;
    QTest::newRow("N next") << int(Qt::Key_N) << none << 0 << 1 << 0 << false;
    // J on the last row, 4, has no next article and leaves the current row unchanged.
    QTest::newRow("J at the end stays") << int(Qt::Key_J) << none << 4 << 4 << 0 << false;
    QTest::newRow("K previous") << int(Qt::Key_K) << none << 3 << 2 << 0 << false;
    QTest::newRow("P previous") << int(Qt::Key_P) << none << 3 << 2 << 0 << false;
    QTest::newRow("Space next unread") << int(Qt::Key_Space) << none << 0 << 2 << 0 << false;
    // From 2, Space passes read article 3 and lands on unread 4.
    QTest::newRow("Space skips read") << int(Qt::Key_Space) << none << 2 << 4 << 0 << false;
    QTest::newRow("Space with none further stays") << int(Qt::Key_Space) << none << 4 << 4 << 0 << false;
    QTest::newRow("S keeps") << int(Qt::Key_S) << none << 1 << 1 << 0 << true;
    QTest::newRow("Ctrl+D keeps") << int(Qt::Key_D) << int(Qt::ControlModifier) << 1 << 1 << 0 << true;
    QTest::newRow("1 rates +1") << int(Qt::Key_1) << none << 1 << 1 << 1 << false;
    QTest::newRow("9 rates +9") << int(Qt::Key_9) << none << 1 << 1 << 9 << false;
    // The digit 0 stands for ten, after 9.
    QTest::newRow("0 rates +10") << int(Qt::Key_0) << none << 1 << 1 << 10 << false;
    QTest::newRow("keypad 4 rates +4") << int(Qt::Key_4) << int(Qt::KeypadModifier) << 1 << 1 << 4 << false;
    // Shift+7 still carries Key_7, and it rates +7 like 7 alone.
    QTest::newRow("Shift with a digit key")
        << int(Qt::Key_7) << int(Qt::ShiftModifier) << 1 << 1 << 7 << false;
    QTest::newRow("Alt+1 rates -1") << int(Qt::Key_1) << int(Qt::AltModifier) << 1 << 1 << -1 << false;
    QTest::newRow("Alt+0 rates -10") << int(Qt::Key_0) << int(Qt::AltModifier) << 1 << 1 << -10 << false;
    // Control with a digit is not a rating; only Ctrl+D among these rows acts with Control.
    QTest::newRow("Ctrl+5 does nothing")
        << int(Qt::Key_5) << int(Qt::ControlModifier) << 1 << 1 << 0 << false;
  }
  void theArticleKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, startRow);
    QFETCH(int, row);
    QFETCH(int, rating);
    QFETCH(bool, kept);
    fwtest::TUiRig rig;
    std::vector<fw::TItem> articles;
    for (int i = 0; i < 5; ++i) {
      // Falling relevance keeps the list in this order.
      fw::TItem a = Article(std::to_string(i), "Story " + std::to_string(i), 90 - i);
      a.read = i != 2 && i != 4;
      articles.push_back(a);
    }
    QTableView* grid = ShowWithArticles(rig, articles);
    grid->setCurrentIndex(grid->model()->index(startRow, 0));
    const std::string id = std::to_string(startRow);
    Press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(rig.window->CurrentRow(), row);
    QCOMPARE(QApplication::focusWidget(), grid);
    // Looked up by id, not by row, so the article that was pressed on is the one checked.
    const fw::TItem& a =
        rig.state.articleList
            .articles[static_cast<size_t>(fw::FindArticleById(rig.state.articleList.articles, id))];
    QCOMPARE(a.rating, rating);
    QCOMPARE(a.ratingChanged, rating != 0);  // recorded as a click on the button records it
    QCOMPARE(a.kept, kept);
    // The check box shows the current article, so it is ticked only when that article was kept and
    // the current row did not move.
    QCOMPARE(Child<QCheckBox>(*rig.window, "cbKeepThisArticle")->isChecked(), kept && row == startRow);
  }

  void theArticleKeysAreTextWhileTypingAndClicksOnAButton() {
    fwtest::TUiRig rig;
    ShowWithArticles(rig, {Article("1", "One", 90), Article("2", "Two", 80)});
    auto* search = Child<QLineEdit>(*rig.window, "txtSearch");
    search->setFocus();
    // Each of j, s and 5 is an article command in the grid; in the search box all three must
    // become text and change neither the row nor the article.
    QTest::keyClicks(search, "js5");
    QCOMPARE(search->text(), QString("js5"));
    QCOMPARE(rig.window->CurrentRow(), 0);
    QVERIFY(!rig.state.articleList.articles[0].kept);
    QCOMPARE(rig.state.articleList.articles[0].rating, 0);
    // Space on a button presses the button.
    Child<QPushButton>(*rig.window, "btnLast")->setFocus();
    // Space goes to the focused button, here Last, so the current row moves to 1 and does not go
    // to the next unread article.
    Press(Qt::Key_Space);
    QCOMPARE(rig.window->CurrentRow(), 1);
  }

  void enterAndOOpenTheArticleLikeAClickOnItsLink_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("Enter") << int(Qt::Key_Return) << "http://news.example/1" << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "https://news.example/1" << true;
    QTest::newRow("O") << int(Qt::Key_O) << "http://news.example/1" << true;
    // Only web addresses are opened; a file address is refused and logged as "Not opening" plus
    // the link.
    QTest::newRow("not a web address") << int(Qt::Key_O) << "file:///etc/passwd" << false;
  }
  void enterAndOOpenTheArticleLikeAClickOnItsLink() {
    QFETCH(int, key);
    QFETCH(QString, link);
    QFETCH(bool, opened);
    // Catches the open requests for the whole test; the rig is declared after it.
    TUrlCatcher browser;
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Story");
    a.link = link.toStdString();
    ShowWithArticles(rig, {a});
    Press(key);
    QCoreApplication::processEvents();  // the log line is queued
    // An opened link is asked for exactly once, and a refused one not at all.
    QCOMPARE(browser.opened, opened ? QStringList{link} : QStringList{});
    auto* log = Child<QPlainTextEdit>(*rig.window, "txtResults");
    QCOMPARE(log->toPlainText().contains("Not opening " + link), !opened);
  }

  void tabMovesBetweenThePanesWithoutChangingTheArticle() {
    fwtest::TUiRig rig;
    QTableView* grid = ShowWithArticles(rig, {Article("1", "One", 90), Article("2", "Two", 80)});
    Child<QWidget>(*rig.window, "lvFeeds")->setFocus();
    QStringList order{"lvFeeds"};
    // Eight Tabs from the feed list give the nine names below, ending on First after the grid.
    for (int i = 0; i < 8; ++i) {
      Press(Qt::Key_Tab);
      order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, QStringList({"lvFeeds", "txtSearch", "btnSearch", "cbShowReadUnread", "cbShowKeptUnkept",
                                 "cbShowNewOld", "cbRatedUnrated", "sgArticles", "btnFirst"}));
    QCOMPARE(rig.window->CurrentRow(), 0);
    // Article 1 stays unread: passing through the grid and onto First did not move the reader to
    // it.
    QVERIFY(!rig.state.articleList.articles[1].read);
    // Backtab from First goes back to the grid and still does not change the article.
    Press(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(rig.window->CurrentRow(), 0);
  }

  void theFilterFollowsTypingAndEnterAppliesItAtOnce() {
    fwtest::TUiRig rig;
    ShowWithArticles(rig, {Article("1", "Mars probe", 90), Article("2", "Budget vote", 80)});
    auto* search = Child<QLineEdit>(*rig.window, "txtSearch");
    auto* grid = Child<QTableView>(*rig.window, "sgArticles");
    auto* delay = Child<QTimer>(*rig.window, "tmrSearch");
    search->setFocus();
    QTest::keyClicks(search, "mars");
    // Typing only starts the delay timer; the filter waits for typing to pause.
    QVERIFY(delay->isActive());
    QCOMPARE(grid->model()->rowCount(), 2);  // not yet: typing has not paused
    // Return stops the timer and filters at once, leaving one row, Mars probe.
    Press(Qt::Key_Return);
    QVERIFY(!delay->isActive());
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(!rig.state.rescanRequested);  // filtering asks for no scan
    // Ctrl+A selects the old text, so "budget" replaces "mars" instead of being added to it.
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(search, "budget");
    // Retried until the delay timer has fired and the grid shows only Budget vote.
    QTRY_COMPARE(grid->model()->index(0, 0).data().toString(), QString("Budget vote"));
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(!rig.state.rescanRequested);
  }

  // The second key's modifiers say the first key is already held, as the desktop reports it.
  void shiftAndAltShowTheDiagnosticButtonsInEitherOrder_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("firstModifiers");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("secondModifiers");
    QTest::newRow("Shift, then Alt") << int(Qt::Key_Shift) << int(Qt::NoModifier) << int(Qt::Key_Alt)
                                     << int(Qt::ShiftModifier);
    QTest::newRow("Alt, then Shift") << int(Qt::Key_Alt) << int(Qt::NoModifier) << int(Qt::Key_Shift)
                                     << int(Qt::AltModifier);
    // X11 reports Alt pressed while Shift is held as Meta, Alt's shifted level.
    QTest::newRow("Shift, then Alt as X11 reports it")
        << int(Qt::Key_Shift) << int(Qt::NoModifier) << int(Qt::Key_Meta) << int(Qt::ShiftModifier);
    // Here even the first key's event already reports Alt as held.
    QTest::newRow("modifiers already reported")
        << int(Qt::Key_Alt) << int(Qt::AltModifier) << int(Qt::Key_Shift)
        << int(Qt::AltModifier | Qt::ShiftModifier);
  }
  void shiftAndAltShowTheDiagnosticButtonsInEitherOrder() {
    QFETCH(int, first);
    QFETCH(int, firstModifiers);
    QFETCH(int, second);
    QFETCH(int, secondModifiers);
    fwtest::TUiRig rig;
    ShowWithArticles(rig, {Article("1", "Story")});
    QWidget& config = rig.window->ConfigWindow();
    config.show();
    // Each pair is a widget to send the keys to and the diagnostic button its window must show;
    // the main window and the configuration window are both checked.
    const std::pair<QWidget*, QWidget*> windows[] = {
        {Child<QWidget>(*rig.window, "sgArticles"), Child<QWidget>(*rig.window, "btnShowRelevance")},
        {Child<QWidget>(config, "lbFeeds"), Child<QWidget>(config, "btnCheckRel")}};
    for (const auto& [target, button] : windows) {
      QTest::keyPress(target, static_cast<Qt::Key>(first), Qt::KeyboardModifiers(firstModifiers));
      // One of the two keys alone is not enough.
      QVERIFY(button->isHidden());
      QTest::keyPress(target, static_cast<Qt::Key>(second), Qt::KeyboardModifiers(secondModifiers));
      QVERIFY2(!button->isHidden(), qPrintable(button->objectName()));
      // Released in reverse order; the button is checked hidden again only after the releases and
      // a further Down press.
      QTest::keyRelease(target, static_cast<Qt::Key>(second), Qt::KeyboardModifiers(secondModifiers));
      QTest::keyRelease(target, static_cast<Qt::Key>(first), Qt::KeyboardModifiers(firstModifiers));
      QTest::keyPress(target, Qt::Key_Down);
      QVERIFY(button->isHidden());
    }
  }

  void menusAndButtonsHaveMnemonicsOfTheirOwn() {
    fwtest::TUiRig rig;
    QStringList windowKeys;  // Alt+letter in the main window: menu titles and buttons
    // Menu titles go into the window's Alt+letter list with the buttons, while the items of each
    // menu are checked only against each other.
    for (QAction* title : rig.window->menuBar()->actions()) {
      windowKeys.append(title->text());
      QStringList items;
      for (QAction* item : title->menu()->actions()) {
        if (!item->isSeparator()) items.append(item->text());
      }
      QCOMPARE(MnemonicClashes(items), QStringList());
    }
    for (const char* name :
         {"btnSearch", "btnFirst", "btnPrevious", "btnNext", "btnLast", "cbKeepThisArticle"}) {
      windowKeys.append(Child<QAbstractButton>(*rig.window, name)->text());
    }
    QCOMPARE(MnemonicClashes(windowKeys), QStringList());
    QStringList configKeys;
    // Every push button in the configuration window, except the three named, must have its own
    // letter.
    for (QAbstractButton* button : rig.window->ConfigWindow().findChildren<QPushButton*>()) {
      // The diagnostics stay hidden, and "<< Add" has no letter left that is not taken.
      const QString name = button->objectName();
      if (name != "btnCheckRel" && name != "btnUnitTests" && name != "btnAddKeywordSetToFeed") {
        configKeys.append(button->text());
      }
    }
    QCOMPARE(MnemonicClashes(configKeys), QStringList());

    // The dialogs the configuration window opens.
    fw::TfrmKeywordSets keywordSets(rig.dialogs, {{"Space", {"mars"}}}, nullptr);
    fw::TfrmSampleFeeds samples(rig.dialogs, {}, nullptr);
    for (QWidget* dialog : std::initializer_list<QWidget*>{&keywordSets, &samples}) {
      QStringList keys;
      for (QAbstractButton* button : dialog->findChildren<QPushButton*>()) keys.append(button->text());
      QCOMPARE(MnemonicClashes(keys), QStringList());
    }
  }

  void helpListsTheKeys() {
    fwtest::TUiRig rig;
    // Triggering the Help action must show exactly one message, the text from
    // KeyboardShortcutsText.
    Child<QAction>(*rig.window, "KeyboardShortcuts1")->trigger();
    QCOMPARE(rig.dialogs.messages, QStringList{fw::KeyboardShortcutsText()});
    const QString text = rig.dialogs.messages.value(0);
    // Parts ending in "\n" must end the line in the text, so nothing more may follow them on that
    // line.
    for (const char* line : {"J or N: next article\n", "Space: next unread article\n", "Enter or O: open",
                             "S or Ctrl+D: keep", "1 ... 9, 0: rate the article +1 ... +9, +10\n",
                             "Alt+1 ... Alt+9, Alt+0: rate the article -1 ... -9, -10\n", "Ctrl+F: filter",
                             "F5: scan all feeds now\n", "Ctrl+,: the configuration window\n",
                             "Ctrl+Q: exit\n", "Del in the feed list: delete the chosen feed"}) {
      QVERIFY2(text.contains(line), line);
    }
  }
};

// Creates the application the widgets need and runs every slot of KeyboardTest.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
