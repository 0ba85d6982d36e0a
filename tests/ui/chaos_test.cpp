// The end of a session at any moment of the program's life: the real program is sent SIGTERM, SIGINT or
// SIGHUP at a random time (during the start-up's steps, a question, the scan, the learning pass, a save or
// the close) and must end, having lost no kept article, rating, listed article or setting.
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <thread>

#include "core/article_files.h"
#include "core/article_list.h"
#include "core/home_folder.h"
#include "core/ini_profile.h"
#include "core/null_frontend.h"
#include "core/reading_list.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"

namespace {

constexpr int kKept = 3;
constexpr int kListed = 4;

std::string FeedDocument(const std::string& tag, int items) {
  std::string rss = "<rss><channel><title>Chaos</title>";
  for (int i = 0; i < items; ++i) {
    rss += "<item><title>" + tag + " story " + std::to_string(i) +
           " about volcanoes</title><link>http://chaos.test/" + tag + "/" + std::to_string(i) +
           "</link><description>Lava and ash " + std::to_string(i) + "</description></item>";
  }
  return rss + "</channel></rss>";
}

// A home folder with what a reader would hate to lose: kept articles, a reading list with ratings (one of
// them not learned yet, so the first scan cycle runs a learning pass) and settings of their own.
void PrepareHome(const std::string& home, const std::string& configuration) {
  fw::TNullFrontend frontend;
  fw::TAppState state(frontend);
  state.folders = fw::PrepareHomeFolder(home, "");
  state.config.settings.keepUnreadDays = 14;
  for (int i = 0; i < kKept + kListed; ++i) {
    fw::TItem a;
    a.id = std::to_string(1700000000 + i);
    a.title = "Kept or listed " + std::to_string(i) + " caf\xC3\xA9";
    a.link = "http://kept.test/" + std::to_string(i);
    a.description = "Text " + std::to_string(i);
    a.timestamp = fw::DateTimeNow() - 1;
    a.relevance = 40 + i;
    a.rating = i - 3;
    a.previousRating = i == kKept ? 0 : a.rating;  // one re-rating waits for the learning pass
    a.ratingChanged = i == kKept;
    a.read = i % 2 == 0;
    a.kept = i < kKept;
    state.articleList.articles.push_back(a);
  }
  fw::SaveArticles(state);
  fw::SaveReadingList(state);
  std::ofstream(home + "/feedwarden.conf", std::ios::binary) << configuration;
}

// What must survive any run: every kept article and listed article with its rating, and the settings.
QString Lost(const std::string& home) {
  fw::TNullFrontend frontend;
  fw::TAppState state(frontend);
  state.folders = fw::TFolders::InHome(home);
  state.config.settings.keepUnreadDays = 14;
  fw::LoadKeptArticles(state);
  fw::LoadReadingList(state);
  for (int i = 0; i < kKept + kListed; ++i) {
    const std::string id = std::to_string(1700000000 + i);
    const int32_t pos = fw::FindArticleById(state.articleList.articles, id);
    if (pos < 0) return QString("article %1").arg(i);
    const fw::TItem& a = state.articleList.articles[static_cast<size_t>(pos)];
    if (a.rating != i - 3) return QString("the rating of article %1").arg(i);
    if (a.kept != (i < kKept)) return QString("the kept state of article %1").arg(i);
    if (a.title != "Kept or listed " + std::to_string(i) + " caf\xC3\xA9") return QString("title %1").arg(i);
  }
  fw::TIniProfile profile;
  profile.Load(home + "/feedwarden.conf");
  if (profile.ReadString("main", "fontSize", "") != "11") return "fontSize";
  if (profile.ReadString("main", "showRelevance", "") != "37") return "showRelevance";
  if (profile.ReadString("main", "keywordSet.0.name", "") != "Caf\xC3\xA9") return "the keyword set";
  if (profile.ReadString("rss", "feedCount", "") != "1") return "the feed count";
  return {};
}

}  // namespace

class ChaosTest : public QObject {
  Q_OBJECT

 private:
  fwtest::TTestServer server_;
  fwtest::TTempDir folder_;
  QString runtime_;

