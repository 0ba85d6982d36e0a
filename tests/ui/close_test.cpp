// Start-up and close of the main window over a real home folder: what the close learns, forgets, saves and
// removes, and the feed a hand-over adds.
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/feed_list.h"
#include "core/file_util.h"
#include "core/short_int_map.h"
#include "helpers/test_server.h"
#include "relevance/relevance_model.h"
#include "ui/link_label.h"
#include "ui/startup.h"
#include "ui_rig.h"

using fwtest::Article;

namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
  return fw::ListPlainFiles(dir);
}

bool FileHas(const std::string& path, const std::string& text) {
  return fwtest::TTempDir::ReadFile(path).find(text) != std::string::npos;
}

}  // namespace

class CloseTest : public QObject {
  Q_OBJECT

 private:
  // Starts the rig's window over its own home folder, or over the one given (a restart).
  static void Start(fwtest::TUiRig& rig, const QString& commandLine = {}, const std::string& home = {}) {
    QVERIFY(rig.StartUp(commandLine, home));
  }

 private slots:
  void theCloseSavesAndCleansUp_data() {
    QTest::addColumn<bool>("saveXml");
    QTest::addColumn<bool>("resetUnread");
    QTest::newRow("defaults") << false << false;
    QTest::newRow("saveXml keeps the temp files") << true << false;
    QTest::newRow("unread links forgotten") << false << true;
  }

  void theCloseSavesAndCleansUp() {
    QFETCH(bool, saveXml);
    QFETCH(bool, resetUnread);
    fwtest::TUiRig rig;
    // A file kept from an earlier run, and one whose article is no longer kept.
    rig.home.Write(
        "articles/100",
        "http://news.example/100\r\nStill kept\r\nr\r\nd\r\n\r\n5\r\n0\r\n2024-01-02 10:00:00\r\n");
    rig.home.Write(
        "articles/200",
        "http://news.example/200\r\nUnkept now\r\nr\r\nd\r\n\r\n4\r\n0\r\n2024-01-02 10:00:00\r\n");
    rig.home.Write("articles/.partial-save", "a save in progress is not an article file");
    Start(rig);
    QCOMPARE(rig.state.articleList.articles.size(), size_t{2});
    rig.state.config.settings.saveXml = saveXml;
    rig.state.config.settings.resetUnreadArticlesOnExit = resetUnread;
    rig.home.Write("temp/temp.xml", "<rss/>");
    rig.home.Write("temp/image_1.png", "png");  // of no article
    rig.home.Write("temp/image_2.jpg", "jpg");
    rig.home.Write("temp/image_3.gif", "gif");

    for (fw::TItem& a : rig.state.articleList.articles) {
      if (a.id == "200") a.kept = false;
    }
    fw::TItem fresh = Article("300", "Newly kept");
    fresh.kept = true;
    fw::TItem unread = Article("400", "Never opened");
    fw::TItem read = Article("500", "Opened");
    read.read = true;
    unread.timestamp = read.timestamp = fw::DateTimeNow();  // listed for the next start
    unread.imageNumber = 2;
    read.imageNumber = 3;
    rig.state.articleList.articles.insert(rig.state.articleList.articles.end(), {fresh, unread, read});
    for (const char* link : {"http://news.example/400", "http://news.example/500"}) {
      rig.state.data.shownUrls.Add(link, fw::MsTimeNow());
    }
    rig.state.data.shownUrlsChanged = true;

    QSignalSpy closing(rig.window.get(), &fw::TfrmMain::Closing);
    QSignalSpy closed(rig.window.get(), &fw::TfrmMain::Closed);
    QVERIFY(rig.window->close());
    QCOMPARE(closing.size(), 1);  // said first, so a copy handing over a feed is refused from then on
    QCOMPARE(closed.size(), 1);

    const fw::TFolders& f = rig.state.folders;
    auto articleFiles = FilesIn(f.articlesDir);
    QCOMPARE(articleFiles, (std::vector<std::string>{".partial-save", "100", "300"}));
    QVERIFY(FileHas(f.articlesDir + "/300", "Newly kept"));
    QCOMPARE(fw::FileExists(f.tempDir + "/temp.xml"), saveXml);
    QCOMPARE(fw::FileExists(f.tempDir + "/image_1.png"), saveXml);
    // The pictures of the articles the reading list holds stay for it; the unread one is not listed once its
    // link was forgotten.
    QCOMPARE(fw::FileExists(f.tempDir + "/image_2.jpg"), saveXml || !resetUnread);
    QVERIFY(fw::FileExists(f.tempDir + "/image_3.gif"));
    const std::string shown = f.dataDir + "/shownfeedurls.dat";
    QVERIFY(FileHas(shown, "http://news.example/500"));
    QCOMPARE(FileHas(shown, "http://news.example/400"), !resetUnread);
    QVERIFY(FileHas(f.configFile, "firstTime=false"));
    QVERIFY(rig.dialogs.questions.isEmpty());  // nothing to ask: no feed was added
  }

