// "Add Feed" checks what it is given: a feed is added with its title, a web page offers the feeds it
// announces, an error is shown in words with the choice to add the address anyway, and a local feed file
// subscribes to the address it names as its own.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "core/feed_list.h"
#include "helpers/test_server.h"
#include "ui/feeds_window.h"
#include "ui_rig.h"

namespace {

// Serves a feed whose channel title and link the first test expects as the new feed's title and
// site address.
const char* const kFeed =
    "<rss version=\"2.0\"><channel><title>Local News</title><link>http://news.example/</link>"
    "<item><title>One</title><link>http://news.example/1</link></item></channel></rss>";

// Wraps the given link tags in a page head, so a test can announce feeds from a page of its own.
std::string Page(const std::string& links) {
  return "<html><head><title>Home</title>" + links + "</head><body>Hello</body></html>";
}

}  // namespace

class AddFeedTest : public QObject {
  Q_OBJECT

 private:
  // One server serves every test; it is started once, in initTestCase, and each test builds
  // absolute addresses on it through Url.
  fwtest::TTestServer server_;
  QString Url(const char* path) const { return QString::fromStdString(server_.Url(path)); }

  // Types the address into the config window and clicks Add as a user would, so the whole add
  // path, including its dialogs, runs.
  static void Add(fwtest::TUiRig& rig, const QString& address) {
    fwtest::Child<QLineEdit>(rig.window->ConfigWindow(), "txtAddFeedURL")->setText(address);
    fwtest::Child<QPushButton>(rig.window->ConfigWindow(), "btnAddFeed")->click();
  }
  // Returns a pointer into the feed list, or null when FeedIndexOf gives a negative index; the
  // pointer is valid only while that list is unchanged.
  static const fw::TFeed* Find(fwtest::TUiRig& rig, const QString& url) {
    const int32_t index = fw::FeedIndexOf(rig.state.config.feeds, url.toStdString());
    return index < 0 ? nullptr : &rig.state.config.feeds[static_cast<size_t>(index)];
  }

