// The article list: which articles the filters list, the navigation buttons, the row colours, and the
// rebuild's hold on the article being read.
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "core/article_list.h"
#include "core/clock.h"
#include "core/reading_list.h"
#include "ui/article_filter.h"
#include "ui/feed_panel.h"
#include "ui/link_label.h"
#include "ui_rig.h"

using fwtest::Article;

namespace {

// Reads column 0 of every model row, so a title with markup is compared as the grid shows it, e.g.
// "Foxtrot bold".
QStringList Titles(const QTableView& grid) {
  QStringList titles;
  for (int r = 0; r < grid.model()->rowCount(); ++r) titles << grid.model()->index(r, 0).data().toString();
  return titles;
}

}  // namespace

class ArticleListTest : public QObject {
  Q_OBJECT

 private:
  // Widgets are found by object name.
  QTableView* Grid(fwtest::TUiRig& rig) { return rig.window->findChild<QTableView*>("sgArticles"); }
  QComboBox* List(fwtest::TUiRig& rig, const char* name) { return rig.window->findChild<QComboBox*>(name); }
  void Click(fwtest::TUiRig& rig, const char* name) { rig.window->findChild<QPushButton*>(name)->click(); }

  // Six articles in relevance order; each filter list splits them in its own way.
  static fw::Items FilterSet() {
    // Alpha is read, kept and rated, with a distinctive link. Bravo is unread, with a mixed-case
    // description. Charlie is read, with a negative rating. Delta is kept. Echo's title starts
    // with an accented capital. Foxtrot is read, with markup in its title.
    fw::TItem alpha = Article("1", "Alpha", 90);
    alpha.read = true;
    alpha.kept = true;
    alpha.rating = 5;
    alpha.link = "http://x.example/special-path";
    fw::TItem bravo = Article("2", "Bravo", 80);
    bravo.description = "second Story with Mixed case";
    fw::TItem charlie = Article("3", "Charlie", 70);
    charlie.read = true;
    charlie.rating = -3;
    charlie.description = "ends in story";
    fw::TItem delta = Article("4", "Delta", 60);
    delta.kept = true;
    fw::TItem echo = Article("5",
                             "\xC3\x89"
                             "cho",
                             50);  // É
    fw::TItem foxtrot = Article("6", "Foxtrot <b>bold</b>", 40);
    foxtrot.read = true;
    return {alpha, bravo, charlie, delta, echo, foxtrot};
  }