  // The articles not kept are listed again after a restart, for keepUnreadDays days, with their read state,
  // their rating (learned at the close), their feed and their picture; with resetUnreadArticlesOnExit only
  // the read ones, since the links of the others were forgotten for a later scan to admit them afresh.
  void listedArticlesSurviveARestart_data() {
    QTest::addColumn<bool>("resetUnread");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("read and unread") << false << 14 << QStringList{"100", "400", "500"};
    QTest::newRow("unread links forgotten") << true << 14 << QStringList{"100", "500"};
    QTest::newRow("0 days: only the kept") << false << 0 << QStringList{"100"};
  }

  void listedArticlesSurviveARestart() {
    QFETCH(bool, resetUnread);
    QFETCH(int, days);
    QFETCH(QStringList, ids);
    fwtest::TUiRig rig;
    rig.home.Write("articles/100",
                   "http://news.example/100\r\nKept\r\nr\r\nd\r\n\r\n5\r\n0\r\n2024-01-02 10:00:00\r\n");
    Start(rig);
    rig.state.config.settings.resetUnreadArticlesOnExit = resetUnread;
    rig.state.config.settings.keepUnreadDays = days;
    fw::TItem unread = Article("400", "Never opened", 40);
    fw::TItem read = Article("500", "Zanzibar ferries", 60);
    unread.timestamp = read.timestamp = fw::DateTimeNow();
    read.read = true;
    read.feedUrl = "http://news.example/rss";
    read.rating = 5;
    read.ratingChanged = true;
    read.imageUrl = "http://img.example/500.png";
    read.imageNumber = 7;
    read.imageWidth = 40;
    read.imageHeight = 20;
    QImage picture(QSize(60, 30), QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(QString::fromStdString(rig.state.folders.tempDir + "/image_7.png"), "png"));
    rig.state.articleList.articles.insert(rig.state.articleList.articles.end(), {unread, read});
    QVERIFY(rig.window->close());
    const bool listed = ids.contains("500");
    QCOMPARE(fw::FileExists(rig.state.folders.tempDir + "/image_7.png"), listed);

    fwtest::TUiRig next;
    Start(next, {}, rig.home.Path());
    QStringList loaded;
    for (const fw::TItem& a : next.state.articleList.articles) loaded.append(QString::fromStdString(a.id));
    loaded.sort();
    QCOMPARE(loaded, ids);
    for (const fw::TItem& a : next.state.articleList.articles) {
      if (a.id == "100") QVERIFY(a.kept);
      if (a.id == "400") QVERIFY(!a.read && !a.kept);
      if (a.id != "500") continue;
      QVERIFY(a.read && !a.kept);
      QCOMPARE(a.feedUrl, std::string("http://news.example/rss"));
      QCOMPARE(a.rating, 5);
      QCOMPARE(a.previousRating, 5);  // learned at the close, so not learned again
      QVERIFY(!a.ratingChanged);
      QCOMPARE(a.imageNumber, 7);
    }
    if (!listed) return;
    // The window's constructor numbers pictures from 1 again; the start leaves the listed one behind.
    QVERIFY(next.state.articleList.nextImageNumber > 7);
    // The picture is shown without a download, at its stated size.
    auto* link = next.window->findChild<fw::TLinkLabel*>("articleLink");
    QVERIFY(link != nullptr);
    for (int row = 0; link->text() != "http://news.example/500"; ++row) {
      QVERIFY(row < 3);
      next.window->ShowArticle(row, false);
    }
    auto* image = next.window->findChild<QLabel*>("Image1");
    QVERIFY(image != nullptr && !image->isHidden());
    QCOMPARE(image->size(), QSize(40, 20));
  }

  void pendingRatingsAreLearnedBeforeTheDataIsSaved() {
    fwtest::TUiRig rig;
    Start(rig);
    fw::TItem a = Article("1", "Zanzibar ferries");
    a.description = "Zanzibar ferries cross the channel";
    a.rating = 8;
    a.ratingChanged = true;
    rig.state.articleList.articles.push_back(a);
    QVERIFY(rig.window->close());
    QVERIFY(!rig.state.articleList.articles.back().ratingChanged);
    QVERIFY(FileHas(rig.state.folders.dataDir + "/wordweightings.dat", "ZANZIBAR"));
  }

  void aWordForgottenJustBeforeTheCloseIsNeutralInTheSavedData() {
    fwtest::TUiRig rig;
    Start(rig);
    {
      std::lock_guard lock(rig.state.data.lock);
      rig.state.data.wordWeights.Add("ZANZIBAR", 40);
    }
    rig.state.data.wordWeightsChanged = true;
    fw::RequestForgetWord(rig.state.data, "ZANZIBAR");  // the scan thread ended before it got to it
    QVERIFY(rig.window->close());
    fw::TShortIntMap saved;
    saved.LoadFromFile(rig.state.folders.dataDir + "/wordweightings.dat");
    QCOMPARE(saved.IndexOf("ZANZIBAR"), -1);  // gone from the classic model, so neutral
  }