 private slots:
  void initTestCase() {
    httplib::Server& routes = server_.Routes();
    routes.Get("/feed.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kFeed, "application/rss+xml");
    });
    // The page announces one feed by an absolute path and one by a relative href, which the test
    // expects resolved against the page to /comments.atom.
    routes.Get("/home.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          Page("<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Stories\" href=\"/feed.xml\">"
               "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Comments\""
               " href=\"comments.atom\">"),
          "text/html");
    });
    // Text that parses as no feed, for the "Not a feed" message; /missing.xml has no route, so the
    // server answers it with 404.
    routes.Get("/notes.txt", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("Just some notes, no feed here.", "text/plain");
    });
    server_.Start();
  }

  // A direct feed address adds quietly: no question and no message.
  void aFeedIsAddedWithItsTitle() {
    fwtest::TUiRig rig;
    Add(rig, Url("/feed.xml"));
    const fw::TFeed* feed = Find(rig, Url("/feed.xml"));
    QVERIFY(feed != nullptr);
    QCOMPARE(QString::fromStdString(feed->title), QString("Local News"));
    QCOMPARE(QString::fromStdString(feed->siteUrl), QString("http://news.example/"));
    QVERIFY(rig.dialogs.questions.isEmpty() && rig.dialogs.messages.isEmpty());
  }

  void aPageOffersTheFeedsItAnnounces_data() {
    QTest::addColumn<bool>("tickBoth");
    QTest::addColumn<bool>("accept");
    QTest::newRow("the first, as offered") << false << true;
    QTest::newRow("both") << true << true;
    QTest::newRow("cancelled") << true << false;
  }
  void aPageOffersTheFeedsItAnnounces() {
    QFETCH(bool, tickBoth);
    QFETCH(bool, accept);
    fwtest::TUiRig rig;
    QStringList offered;
    // Stands in for the dialog: it records the offered entries, ticks the second one, which is
    // unticked by default, and accepts or rejects.
    rig.dialogs.modal = [&](QDialog& dialog) {
      auto* list = fwtest::Child<QListWidget>(dialog, "lbAnnouncedFeeds");
      offered = fwtest::Items(list);
      if (tickBoth) list->item(1)->setCheckState(Qt::Checked);
      return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    Add(rig, Url("/home.html"));
    // Each entry reads as the link's title, a dash, then the resolved address.
    QCOMPARE(offered, QStringList({QString::fromUtf8("Stories \u2014 ") + Url("/feed.xml"),
                                   QString::fromUtf8("Comments \u2014 ") + Url("/comments.atom")}));
    // The page itself is never subscribed, whatever the choice.
    QVERIFY(Find(rig, Url("/home.html")) == nullptr);
    QCOMPARE(Find(rig, Url("/feed.xml")) != nullptr, accept);
    QCOMPARE(Find(rig, Url("/comments.atom")) != nullptr, accept && tickBoth);
    // The feed takes the title the page gave its link, "Stories", rather than the feed's own
    // "Local News".
    if (accept) QCOMPARE(QString::fromStdString(Find(rig, Url("/feed.xml"))->title), QString("Stories"));
  }

  void anErrorIsShownInWordsAndTheAddressMayBeAddedAnyway_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("anyway");
    QTest::newRow("404, not added") << "/missing.xml"
                                    << "404" << false;
    QTest::newRow("404, added anyway") << "/missing.xml"
                                       << "404" << true;
    QTest::newRow("a text file") << "/notes.txt"
                                 << "Not a feed" << false;
  }
  void anErrorIsShownInWordsAndTheAddressMayBeAddedAnyway() {
    QFETCH(QString, path);
    QFETCH(QString, words);
    QFETCH(bool, anyway);
    fwtest::TUiRig rig;
    // The single queued answer replies to the one question, which offers to add the failing
    // address anyway.
    rig.dialogs.answers = {anyway};
    Add(rig, Url(path.toUtf8().constData()));
    QCOMPARE(rig.dialogs.questions.size(), 1);
    QVERIFY2(rig.dialogs.questions[0].contains(words), qPrintable(rig.dialogs.questions[0]));
    QVERIFY(rig.dialogs.questions[0].endsWith("Add it as a feed anyway?"));
    QCOMPARE(Find(rig, Url(path.toUtf8().constData())) != nullptr, anyway);
  }

  // A self link is used without asking. With only a site link, the user is asked, and a yes
  // subscribes to the site address. With no address, or on text that is not a feed, nothing is
  // added.
  void aLocalFeedFileSubscribesToTheAddressItNames_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("subscribed");
    QTest::addColumn<QString>("said");
    const QString channel =
        "<rss version=\"2.0\" xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel>"
        "<title>Saved</title>%1<item><title>A</title></item></channel></rss>";
    QTest::newRow("its self link") << channel.arg(
                                          "<atom:link rel=\"self\" href=\"https://saved.example/feed.xml\"/>"
                                          "<link>https://saved.example/</link>")
                                   << false << "https://saved.example/feed.xml"
                                   << "";
    QTest::newRow("only its site, accepted")
        << channel.arg("<link>https://saved.example/</link>") << true << "https://saved.example/"
        << "does not name its own address";
    QTest::newRow("only its site, refused")
        << channel.arg("<link>https://saved.example/</link>") << false << ""
        << "does not name its own address";
    QTest::newRow("no address at all") << channel.arg("") << false << ""
                                       << "does not name its own address";
    QTest::newRow("not a feed") << "plain text" << false << ""
                                << "Not a feed";
  }
  void aLocalFeedFileSubscribesToTheAddressItNames() {
    QFETCH(QString, document);
    QFETCH(bool, answer);
    QFETCH(QString, subscribed);
    QFETCH(QString, said);
    fwtest::TUiRig rig;
    const std::string file = rig.home.Write("saved.xml", document.toStdString());
    rig.dialogs.answers = {answer};
    rig.window->ConfigWindow().AddFeedFromOutside("file://" + QString::fromStdString(file));
    // Questions and messages are joined, so each case checks that exactly one notice of either
    // kind appeared, or none.
    const QStringList shown = rig.dialogs.questions + rig.dialogs.messages;
    if (said.isEmpty()) {
      QVERIFY(shown.isEmpty());
    } else {
      QCOMPARE(shown.size(), 1);
      QVERIFY2(shown[0].contains(said), qPrintable(shown[0]));
    }
    // At most one feed is expected, and its title comes from the file's channel, "Saved".
    QCOMPARE(rig.state.config.feeds.size(), size_t(subscribed.isEmpty() ? 0 : 1));
    if (!subscribed.isEmpty()) {
      QCOMPARE(QString::fromStdString(rig.state.config.feeds[0].url), subscribed);
      QCOMPARE(QString::fromStdString(rig.state.config.feeds[0].title), QString("Saved"));
    }
  }
};

QTEST_MAIN(AddFeedTest)
#include "add_feed_test.moc"