  QProcessEnvironment Environment(const std::string& home) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime_);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("FEEDWARDEN_HOME", QString::fromStdString(home));
    return env;
  }

  std::string Configuration(bool newerVersion) const {
    return "[main]\nfirstTime=false\ncheckForNewVersion=true\nversionCheckUrl=" +
           server_.Url(newerVersion ? "/version-newer" : "/version") +
           "\nfontSize=11\nshowRelevance=37\ndownloadTimeoutSeconds=5\nkeywordSetCount=1\n"
           "keywordSet.0.name=Caf\xC3\xA9\nkeywordSet.0.keywords=volcano\n"
           "[rss]\nfeedCount=1\nfeed.0.url=" +
           server_.Url("/feed.xml") + "\nfeed.0.showAllArticles=1\nfeed.0.keywordSets=Caf\xC3\xA9\n";
  }

 private slots:
  void initTestCase() {
    server_.Routes().Get("/feed.xml", [](const httplib::Request&, httplib::Response& res) {
      static std::atomic<int> served{0};
      res.set_content(FeedDocument("n" + std::to_string(++served), 200), "application/rss+xml");
    });
    // The version check takes a while, so that a signal can find the start-up waiting on it.
    for (const char* path : {"/version", "/version-newer"}) {
      const bool newer = std::string(path) == "/version-newer";
      server_.Routes().Get(path, [newer](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.set_content(
            newer ? "<Program_Version>99.0</Program_Version>" : "<Program_Version>1.0</Program_Version>",
            "text/xml");
      });
    }
    server_.Start();
    runtime_ = QString::fromStdString(folder_.Path() + "/run");
    QVERIFY(QDir().mkpath(runtime_));
    QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void aSignalAtAnyMomentLosesNothingAndEndsTheProgram() {
    // A fixed seed, so that a failure can be run again; FEEDWARDEN_CHAOS_RUNS asks for a longer run.
    std::mt19937 rng(20261213);
    const int runs = qEnvironmentVariableIsSet("FEEDWARDEN_CHAOS_RUNS")
                         ? qEnvironmentVariableIntValue("FEEDWARDEN_CHAOS_RUNS")
                         : 18;
    const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    qint64 longestEnd = 0;
    int endedBeforeMain = 0;
    for (int run = 0; run < runs; ++run) {
      const std::string home = folder_.Path() + "/home" + std::to_string(run);
      const bool newerVersion = run % 3 == 1;  // a question in the start-up
      const bool notAFeed = run % 3 == 2;      // "Add it as a feed anyway?" after the start-up
      PrepareHome(home, Configuration(newerVersion));
      const int signal = kSignals[run % 3];
      const int delayMs = std::uniform_int_distribution<int>(0, 3000)(rng);
      const QString what = QString("run %1: signal %2 after %3 ms%4%5")
                               .arg(run)
                               .arg(signal)
                               .arg(delayMs)
                               .arg(newerVersion ? ", newer version" : "")
                               .arg(notAFeed ? ", not a feed handed over" : "");
      QProcess program;
      program.setProcessEnvironment(Environment(home));
      program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      program.start(FEEDWARDEN_PROGRAM, notAFeed
                                            ? QStringList{QString::fromStdString(server_.Url("/missing.xml"))}
                                            : QStringList{});
      QVERIFY2(program.waitForStarted(), qPrintable(what));
      QTest::qWait(delayMs);
      if (program.state() == QProcess::NotRunning) QFAIL(qPrintable(what + ": ended by itself"));
      QElapsedTimer ending;
      ending.start();
      ::kill(static_cast<pid_t>(program.processId()), signal);
      // A hang check, not a measure of speed (the sanitizer builds are slow): the figure is printed.
      QVERIFY2(program.waitForFinished(60000), qPrintable(what + ": still running"));
      longestEnd = std::max(longestEnd, ending.elapsed());
      // Before its first lines run (the loader at work) the program cannot catch the signal, and it ends
      // by it having done nothing; after that, only a clean end counts.
      if (program.exitStatus() == QProcess::CrashExit) {
        QVERIFY2(program.exitCode() == signal,
                 qPrintable(what + ": crashed, signal " + QString::number(program.exitCode())));
        ++endedBeforeMain;
      } else {
        QVERIFY2(program.exitCode() == 0,
                 qPrintable(what + ": exit code " + QString::number(program.exitCode())));
      }
      const QString lost = Lost(home);
      QVERIFY2(lost.isEmpty(), qPrintable(what + ": lost " + lost));
    }
    qInfo(
        "%d runs (%d signalled before the program could catch it); the longest from the signal to the end: "
        "%lld ms",
        runs, endedBeforeMain, static_cast<long long>(longestEnd));
  }

  void theEndOfTheSessionSavesAFeedHandedOverWithoutAsking() {
    const std::string home = folder_.Path() + "/handover";
    PrepareHome(home, Configuration(false));
    QProcess program;
    program.setProcessEnvironment(Environment(home));
    program.start(FEEDWARDEN_PROGRAM, {});
    QVERIFY(program.waitForStarted());
    QTest::qWait(2500);  // the start-up is done
    // A second copy hands a feed over; the configuration window holds it, not saved yet.
    QProcess second;
    second.setProcessEnvironment(Environment(home));
    second.start(FEEDWARDEN_PROGRAM, {QString::fromStdString(server_.Url("/feed.xml?second"))});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    QTest::qWait(2000);  // the running copy checks the address and adds the feed
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    fw::TIniProfile profile;
    profile.Load(home + "/feedwarden.conf");
    QCOMPARE(profile.ReadString("rss", "feedCount", ""), std::string("2"));
    QCOMPARE(profile.ReadString("rss", "feed.1.url", ""), server_.Url("/feed.xml?second"));
  }
};

QTEST_MAIN(ChaosTest)
#include "chaos_test.moc"