  void aHandedOverFeedIsAddedAndOfferedForSaving_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("saved on Yes") << true;
    QTest::newRow("not saved on No") << false;
  }

  void aHandedOverFeedIsAddedAndOfferedForSaving() {
    QFETCH(bool, save);
    fwtest::TUiRig rig;
    Start(rig, "feed://new.example/rss");
    // The configuration window opened for the feed; on a first run it helps first.
    QCoreApplication::processEvents();
    rig.dialogs.questions.clear();
    QVERIFY(std::any_of(rig.state.config.feeds.begin(), rig.state.config.feeds.end(),
                        [](const fw::TFeed& feed) { return feed.url == "http://new.example/rss"; }));
    QVERIFY(rig.window->ConfigChanged());
    rig.dialogs.answers = {save};
    QVERIFY(rig.window->close());
    QCOMPARE(rig.dialogs.questions, QStringList{"Save config changes?"});
    QCOMPARE(FileHas(rig.state.folders.configFile, "=http://new.example/rss"), save);
  }

  void handOversAreCheckedAsFeedAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a web address") << "a b"
                                       << "Feed URL must start with HTTP:// or HTTPS://";
    QTest::newRow("a command") << "$(rm -rf ~)"
                               << "Feed URL must start with HTTP:// or HTTPS://";
    QTest::newRow("already subscribed") << "HTTPS://FEEDS.BBCI.CO.UK/news/world/rss.xml"
                                        << "You are already subscribed to this feed";
  }

  void handOversAreCheckedAsFeedAddresses() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    fwtest::TUiRig rig;
    Start(rig);
    const size_t before = rig.state.config.feeds.size();
    rig.window->HandOverReceived(text);
    QCOMPARE(rig.dialogs.messages, QStringList{message});
    QCOMPARE(rig.state.config.feeds.size(), before);
    QVERIFY(!rig.window->ConfigChanged());
  }

  void textDroppedOnTheWindowIsAddedAsAFeed() {
    fwtest::TUiRig rig;
    Start(rig);
    QMimeData data;
    data.setText("https://dropped.example/atom.xml\r\n");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig.window.get(), &drop);
    QVERIFY(fw::FeedIndexOf(rig.state.config.feeds, "https://dropped.example/atom.xml") >= 0);
  }

  // Exit while the scan waits on a server that sends a byte a second for a minute, or reads a document made
  // of one tag with two million attributes: the window goes within two seconds (half a second and a tenth
  // here). The bound leaves room for a loaded machine and still tells "stopped" from "waited it out" (a
  // minute, or six seconds of reading); the time taken is printed.
  void exitDoesNotWaitForTheScan_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("a download that trickles") << "/trickle.xml";
    QTest::newRow("a huge tag being read") << "/huge-tag.xml";
  }

  void exitDoesNotWaitForTheScan() {
    QFETCH(QString, path);
    std::atomic<bool> serving{false};
    std::atomic<bool> stopServing{false};
    fwtest::TTestServer server;
    fwtest::AddTricklingRoute(server.Routes(), "/trickle.xml", serving, stopServing);
    std::string huge = "<rss><channel><item";
    for (int i = 0; i < 2000000; ++i) huge += " a" + std::to_string(i) + "=\"\"";
    huge += "/></channel></rss>";
    server.Routes().Get("/huge-tag.xml", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(huge, "application/rss+xml");
      serving = true;
    });
    server.Start();

    fwtest::TUiRig rig;
    Start(rig);
    fw::TFeed feed;
    feed.url = server.Url(path.toStdString());
    feed.showAllArticles = true;
    rig.state.config.feeds = {feed};
    rig.state.config.settings.runAfterIdleFor = 0;
    rig.window->ScanThread().Start(rig.state);
    QTRY_VERIFY_WITH_TIMEOUT(serving, 20000);
    QTest::qWait(500);  // the document is in, and being read
    QElapsedTimer timer;
    timer.start();
    rig.window->close();
    const qint64 ms = timer.elapsed();
    stopServing = true;
    qInfo("closed %lld ms after Exit", static_cast<long long>(ms));
    QVERIFY2(ms < 3000, qPrintable(QString("the close took %1 ms").arg(ms)));
  }

  void handOversDuringStartUpWaitForIt() {
    fwtest::TUiRig rig;
    rig.window->HandOverReceived("http://early.example/rss");
    QVERIFY(rig.state.config.feeds.empty());
    Start(rig);
    QVERIFY(fw::FeedIndexOf(rig.state.config.feeds, "http://early.example/rss") >= 0);
  }
};

QTEST_MAIN(CloseTest)
#include "close_test.moc"
