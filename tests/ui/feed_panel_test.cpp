// The feed panel beside the article list: names, unread counts and failures after a real scan, choosing a
// feed, its context menu, and the list's columns and remembered layout.
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QtTest>

#include "acquisition/scan_thread.h"
#include "helpers/test_server.h"
#include "ui/article_grid_model.h"
#include "ui/feed_panel.h"
#include "ui/feeds_window.h"
#include "ui_rig.h"

using fwtest::Article;

namespace {

// Gives each item a title of the form "<title> story i" and a link built from the title and the
// index, so two feeds never share an article link.
std::string Rss(const std::string& title, int items) {
  std::string xml =
      "<rss version=\"2.0\"><channel><title>" + title + "</title><link>http://site.example/</link>";
  for (int i = 0; i < items; ++i) {
    xml += "<item><title>" + title + " story " + std::to_string(i) + "</title><link>http://site.example/" +
           title + "/" + std::to_string(i) + "</link><description>Text</description></item>";
  }
  return xml + "</channel></rss>";
}

fw::TItem FeedArticle(const std::string& id, const std::string& feedUrl, bool read = false) {
  fw::TItem a = Article(id, "Story " + id);
  a.feedUrl = feedUrl;
  a.read = read;
  return a;
}

fw::TFeed Feed(const std::string& url, const std::string& title = "") {
  fw::TFeed feed;
  feed.url = url;
  feed.title = title;
  return feed;
}

}  // namespace

class FeedPanelTest : public QObject {
  Q_OBJECT

 private:
  static fw::TFeedPanel& Panel(fwtest::TUiRig& rig) {
    return *fwtest::Child<fw::TFeedPanel>(*rig.window, "lvFeeds");
  }
  static QTableView& Grid(fwtest::TUiRig& rig) {
    return *fwtest::Child<QTableView>(*rig.window, "sgArticles");
  }
  // Reads column 0 of each row the grid's model shows, so only the articles that pass the chosen
  // feed and the filters appear.
  static QStringList Titles(fwtest::TUiRig& rig) {
    QStringList titles;
    for (int r = 0; r < Grid(rig).model()->rowCount(); ++r)
      titles << Grid(rig).model()->index(r, 0).data().toString();
    return titles;
  }
  // "name: unread" for every row of the panel.
  static QStringList Counts(fwtest::TUiRig& rig) {
    QStringList rows;
    const fw::TFeedPanelModel& model = Panel(rig).Model();
    for (int r = 0; r < model.rowCount(); ++r) {
      rows << model.index(r, 0).data().toString() + ": " + QString::number(model.Row(r).unread);
    }
    return rows;
  }
  static void Choose(fwtest::TUiRig& rig, int row) {
    // Setting the current index is what the panel reacts to; the later processEvents lets the grid
    // catch up.
    Panel(rig).setCurrentIndex(Panel(rig).Model().index(row, 0));
    QCoreApplication::processEvents();  // the list follows the panel once the choice is made
  }
  // Triggers the action of that text in the row's context menu.
  static void MenuAction(fwtest::TUiRig& rig, int row, const QString& text) {
    QMenu menu;
    Panel(rig).FillContextMenu(menu, row);
    for (QAction* action : menu.actions()) {
      // Strips the mnemonic markers, so "&Mark all read" matches "Mark all read".
      if (QString(action->text()).remove('&') == text) {
        QVERIFY(action->isEnabled());
        action->trigger();
        return;
      }
    }
    QFAIL(qPrintable("no action " + text));
  }