 private slots:
  // Index 0 of a list shows everything, while 1 and 2 split the articles; a rating of −3 counts as
  // rated. The search ignores ASCII case but not the case of accented letters. It looks in the
  // link, the title as stored with its markup, and the description, and a match may run from the
  // link across one space into the title. "story " matches Bravo's "Story with" but not Charlie's
  // "ends in story".
  void filters_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");
    const QStringList all{"Alpha", "Bravo", "Charlie", "Delta", "\u00C9cho", "Foxtrot bold"};
    QTest::newRow("everything") << "" << 0 << "" << all;
    QTest::newRow("read only") << "cbShowReadUnread" << 1 << ""
                               << QStringList{"Alpha", "Charlie", "Foxtrot bold"};
    QTest::newRow("unread only") << "cbShowReadUnread" << 2 << ""
                                 << QStringList{"Bravo", "Delta", "\u00C9cho"};
    QTest::newRow("kept only") << "cbShowKeptUnkept" << 1 << "" << QStringList{"Alpha", "Delta"};
    QTest::newRow("unkept only") << "cbShowKeptUnkept" << 2 << ""
                                 << QStringList{"Bravo", "Charlie", "\u00C9cho", "Foxtrot bold"};
    QTest::newRow("rated only") << "cbRatedUnrated" << 1 << "" << QStringList{"Alpha", "Charlie"};
    QTest::newRow("unrated only") << "cbRatedUnrated" << 2 << ""
                                  << QStringList{"Bravo", "Delta", "\u00C9cho", "Foxtrot bold"};
    // With fewer than 31 articles, every article counts as new and none as old.
    QTest::newRow("fewer than 31: all new") << "cbShowNewOld" << 1 << "" << all;
    QTest::newRow("fewer than 31: none old") << "cbShowNewOld" << 2 << "" << QStringList{};
    QTest::newRow("text in link") << "" << 0 << "SPECIAL-path" << QStringList{"Alpha"};
    QTest::newRow("text in title, any ASCII case") << "" << 0 << "cHaRlIe" << QStringList{"Charlie"};
    QTest::newRow("text in description") << "" << 0 << "story with mixed" << QStringList{"Bravo"};
    QTest::newRow("trailing space must be followed by one") << "" << 0 << "story " << QStringList{"Bravo"};
    QTest::newRow("text spans link and title")
        << "" << 0 << "news.example/5 \u00C9" << QStringList{"\u00C9cho"};
    QTest::newRow("accented letters keep their case") << "" << 0 << "\u00E9cho" << QStringList{};
    QTest::newRow("markup of a title is searched as stored")
        << "" << 0 << "<B>BOLD" << QStringList{"Foxtrot bold"};
  }

  // The search text is set before the rebuild, whether the rebuild is called directly or comes
  // from the list change. The grid rows and VisibleArticles must agree on the count.
  void filters() {
    QFETCH(QString, list);
    QFETCH(int, choice);
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    fwtest::TUiRig rig;
    rig.state.articleList.articles = FilterSet();
    rig.window->findChild<QLineEdit*>("txtSearch")->setText(text);
    if (list.isEmpty()) {
      rig.window->RebuildArticleGrid();
    } else {
      List(rig, list.toUtf8().constData())->setCurrentIndex(choice);  // a change of a list rebuilds
    }
    QCOMPARE(Titles(*Grid(rig)), listed);
    QCOMPARE(static_cast<int>(rig.window->VisibleArticles().size()), listed.size());
  }

  // The cutoff is the 31st newest timestamp: 40 articles split 31 new and 9 old, and exactly 31
  // are all new.
  void newAndOldAroundThe31stNewest_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("listed");
    QTest::newRow("40 articles, new") << 40 << 1 << 31;
    QTest::newRow("40 articles, old") << 40 << 2 << 9;
    QTest::newRow("31 articles, new") << 31 << 1 << 31;
    QTest::newRow("31 articles, old") << 31 << 2 << 0;
  }

  void newAndOldAroundThe31stNewest() {
    QFETCH(int, count);
    QFETCH(int, choice);
    QFETCH(int, listed);
    fwtest::TUiRig rig;
    // Timestamps in a shuffled order, so the cutoff cannot come from the list's order.
    for (int i = 0; i < count; ++i) {
      fw::TItem a = Article(std::to_string(i), "Story " + std::to_string(i));
      // 17 shares no factor with 40 or 31, so (i * 17) % count hits each offset from 0 to count −
      // 1 once, giving distinct timestamps in shuffled order.
      a.timestamp = 45000.0 + ((i * 17) % count);
      rig.state.articleList.articles.push_back(a);
    }
    List(rig, "cbShowNewOld")->setCurrentIndex(choice);
    QCOMPARE(Grid(rig)->model()->rowCount(), listed);
    // Each listed article must fall on the side of the cutoff that its list choice asks for.
    const fw::TDateTime cutoff = fw::NewArticleCutoff(rig.state.articleList.articles);
    for (const fw::TItem* a : rig.window->VisibleArticles()) QCOMPARE(a->timestamp >= cutoff, choice == 1);
  }

  // After One and then Two are read, the unread-only filter still lists Two at row 0 because it is
  // current, and drops One. Once Three is current, the next rebuild drops Two as well.
  void theArticleBeingReadStaysListedUntilAnotherIsCurrent() {
    fwtest::TUiRig rig;
    rig.state.articleList.articles = {Article("1", "One"), Article("2", "Two"), Article("3", "Three")};
    rig.window->RebuildArticleGrid();
    Click(rig, "btnNext");  // the reader reads "One"
    Click(rig, "btnNext");  // and then "Two"
    List(rig, "cbShowReadUnread")->setCurrentIndex(2);
    QCOMPARE(Titles(*Grid(rig)), (QStringList{"Two", "Three"}));
    QCOMPARE(rig.window->CurrentRow(), 0);
    Click(rig, "btnNext");  // "Three" becomes current (and read)
    rig.window->RebuildArticleGrid();
    QCOMPARE(Titles(*Grid(rig)), (QStringList{"Three"}));
  }

  // Three is current at row 2. After Four is inserted in front, the rebuild must follow the
  // article to row 3 rather than keep row 2.
  void theCurrentArticleIsFoundAgainAfterItMoved() {
    fwtest::TUiRig rig;
    rig.state.articleList.articles = {Article("1", "One", 30), Article("2", "Two", 20),
                                      Article("3", "Three", 10)};
    rig.window->RebuildArticleGrid();
    Click(rig, "btnLast");
    // A new, more relevant article arrives in front, as the scan thread's sort would put it.
    rig.state.articleList.articles.insert(rig.state.articleList.articles.begin(), Article("4", "Four", 99));
    rig.window->RebuildArticleGrid();
    QCOMPARE(rig.window->CurrentRow(), 3);
    QCOMPARE(Grid(rig)->model()->index(3, 0).data().toString(), QString("Three"));
  }

  // Only the reader chooses an article (a click here). Whatever changes the list afterwards keeps that
  // article selected while it is listed and otherwise selects nothing; no article is read or opened, and
  // the unread count stays, without a click or key.
  void onlyTheReaderChoosesAnArticle_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("chosen");    // id of the article the reader clicked first; empty: none
    QTest::addColumn<QString>("selected");  // id of the article selected afterwards; empty: none
    QTest::newRow("rebuild: the chosen article moved down") << "new in front"
                                                            << "2"
                                                            << "2";
    QTest::newRow("rebuild: the chosen article is gone") << "chosen one dropped"
                                                         << "2"
                                                         << "";
    QTest::newRow("rebuild: nothing chosen") << "new in front"
                                             << ""
                                             << "";
    QTest::newRow("feed change: the chosen article is in the feed") << "feed A"
                                                                    << "2"
                                                                    << "2";
    QTest::newRow("feed change: the chosen article is not") << "feed B"
                                                            << "2"
                                                            << "";
    QTest::newRow("feed change: nothing chosen") << "feed B"
                                                 << ""
                                                 << "";
    QTest::newRow("filter: the chosen article stays listed") << "unread only"
                                                             << "2"
                                                             << "2";
    QTest::newRow("filter: the chosen article is hidden") << "text Charlie"
                                                          << "2"
                                                          << "";
    QTest::newRow("filter: nothing chosen") << "unread only"
                                            << ""
                                            << "";
    QTest::newRow("start-up") << "start-up"
                              << ""
                              << "";
  }

  // Articles 1 and 2 belong to feed A, 3 and 4 to feed B. The choice is a real mouse click. Then
  // one change is applied, and the checks cover the selection, the read and opened flags, the
  // unread count in the caption, and the state of the contents pane, link and rating panel.
  void onlyTheReaderChoosesAnArticle() {
    QFETCH(QString, change);
    QFETCH(QString, chosen);
    QFETCH(QString, selected);
    fwtest::TUiRig rig;
    fw::TFeed feedA;
    feedA.url = "http://a.example/feed";
    fw::TFeed feedB;
    feedB.url = "http://b.example/feed";
    rig.state.config.feeds = {feedA, feedB};
    fw::Items& articles = rig.state.articleList.articles;
    articles = {Article("1", "Alpha", 90), Article("2", "Bravo", 80), Article("3", "Charlie", 70),
                Article("4", "Delta", 60)};
    for (fw::TItem& a : articles) {
      // A string comparison; it splits the ids correctly because all four are single digits.
      a.feedUrl = a.id <= "2" ? feedA.url : feedB.url;
      a.timestamp = fw::DateTimeNow();
    }
    QTableView* grid = Grid(rig);
    // The reading list is saved, the memory copy is cleared, and StartUp must load all four back
    // without choosing any of them.
    if (change == "start-up") {
      fw::SaveReadingList(rig.state);
      articles.clear();
      QVERIFY(rig.StartUp());
      QCOMPARE(articles.size(), size_t{4});
    } else {
      // A fixed size and waiting for exposure give the rows real on-screen rectangles to click.
      rig.window->resize(1232, 842);
      rig.window->show();
      QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
      rig.window->RebuildArticleGrid();
      if (!chosen.isEmpty()) {
        // Relevance falls from 90 to 60 in id order, so the row is the id minus one.
        const int row = static_cast<int>(chosen.toInt()) - 1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 0)).center());
        QCOMPARE(rig.window->CurrentRow(), row);
      }
      if (change == "new in front") {
        fw::TItem echo = Article("5", "Echo", 99);
        echo.feedUrl = feedA.url;
        articles.insert(articles.begin(), echo);
        rig.window->RebuildArticleGrid();
      } else if (change == "chosen one dropped") {
        // FindArticleById gives the chosen article's index, which is used for the erase.
        articles.erase(articles.begin() +
                       static_cast<long>(fw::FindArticleById(articles, chosen.toStdString())));
        rig.window->RebuildArticleGrid();
      } else if (change.startsWith("feed ")) {
        auto* panel = fwtest::Child<fw::TFeedPanel>(*rig.window, "lvFeeds");
        const std::string& url = change == "feed A" ? feedA.url : feedB.url;
        // The list follows the panel only after events are processed; each feed holds two
        // articles.
        panel->setCurrentIndex(panel->Model().index(panel->Model().RowOfUrl(url), 0));
        QCoreApplication::processEvents();  // the list follows the panel once the choice is made
        QCOMPARE(Titles(*grid).size(), 2);
      } else if (change == "unread only") {
        List(rig, "cbShowReadUnread")->setCurrentIndex(2);
      } else if (change == "text Charlie") {
        rig.window->findChild<QLineEdit*>("txtSearch")->setText("Charlie");
        Click(rig, "btnSearch");
        QCOMPARE(Titles(*grid), QStringList{"Charlie"});
      }
    }

    // −1 means nothing is selected; otherwise the row is mapped to the id of the listed article.
    const int row = rig.window->CurrentRow();
    QCOMPARE(row < 0 ? QString()
                     : QString::fromStdString(rig.window->VisibleArticles()[static_cast<size_t>(row)]->id),
             selected);
    QVERIFY(grid->selectionModel()->selectedRows().size() == (selected.isEmpty() ? 0 : 1));
    int unread = 0;
    // Only the clicked article may be read and opened; a selection kept or dropped by a change
    // must not mark anything.
    for (const fw::TItem& a : articles) {
      const bool wasChosen = QString::fromStdString(a.id) == chosen;
      QVERIFY2(a.read == wasChosen, a.title.c_str());
      QVERIFY2(a.opened == wasChosen, a.title.c_str());
      if (!a.read) ++unread;
    }
    QCOMPARE(rig.window->windowTitle(), QString("Feedwarden (%1 unread)").arg(unread));
    const auto* contents = rig.window->findChild<QPlainTextEdit*>("txtContents");
    const bool enabled = rig.window->findChild<QWidget*>("pnlUserRating")->isEnabled();
    // With nothing selected, the contents show only the placeholder, the link is empty and the
    // rating panel is disabled.
    if (selected.isEmpty()) {
      QCOMPARE(contents->toPlainText(), QString());
      QCOMPARE(contents->placeholderText(), QString("No article selected"));
      QCOMPARE(rig.window->findChild<fw::TLinkLabel*>("articleLink")->text(), QString());
      QVERIFY(!enabled);
    } else {
      QVERIFY(contents->toPlainText().startsWith("Text of "));
      QVERIFY(enabled);
    }
  }

  // A list view makes its first row current when it takes the focus with none current; here that would
  // choose, and read, an article for the reader.
  void theListTakingTheFocusChoosesNothing() {
    fwtest::TUiRig rig;
    rig.state.articleList.articles = {Article("1", "One"), Article("2", "Two")};
    rig.window->show();
    rig.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    rig.window->RebuildArticleGrid();
    // Focus arrives as it would from the Tab key, the case the comment above describes.
    Grid(rig)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(Grid(rig)->hasFocus());
    QCOMPARE(rig.window->CurrentRow(), -1);
    for (const fw::TItem& a : rig.state.articleList.articles) QVERIFY(!a.read);
    // The reader's own key does choose.
    QTest::keyClick(Grid(rig), Qt::Key_Down);
    QVERIFY(rig.window->CurrentRow() >= 0);
    // One Down key chooses exactly one article, which becomes both read and opened.
    QCOMPARE(std::count_if(rig.state.articleList.articles.begin(), rig.state.articleList.articles.end(),
                           [](const fw::TItem& a) { return a.read && a.opened; }),
             1);
  }

  // Each row gives a starting row, a button and the expected row; Previous at row 0 and Next at
  // row 4 stay where they are.
  void navigation_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("to");
    QTest::newRow("first") << 2 << "btnFirst" << 0;
    QTest::newRow("previous") << 2 << "btnPrevious" << 1;
    QTest::newRow("previous at the top stays") << 0 << "btnPrevious" << 0;
    QTest::newRow("next") << 2 << "btnNext" << 3;
    QTest::newRow("next at the bottom stays") << 4 << "btnNext" << 4;
    QTest::newRow("last") << 1 << "btnLast" << 4;
  }

  void navigation() {
    QFETCH(int, from);
    QFETCH(QString, button);
    QFETCH(int, to);
    fwtest::TUiRig rig;
    for (int i = 0; i < 5; ++i)
      rig.state.articleList.articles.push_back(Article(std::to_string(i), "T" + std::to_string(i)));
    rig.window->RebuildArticleGrid();
    QTableView* grid = Grid(rig);
    // Made current in column 2, not the title column; the buttons act on the row whatever column
    // is current.
    grid->setCurrentIndex(grid->model()->index(from, 2));
    Click(rig, button.toUtf8().constData());
    QCOMPARE(rig.window->CurrentRow(), to);
    // Moving goes through the row selection: the article is shown and read.
    QVERIFY(rig.state.articleList.articles[static_cast<size_t>(to)].read);
    // Column 3 reads "Yes" once the article is read.
    QCOMPARE(grid->model()->index(to, 3).data().toString(), QString("Yes"));
  }

  void navigationWithoutArticlesDoesNothing() {
    fwtest::TUiRig rig;
    rig.window->RebuildArticleGrid();
    // With an empty grid every button is pressed once, and none may select a row.
    for (const char* name : {"btnFirst", "btnPrevious", "btnNext", "btnLast"}) Click(rig, name);
    QCOMPARE(rig.window->CurrentRow(), -1);
  }

  void aRowTurnsFromRedToBlackWhenSelected() {
    fwtest::TUiRig rig;
    // The long run of W fills the cell with glyph pixels, so the colour counts are large enough to
    // rely on.
    rig.state.articleList.articles = {Article("1", "Read me first"), Article("2", "WWWWWWWWWWWWWWWW")};
    rig.window->resize(1232, 842);
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    rig.window->RebuildArticleGrid();
    QTableView* grid = Grid(rig);
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    auto textColours = [&] {
      const QImage image = grid->viewport()->grab(cell).toImage();
      int red = 0;
      int dark = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          // Red means red above 180 with green and blue below 90; dark means all three channels
          // below 90.
          if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
          if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++dark;
        }
      }
      return std::pair(red, dark);
    };
    // Unselected and unread, the row's text must be red with no dark pixels; once btnLast selects
    // it, the text must be dark with no red pixels.
    const auto [redBefore, darkBefore] = textColours();
    QVERIFY(redBefore > 0);
    QCOMPARE(darkBefore, 0);
    Click(rig, "btnLast");
    const auto [redAfter, darkAfter] = textColours();
    QCOMPARE(redAfter, 0);
    QVERIFY(darkAfter > 0);
  }

  // Bulk actions touch only what the current filter lists. With unkept-only set, keeping reaches
  // "Other" and sets kept without saved, and "Kept one" stays saved.
  void bulkActionsChangeOnlyListedArticles() {
    fwtest::TUiRig rig;
    rig.state.articleList.articles = {Article("1", "Kept one"), Article("2", "Other")};
    rig.state.articleList.articles[0].kept = true;
    rig.state.articleList.articles[0].saved = true;
    List(rig, "cbShowKeptUnkept")->setCurrentIndex(2);  // lists "Other" only
    rig.window->KeepVisibleArticles(true);
    QVERIFY(rig.state.articleList.articles[1].kept);
    QVERIFY(!rig.state.articleList.articles[1].saved);
    QVERIFY(rig.state.articleList.articles[0].saved);  // not listed, untouched
    List(rig, "cbShowKeptUnkept")->setCurrentIndex(0);
    // With every article listed, all are marked unread.
    rig.window->MarkVisibleArticles(false);
    // The rebuild that follows reads nothing again.
    QCOMPARE(std::count_if(rig.state.articleList.articles.begin(), rig.state.articleList.articles.end(),
                           [](auto& a) { return a.read; }),
             0);
    rig.window->KeepVisibleArticles(false);
    QVERIFY(!rig.state.articleList.articles[0].kept && !rig.state.articleList.articles[1].kept);
    QVERIFY(rig.state.articleList.articles[0]
                .saved);  // un-keeping leaves saved alone; the close deletes the file
  }

  // Each confirmation takes the next answer in order. Two noes leave the viewed URLs and the
  // feed's last scan time alone. Two yeses clear the URLs, flag them changed, zero lastRefresh and
  // request a rescan.
  void resetActionsAskFirstAndActOnlyOnYes() {
    fwtest::TUiRig rig;
    rig.state.data.shownUrls.Add("http://news.example/1", 1);
    fw::TFeed feed;
    feed.url = "http://f.example";
    feed.lastRefresh = 123;
    rig.state.config.feeds = {feed};
    auto trigger = [&](const char* name) { rig.window->findChild<QAction*>(name)->trigger(); };
    rig.dialogs.answers = {false, false};
    trigger("Reset1");
    trigger("Resetfeedlastscantimes1");
    QCOMPARE(rig.state.data.shownUrls.Count(), 1);
    QCOMPARE(rig.state.config.feeds[0].lastRefresh, 123);
    rig.dialogs.answers = {true, true};
    trigger("Reset1");
    trigger("Resetfeedlastscantimes1");
    QCOMPARE(rig.state.data.shownUrls.Count(), 0);
    QVERIFY(rig.state.data.shownUrlsChanged);
    QCOMPARE(rig.state.config.feeds[0].lastRefresh, 0);
    QVERIFY(rig.state.rescanRequested);
    // All four questions are recorded in order, including the two that were answered no.
    QCOMPARE(rig.dialogs.questions, (QStringList{"Clear the list of viewed articles?",
                                                 "Reset the time that feeds were last marked as scanned?",
                                                 "Clear the list of viewed articles?",
                                                 "Reset the time that feeds were last marked as scanned?"}));
  }
};

QTEST_MAIN(ArticleListTest)
#include "article_list_test.moc"