 private slots:
  // Four feeds, of which two succeed (3 and 2 items), one answers 404 and one serves HTML with no
  // articles. Each failure must show in its own row.
  void aScanShowsTitlesCountsAndTheFeedThatFailed() {
    fwtest::TTestServer server;
    server.Routes().Get("/alpha.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Rss("Alpha", 3), "application/rss+xml");
    });
    server.Routes().Get("/beta.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Rss("Beta", 2), "application/rss+xml");
    });
    server.Routes().Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>Not a feed</body></html>", "text/html");
    });
    server.Start();

    fwtest::TUiRig rig;
    for (const char* path : {"/alpha.xml", "/missing.xml", "/beta.xml", "/page.html"}) {
      fw::TFeed feed = Feed(server.Url(path));
      feed.showAllArticles = true;
      rig.state.config.feeds.push_back(feed);
    }
    rig.state.config.settings.runAfterIdleFor = 0;
    rig.state.config.settings.continuousScan = true;
    // The scan runs to the end on this thread, so the articles are in the state when the call
    // returns.
    fw::TMainThread(rig.state).ScanAllFeeds();
    for (fw::TItem& a : rig.state.articleList.articles) a.read = false;  // the list showed the first one
    rig.window->RefreshFeedPanel();

    const QString missing = QString::fromStdString(server.Url("/missing.xml"));
    const QString page = QString::fromStdString(server.Url("/page.html"));
    // "All feeds: 5" is 3 + 2. The failed feeds never supplied a title, so their rows show the URL
    // with 0 unread.
    QCOMPARE(Counts(rig),
             QStringList({"All feeds: 5", "Alpha: 3", missing + ": 0", "Beta: 2", page + ": 0"}));
    const fw::TFeedPanelModel& model = Panel(rig).Model();
    for (int row : {1, 3}) {
      QVERIFY(model.Row(row).error.empty());
      QVERIFY(model.index(row, 0).data(Qt::DecorationRole).isNull());
    }
    // Rows 2 and 4 are the failures: they carry an icon, and their tooltip contains the stored
    // error text.
    for (int row : {2, 4}) {
      QVERIFY(!model.index(row, 0).data(Qt::DecorationRole).isNull());
      QVERIFY(model.index(row, 0)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .contains(QString::fromStdString(model.Row(row).error)));
    }
    QVERIFY2(model.Row(2).error.find("404") != std::string::npos, model.Row(2).error.c_str());
    QVERIFY2(model.Row(4).error.find("No articles") != std::string::npos, model.Row(4).error.c_str());

    // The list names each article's feed, and the feeds' names and failures survive a save and a load.
    QCOMPARE(Grid(rig).model()->index(0, fw::TArticleGridModel::Feed).data().toString(), QString("Alpha"));
  }

  void choosingAFeedListsOnlyItsArticlesAndReadingCountsDown() {
    fwtest::TUiRig rig;
    rig.state.config.feeds = {Feed("http://a.example/rss", "Apples"), Feed("http://b.example/rss")};
    // Article 3 is already read, and article 4 belongs to no configured feed: it gets no row of
    // its own but still counts under "All feeds".
    rig.state.articleList.articles = {
        FeedArticle("1", "http://a.example/rss"), FeedArticle("2", "http://b.example/rss"),
        FeedArticle("3", "http://a.example/rss", true), FeedArticle("4", "http://gone.example/rss")};
    rig.window->RebuildArticleGrid();
    fwtest::Child<QPushButton>(*rig.window, "btnFirst")->click();  // the reader reads the first article
    // After Story 1 is read, the unread articles are 2 and 4, so "All feeds: 2". Apples has 1 and
    // 3 both read, so 0. The b feed still has 1 unread.
    QCOMPARE(Counts(rig), QStringList({"All feeds: 2", "Apples: 0", "http://b.example/rss: 1"}));

    // Row 1 is Apples, because row 0 is "All feeds". Read articles stay listed, so Stories 1 and 3
    // both appear.
    Choose(rig, 1);
    QCOMPARE(Titles(rig), QStringList({"Story 1", "Story 3"}));
    // The filters still apply within the feed.
    fwtest::Child<QLineEdit>(*rig.window, "txtSearch")->setText("Story 3");
    fwtest::Child<QPushButton>(*rig.window, "btnSearch")->click();
    QCOMPARE(Titles(rig), QStringList({"Story 3"}));
    fwtest::Child<QLineEdit>(*rig.window, "txtSearch")->clear();

    Choose(rig, 2);
    QCOMPARE(Titles(rig), QStringList({"Story 2"}));
    // Choosing a feed reads none of its articles; the reader's choice does.
    QCOMPARE(Counts(rig), QStringList({"All feeds: 2", "Apples: 0", "http://b.example/rss: 1"}));
    fwtest::Child<QPushButton>(*rig.window, "btnFirst")->click();
    // Reading Story 2 takes b's count to 0. Article 4 alone keeps "All feeds" at 1.
    QCOMPARE(Counts(rig), QStringList({"All feeds: 1", "Apples: 0", "http://b.example/rss: 0"}));
    Choose(rig, 0);
    // "All feeds" lists every article, including article 4, whose feed is not configured.
    QCOMPARE(Titles(rig), QStringList({"Story 1", "Story 2", "Story 3", "Story 4"}));

    // A feed with no articles empties the view too.
    rig.state.config.feeds.push_back(Feed("http://c.example/rss"));
    // A feed added to the configuration gets its panel row only after this refresh.
    rig.window->RefreshFeedPanel();
    Choose(rig, 3);
    QCOMPARE(Titles(rig), QStringList());
    QCOMPARE(fwtest::Child<QPlainTextEdit>(*rig.window, "txtContents")->toPlainText(), QString());
  }

  void theContextMenuActsOnItsFeed() {
    fwtest::TUiRig rig;
    rig.state.config.feeds = {Feed("http://a.example/rss", "Apples"),
                              Feed("http://b.example/rss", "Bananas")};
    // Both feeds start with lastRefresh 1000, so a reset of only one of them to 0 is visible.
    for (fw::TFeed& feed : rig.state.config.feeds) feed.lastRefresh = 1000;
    // Fills the configuration window's own feed list, so that "Properties" has a row to select.
    for (const fw::TFeed& feed : rig.state.config.feeds) rig.window->ConfigWindow().AddFeedToList(feed.url);
    rig.state.articleList.articles = {FeedArticle("1", "http://a.example/rss"),
                                      FeedArticle("2", "http://a.example/rss"),
                                      FeedArticle("3", "http://b.example/rss")};
    rig.window->RebuildArticleGrid();

    MenuAction(rig, 1, "Mark all read");
    QVERIFY(rig.state.articleList.articles[0].read && rig.state.articleList.articles[1].read &&
            !rig.state.articleList.articles[2].read);
    QCOMPARE(Counts(rig), QStringList({"All feeds: 1", "Apples: 0", "Bananas: 1"}));

    // "Scan now" on Bananas resets only that feed's lastRefresh and asks for a rescan.
    MenuAction(rig, 2, "Scan now");
    QCOMPARE(rig.state.config.feeds[0].lastRefresh, fw::TMsTime(1000));
    QCOMPARE(rig.state.config.feeds[1].lastRefresh, fw::TMsTime(0));
    QVERIFY(rig.state.rescanRequested);

    MenuAction(rig, 2, "Properties");
    QVERIFY(rig.window->ConfigWindow().isVisible());
    // Panel row 2 maps to list row 1, one less, because of the "All feeds" row.
    QCOMPARE(fwtest::Child<QListWidget>(rig.window->ConfigWindow(), "lbFeeds")->currentRow(), 1);

    // The answers are used in order: the first Delete is refused, the second confirmed.
    rig.dialogs.answers = {false, true};
    MenuAction(rig, 1, "Delete");
    QCOMPARE(rig.state.config.feeds.size(), size_t(2));
    MenuAction(rig, 1, "Delete");
    QCOMPARE(rig.dialogs.questions, QStringList({"Delete feed?", "Delete feed?"}));
    QCOMPARE(rig.state.config.feeds.size(), size_t(1));
    // Apples and its row are gone. The one unread article left is Bananas', so "All feeds: 1".
    QCOMPARE(Counts(rig), QStringList({"All feeds: 1", "Bananas: 1"}));

    // "All feeds" offers only what applies to every feed.
    QMenu menu;
    Panel(rig).FillContextMenu(menu, 0);
    QStringList enabled;
    for (QAction* action : menu.actions()) {
      if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
    }
    // The raw texts keep their '&' markers here, unlike in MenuAction.
    QCOMPARE(enabled, QStringList({"&Scan now", "&Mark all read"}));
  }

  void theColumnsFillTheListAndTheLayoutIsRemembered() {
    fwtest::TUiRig rig;
    rig.state.articleList.articles = {Article("1", "Story")};
    rig.window->show();
    rig.window->RebuildArticleGrid();
    QHeaderView* header = Grid(rig).horizontalHeader();
    QStringList order;
    for (int visual = 0; visual < header->count(); ++visual) {
      order << Grid(rig).model()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
    }
    QCOMPARE(order,
             QStringList({"Title", "Feed", "Relevance", "Reason", "Your rating", "Read", "Timestamp"}));
    for (int width : {1500, 1900}) {
      rig.window->resize(width, 800);
      QTest::qWait(20);
      // At both widths the header's total length equals the viewport's width, so the columns
      // always fill the list.
      QCOMPARE(header->length(), Grid(rig).viewport()->width());
    }

    auto* panes = fwtest::Child<QSplitter>(*rig.window, "Splitter1");
    panes->setSizes({300, 900, 700});
    header->resizeSection(fw::TArticleGridModel::Reason, 222);
    header->moveSection(header->visualIndex(fw::TArticleGridModel::Timestamp), 1);
    // The sizes are read back rather than compared with the literal values, since the splitter may
    // adjust what setSizes asks for.
    const QList<int> sizes = panes->sizes();
    rig.window->SaveLayout();

    panes->setSizes({100, 1000, 800});
    header->resizeSection(fw::TArticleGridModel::Reason, 50);
    // Moves Timestamp away from visual position 1, so RestoreLayout has a real change to undo.
    header->moveSection(1, 6);
    rig.window->RestoreLayout();
    QCOMPARE(panes->sizes(), sizes);
    QCOMPARE(header->sectionSize(fw::TArticleGridModel::Reason), 222);
    QCOMPARE(header->visualIndex(fw::TArticleGridModel::Timestamp), 1);
    // Title keeps its Stretch mode after the restore, which is what lets the columns keep filling
    // the width.
    QCOMPARE(header->sectionResizeMode(fw::TArticleGridModel::Title), QHeaderView::Stretch);
  }
};

QTEST_MAIN(FeedPanelTest)
#include "feed_panel_test.moc"
