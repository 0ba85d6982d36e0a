#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "acquisition/download.h"
#include "acquisition/feed_scan.h"
#include "acquisition/scan_thread.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"
#include "relevance/relevance_model.h"

namespace {

// A front end whose idle clock and grid rebuild a test can steer.
class TScriptedFrontend : public fwtest::TRecordingFrontend {
 public:
  std::atomic<int> busyRounds{0};
  // When each pass began, for the pause checks.
  std::mutex passMutex;
  std::vector<std::chrono::steady_clock::time_point> passStarts;
  void AppendLog(const std::string& line) override {
    TRecordingFrontend::AppendLog(line);
    if (line.find(": Searching all active feeds") != std::string::npos) {
      std::lock_guard lock(passMutex);
      passStarts.push_back(std::chrono::steady_clock::now());
    }
  }
  size_t Passes() {
    std::lock_guard lock(passMutex);
    return passStarts.size();
  }  // how many idle checks report a busy user
  std::atomic<bool> failNextGrid{false};
  int64_t IdleTimeMs() override {
    if (busyRounds > 0) {
      --busyRounds;
      return 0;
    }
    return INT64_MAX;
  }
  void RebuildArticleGrid() override {
    TRecordingFrontend::RebuildArticleGrid();
    if (failNextGrid.exchange(false)) throw fw::EError("grid broke");
  }
};

constexpr const char* kRss =
    "<rss><channel><item><title>Alpha</title><link>http://x/a</link></item>"
    "<item><title>Beta</title><link>http://x/b</link></item></channel></rss>";

class ScanCycle : public testing::Test {
 protected:
  ScanCycle() : state(frontend) {
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    server.Routes().Get(R"(/feed/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      fetches += req.method == "GET";
      res.set_content(kRss, "application/rss+xml");
    });
    server.Start();
    state.config.settings.showImages = false;
  }
  void AddFeed(int n, bool active = true) {
    fw::TFeed feed;
    feed.url = server.Url("/feed/" + std::to_string(n));
    feed.active = active;
    feed.showAllArticles = true;
    state.config.feeds.push_back(feed);
  }
  // The log texts from the first "Searching"/"No feeds" line of the pass on.
  std::vector<std::string> Logs() const { return frontend.LogTexts(); }

  fwtest::TTempDir dir;
  TScriptedFrontend frontend;
  fw::TAppState state;
  fwtest::TTestServer server;
  std::atomic<int> fetches{0};
};

}  // namespace

TEST_F(ScanCycle, AnEmptyFeedListSaysSo) {
  fw::TMainThread thread(state);
  thread.ScanAllFeeds();
  EXPECT_EQ(Logs(), std::vector<std::string>{"No feeds configured!  Use Config button"});
  EXPECT_EQ(frontend.Events().back(), "tip: Feedwarden");
}

TEST_F(ScanCycle, InactiveFeedsAndFeedsNotDueAreSkippedWithTheirLines) {
  AddFeed(1, false);
  AddFeed(2);
  state.config.feeds[1].lastRefresh = fw::MsTimeNow();
  state.config.feeds[1].refreshInterval = 3600;
  state.config.settings.continuousScan = false;
  fw::TMainThread thread(state);
  thread.ScanAllFeeds();
  const auto logs = Logs();
  ASSERT_EQ(logs.size(), 4u);
  EXPECT_EQ(logs[0], "Searching all active feeds");
  EXPECT_EQ(logs[1], "Ignoring inactive feed " + state.config.feeds[0].url);
  EXPECT_EQ(logs[2].rfind("Ignoring feed " + state.config.feeds[1].url + " as scanned on ", 0), 0u);
  EXPECT_EQ(logs[3], "Finished searching active feeds");
  EXPECT_EQ(fetches, 0);

  // With continuous scanning every active feed is fetched, whatever its interval.
  frontend.ClearEvents();
  state.config.settings.continuousScan = true;
  thread.ScanAllFeeds();
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(state.articleList.articles.size(), 2u);
}

// Stored times are local wall-clock: after the UTC offset falls, or in a hand-edited file, a feed's last scan
// lies ahead of now. It counts as a scan now, so the feed is due one interval later, not that much later or
// never; a wait longer than the program ever sets is cut to the longest it sets.
TEST_F(ScanCycle, AStoredTimeAheadOfNowCountsAsNow) {
  const fw::TMsTime start = fw::MsTimeNow();
  const fw::TMsTime year9999 = fw::DateTimeToMsTime(fw::EncodeDateTime(9999, 12, 31, 23, 59, 59));
  const int64_t longestWait = std::max(fw::kMaxBackOffMs, fw::kMaxRetryAfterMs);
  const struct {
    const char* what;
    fw::TMsTime lastRefresh, retryAfter;
    int64_t dueAfterMs;  // from start
  } cases[] = {
      {"last scan an hour ahead", start + 3600000, 0, 600000},
      {"last scan in the year 9999", year9999, 0, 600000},
      {"a wait until the year 9999", 0, year9999, longestWait},
  };
  std::atomic<fw::TMsTime> now{start};
  fw::SetClockForTesting([&now] { return now.load(); });
  struct TRealClock {
    ~TRealClock() { fw::SetClockForTesting({}); }
  } realClock;
  fw::TMainThread thread(state);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state.config.feeds.clear();
    state.data.shownUrls.Clear();
    AddFeed(1);
    fw::TFeed& feed = state.config.feeds[0];
    feed.refreshInterval = 600;
    feed.lastRefresh = c.lastRefresh;
    feed.failedDownloads = c.retryAfter > 0 ? 3 : 0;
    feed.retryAfter = c.retryAfter;
    state.config.settings.continuousScan = false;
    fetches = 0;
    now = start;
    thread.ScanAllFeeds();
    EXPECT_EQ(fetches, 0);
    EXPECT_LE(state.config.feeds[0].lastRefresh, start);
    now = start + c.dueAfterMs - 1000;
    thread.ScanAllFeeds();
    EXPECT_EQ(fetches, 0);
    now = start + c.dueAfterMs + 1;
    thread.ScanAllFeeds();
    EXPECT_EQ(fetches, 1);
  }
}

TEST_F(ScanCycle, AScanWaitsForTheUserToBeIdle) {
  AddFeed(1);
  state.config.settings.runAfterIdleFor = 60000;
  frontend.busyRounds = 3;  // busy at the check and for two more rounds of waiting
  fw::TScanTiming timing;
  timing.idleWaitMs = 10;
  fw::TMainThread thread(state, timing);
  thread.ScanAllFeeds();
  const auto events = frontend.Events();
  const auto at = [&](const std::string& e) {
    return std::find(events.begin(), events.end(), e) - events.begin();
  };
  EXPECT_LT(at("log: User is busy, waiting for idle..."), at("tip: Feedwarden: Waiting for idle"));
  EXPECT_EQ(std::count(events.begin(), events.end(), "busy: 1"), 2);
  EXPECT_LT(at("busy: 0"), at("tip: Feedwarden: Scanning feed 1/1: " + state.config.feeds[0].url));
  EXPECT_EQ(fetches, 1);
}

TEST_F(ScanCycle, AFeedsScanTimeIsWrittenBackAndTheSecondPassFindsTheLinksShown) {
  AddFeed(1);
  fw::TMainThread thread(state);
  thread.ScanAllFeeds();
  EXPECT_GT(state.config.feeds[0].lastRefresh, 0);
  EXPECT_EQ(state.data.shownUrls.Count(), 2);
  frontend.ClearEvents();
  thread.ScanAllFeeds();
  EXPECT_EQ(state.articleList.articles.size(), 2u);
  const auto logs = Logs();
  EXPECT_NE(std::find(logs.begin(), logs.end(), "No new matching items found"), logs.end());
}

// A download that failed leaves nothing of that feed to read: the feed is not parsed at all (an old
// temp.xml that could not be removed would otherwise pass for its document), its scan still ends with its
// line, and the next feed goes on.
TEST_F(ScanCycle, AFeedWhoseDownloadFailedIsNotParsed) {
  fw::TFeed missing;
  missing.url = server.Url("/missing.xml");
  missing.showAllArticles = true;
  state.config.feeds.push_back(missing);
  AddFeed(1);
  fw::TMainThread thread(state);
  thread.ScanAllFeeds();
  const auto logs = Logs();
  const auto has = [&logs](const std::string& text) {
    return std::find(logs.begin(), logs.end(), text) != logs.end();
  };
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [&](const std::string& line) {
    return line.rfind("Error downloading " + missing.url, 0) == 0;
  }));
  EXPECT_TRUE(has("Finished scanning feed " + missing.url));
  EXPECT_FALSE(std::any_of(logs.begin(), logs.end(), [&](const std::string& line) {
    return line.rfind("No articles in " + missing.url, 0) == 0;
  }));
  EXPECT_TRUE(has("Finished scanning feed " + state.config.feeds[1].url));
  EXPECT_EQ(state.articleList.articles.size(), 2u);
}

// A feed that was down once is fetched at the next scan although its document is older than that failed
// attempt: only a download that succeeded makes an unchanged document not worth fetching again.
TEST_F(ScanCycle, AFailedDownloadDoesNotCountForTheLastModifiedCheck) {
  fwtest::TTestServer flaky;
  std::atomic<int> gets{0};
  flaky.Routes().Get("/flaky.xml", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Last-Modified", "Sat, 01 Jan 2000 00:00:00 GMT");
    if (req.method == "GET" && ++gets == 1) {
      res.status = 503;
      return;
    }
    res.set_content(kRss, "application/rss+xml");
  });
  flaky.Start();
  fw::TFeed feed;
  feed.url = flaky.Url("/flaky.xml");
  feed.showAllArticles = true;
  state.config.feeds.push_back(feed);
  fw::TMainThread thread(state);
  thread.ScanAllFeeds();
  EXPECT_EQ(gets, 1);
  EXPECT_TRUE(state.articleList.articles.empty());
  EXPECT_GT(state.config.feeds[0].lastRefresh, 0);  // the attempt still counts for the refresh interval
  thread.ScanAllFeeds();
  EXPECT_EQ(gets, 2);
  EXPECT_EQ(state.articleList.articles.size(), 2u);
  // The third asks once more and reads no body: the document is older than the download that succeeded.
  thread.ScanAllFeeds();
  EXPECT_EQ(gets, 3);
  EXPECT_EQ(state.articleList.articles.size(), 2u);
  const auto logs = Logs();
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [&](const std::string& line) {
    return line.find(feed.url + " last modified on ") == 0 &&
           line.find("so not downloading") != std::string::npos;
  }));
}

// Closing must not wait for what the scan is doing: a server that trickles one byte a second for a minute,
// or a user who never goes idle. The bound of 20 s only tells "stopped" from "waited it out" (60 s).
TEST_F(ScanCycle, ATerminationStopsATricklingDownloadAndTheWaitForIdleAtOnce) {
  fwtest::TTestServer slow;
  std::atomic<bool> trickling{false};
  std::atomic<bool> stopServing{false};
  fwtest::AddTricklingRoute(slow.Routes(), "/trickle.xml", trickling, stopServing);
  slow.Start();
  fw::TFeed feed;
  feed.url = slow.Url("/trickle.xml");
  state.config.feeds.push_back(feed);

  struct TCase {
    const char* what;
    int64_t idleWaitMs;
    int busyRounds;
  };
  for (const TCase c : {TCase{"download", 10, 0}, TCase{"idle wait", 60000, 1000}}) {
    SCOPED_TRACE(c.what);
    frontend.ClearEvents();
    trickling = false;
    state.config.settings.runAfterIdleFor = c.busyRounds > 0 ? 60000 : 0;
    frontend.busyRounds = c.busyRounds;
    fw::TScanTiming timing;
    timing.idleWaitMs = c.idleWaitMs;
    fw::TMainThread thread(state, timing);
    thread.Start();
    const auto waiting = [&] {
      const auto logs = frontend.LogTexts();
      return c.busyRounds > 0
                 ? std::find(logs.begin(), logs.end(), "User is busy, waiting for idle...") != logs.end()
                 : trickling.load();
    };
    for (int i = 0; i < 1000 && !waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(waiting());
    const auto asked = std::chrono::steady_clock::now();
    thread.RequestTerminate();
    thread.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20));
    if (c.busyRounds == 0) {
      const auto logs = frontend.LogTexts();
      EXPECT_NE(std::find(logs.begin(), logs.end(),
                          "Error downloading " + feed.url + ": stopped, Feedwarden is closing"),
                logs.end());
      // Cut short by the close, the download is no failure of the feed, and the feed is due at the next
      // start.
      const fw::TFeed& after = state.config.feeds[0];
      EXPECT_EQ(after.failedDownloads, 0);
      EXPECT_EQ(after.lastError, "");
      EXPECT_EQ(after.lastRefresh, 0);
      EXPECT_EQ(after.retryAfter, 0);
    }
  }
  stopServing = true;
}

TEST_F(ScanCycle, AnErrorEndsThePassAndTheNextPassStartsAfterThePause) {
  AddFeed(1);
  AddFeed(2);
  frontend.failNextGrid = true;
  fw::TScanTiming timing;
  timing.pauseSteps = 2;
  timing.stepMs = 20;
  {
    fw::TMainThread thread(state, timing);
    thread.Start();
    const auto secondFeedScanned = [&] {
      const auto logs = Logs();
      return std::find(logs.begin(), logs.end(), "Finished scanning feed " + state.config.feeds[1].url) !=
             logs.end();
    };
    for (int i = 0; i < 500 && !secondFeedScanned(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    thread.RequestTerminate();
    thread.Join();
    EXPECT_FALSE(thread.Running());
  }
  const auto logs = Logs();
  // The first pass ended at the failing feed with the error's message; feed 2 came only in the next pass.
  const auto error = std::find(logs.begin(), logs.end(), "grid broke");
  ASSERT_NE(error, logs.end());
  EXPECT_EQ(std::find(logs.begin(), error, "Scanning feed " + state.config.feeds[1].url), error);
  EXPECT_NE(std::find(error, logs.end(), "Scanning feed " + state.config.feeds[1].url), logs.end());
}

TEST_F(ScanCycle, TerminationIsNoticedBetweenFeeds) {
  AddFeed(1);
  AddFeed(2);
  fw::TMainThread thread(state);
  // Terminate while the first feed is being fetched.
  server.Routes().set_pre_routing_handler([&](const httplib::Request&, httplib::Response&) {
    thread.RequestTerminate();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  thread.ScanAllFeeds();
  const auto logs = Logs();
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Thread terminated..."), logs.end());
  EXPECT_EQ(logs.back(), "Finished searching active feeds");
  // The downloads stop at the request (the second feed's may have begun ahead of its scan); the second feed
  // is never scanned.
  EXPECT_LE(fetches, 2);
  EXPECT_EQ(std::find(logs.begin(), logs.end(), "Scanning feed " + state.config.feeds[1].url), logs.end());
}

TEST_F(ScanCycle, ARescanRequestCutsThePauseShort) {
  fw::TScanTiming timing;
  timing.pauseSteps = 3;
  timing.stepMs = 1000;
  state.data.lastSave = fw::MsTimeNow();  // as after loading: no data save in this cycle
  fw::TMainThread thread(state, timing);
  thread.Start();
  // The first pass (no feeds) is over at once; the pause has begun.
  for (int i = 0; i < 200 && Logs().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto started = std::chrono::steady_clock::now();
  thread.RequestRescan();
  for (int i = 0; i < 400 && Logs().size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Logs().size(), 2u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
  thread.RequestTerminate();
  thread.Join();
}

TEST_F(ScanCycle, ARescanRequestDuringAPassDoesNotShortenThePause) {
  AddFeed(1);
  fw::TScanTiming timing;
  timing.pauseSteps = 4;
  timing.stepMs = 100;
  state.data.lastSave = fw::MsTimeNow();
  fw::TMainThread thread(state, timing);
  server.Routes().set_pre_routing_handler([&](const httplib::Request&, httplib::Response&) {
    thread.RequestRescan();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  thread.Start();
  for (int i = 0; i < 600 && frontend.Passes() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  thread.RequestTerminate();
  thread.Join();
  ASSERT_GE(frontend.Passes(), 2u);
  EXPECT_GE(frontend.passStarts[1] - frontend.passStarts[0], std::chrono::milliseconds(400));
}

TEST_F(ScanCycle, AWordToForgetIsCarriedOutDuringThePauseAndTheGridIsRebuilt) {
  state.data.wordWeights.Add("RIVER", 40);
  state.data.wordWeights.Add("DELTA", 10);
  state.data.wordLinks = {{0, 1, 20}, {1, 0, 20}};
  state.data.wordLinkIndex.Rebuild(state.data.wordLinks);
  fw::TScanTiming timing;
  timing.pauseSteps = 3000;  // a pause of a minute, in steps of 20 ms
  timing.stepMs = 20;
  fw::TMainThread thread(state, timing);
  const auto waitFor = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  const auto logged = [this](const std::string& text) {
    const auto logs = Logs();
    return std::find(logs.begin(), logs.end(), text) != logs.end();
  };
  thread.Start();
  // The cycle ends with the data save (none has been made yet); after it only the pause can carry the
  // request out.
  ASSERT_TRUE(waitFor([&] { return logged("Finished saving data..."); }));
  const size_t before = frontend.Events().size();
  fw::RequestForgetWord(state.data, "river");
  const bool forgotten = waitFor([&] {
    const auto events = frontend.Events();
    return logged("The word river is now neutral") &&
           std::find(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(), "grid") !=
               events.end();
  });
  thread.RequestTerminate();
  thread.Join();
  EXPECT_TRUE(forgotten);
  EXPECT_EQ(state.data.wordWeights.IndexOf("RIVER"), -1);
  EXPECT_EQ(state.data.wordWeights.IndexOf("DELTA"), 0);
  EXPECT_EQ(state.data.wordWeights.ValueAt(0), 10);
  EXPECT_TRUE(state.data.wordLinks.empty());  // both named RIVER
  // Carried out in the first pause, not by the next pass.
  const auto logs = Logs();
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "No feeds configured!  Use Config button"), 1);
}

// A word to forget is carried out while the scan waits for a busy user, a slow download or a slow picture,
// not once that wait ends: each wait below lasts until the test ends it, and the request is carried out
// before.
TEST_F(ScanCycle, AWordToForgetIsCarriedOutWhileTheScanWaitsForAnIdleUserOrASlowDownload) {
  fwtest::TTestServer slow;
  std::atomic<bool> trickling{false};
  std::atomic<bool> stopServing{false};
  fwtest::AddTricklingRoute(slow.Routes(), "/trickle.xml", trickling, stopServing);
  fwtest::AddTricklingRoute(slow.Routes(), "/trickle.jpg", trickling, stopServing);
  slow.Start();
  server.Routes().Get("/pictured", [&slow](const httplib::Request&, httplib::Response& res) {
    res.set_content("<rss><channel><item><title>Pictured</title><link>http://x/p</link><enclosure url=\"" +
                        slow.Url("/trickle.jpg") + "\" type=\"image/jpeg\"/></item></channel></rss>",
                    "application/rss+xml");
  });
  fw::TFeed feed;
  feed.showAllArticles = true;
  state.config.feeds.push_back(feed);

  struct TCase {
    const char* what;
    bool busyUser;
    bool picture;
  };
  for (const TCase c :
       {TCase{"idle wait", true, false}, TCase{"download", false, false}, TCase{"picture", false, true}}) {
    SCOPED_TRACE(c.what);
    feed.url = c.picture ? server.Url("/pictured") : slow.Url("/trickle.xml");
    state.config.feeds[0].url = feed.url;
    state.config.settings.showImages = c.picture;
    state.data.wordWeights.Add("RIVER", 40);
    frontend.ClearEvents();
    trickling = false;
    state.config.settings.runAfterIdleFor = c.busyUser ? 60000 : 0;
    frontend.busyRounds = c.busyUser ? 1000 : 0;
    fw::TScanTiming timing;
    timing.idleWaitMs = 600000;  // one look at the user's idle time in ten minutes
    timing.stepMs = 20;
    fw::TMainThread thread(state, timing);
    thread.Start();
    const auto logged = [this](const std::string& text) {
      const auto logs = Logs();
      return std::find(logs.begin(), logs.end(), text) != logs.end();
    };
    const auto waiting = [&] {
      return c.busyUser ? logged("User is busy, waiting for idle...") : trickling.load();
    };
    for (int i = 0; i < 1000 && !waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(waiting());
    fw::RequestForgetWord(state.data, "river");
    // The grid is rebuilt just after the line is logged.
    const auto rebuilt = [this] {
      const auto events = frontend.Events();
      return std::find(events.begin(), events.end(), "grid") != events.end();
    };
    for (int i = 0; i < 1000 && !(logged("The word river is now neutral") && rebuilt()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool forgotten = logged("The word river is now neutral");
    // Still in the wait: the feed has not been scanned, nor its download ended.
    const auto events = frontend.Events();
    const bool scanned = std::find(events.begin(), events.end(),
                                   "tip: Feedwarden: Scanning feed 1/1: " + feed.url) != events.end();
    const bool downloadEnded = std::any_of(events.begin(), events.end(), [&](const std::string& e) {
      return e.find("Error downloading " + feed.url) != std::string::npos;
    });
    thread.RequestTerminate();
    thread.Join();
    EXPECT_TRUE(forgotten);
    EXPECT_EQ(state.data.wordWeights.IndexOf("RIVER"), -1);
    EXPECT_EQ(scanned, !c.busyUser);
    EXPECT_FALSE(downloadEnded);
    EXPECT_NE(std::find(events.begin(), events.end(), "grid"), events.end());
    if (c.picture) {
      ASSERT_EQ(state.articleList.articles.size(), 1u);
      EXPECT_EQ(state.articleList.articles[0].imageNumber, 0);  // its download was still under way
    }
  }
  stopServing = true;
}

// A change of model made while the scan waits for the user to be idle holds for the feed scanned after the
// wait: its articles are admitted by the new model, not by the settings copied before the wait.
TEST_F(ScanCycle, AChangeOfModelDuringTheIdleWaitHoldsForTheFeedScannedAfterIt) {
  AddFeed(1);
  state.config.feeds[0].showAllArticles = false;
  state.config.settings.relevanceModel = fw::TRelevanceModel::Classic;
  state.config.settings.ActiveThreshold() = 50;  // nothing is learned: the classic model gives 0
  state.config.settings.runAfterIdleFor = 60000;
  frontend.busyRounds = 1000000;
  fw::TScanTiming timing;
  timing.idleWaitMs = 100;
  timing.stepMs = 20;
  fw::TMainThread thread(state, timing);
  const auto waitFor = [](const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  const auto logged = [this](const std::string& text) {
    const auto logs = Logs();
    return std::find(logs.begin(), logs.end(), text) != logs.end();
  };
  thread.Start();
  ASSERT_TRUE(waitFor([&] { return logged("User is busy, waiting for idle..."); }));
  {
    fw::TLock lock(state.config.lock);
    state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;  // cold: it admits everything
  }
  fw::RequestRescore(state.data);
  // The request is carried out within the wait (it rebuilds the grid); then the user goes idle.
  ASSERT_TRUE(waitFor([&] {
    const auto events = frontend.Events();
    return std::find(events.begin(), events.end(), "grid") != events.end();
  }));
  frontend.busyRounds = 0;
  const bool finished = waitFor([&] { return logged("Finished searching active feeds"); });
  thread.RequestTerminate();
  thread.Join();
  ASSERT_TRUE(finished);
  ASSERT_EQ(state.articleList.articles.size(), 2u);
  for (const fw::TItem& a : state.articleList.articles) EXPECT_EQ(a.reason, fw::kLearningReason) << a.title;
}

// What the server says of a document's charset counts when the document says nothing, and a document that
// gives no article says why in one line.
TEST_F(ScanCycle, TheHttpCharsetDecodesAndAFeedWithoutArticlesSaysWhy) {
  fwtest::TTestServer other;
  struct TDoc {
    const char* path;
    const char* body;
    const char* contentType;
  };
  const TDoc docs[] = {
      {"/cyrillic",
       "<rss><channel><item><title>\xCF\xF0\xE8\xE2\xE5\xF2</title><link>http://ru.test/1</link></item>"
       "</channel></rss>",
       "application/rss+xml; charset=windows-1251"},
      {"/html", "<!DOCTYPE html><html><head><title>Not found</title></head><body>gone</body></html>",
       "text/html"},
      {"/empty", "<rss><channel><title>Quiet</title></channel></rss>", "application/rss+xml"},
      {"/lies",
       "<?xml version=\"1.0\" encoding=\"x-unheard-of\"?><rss><channel><item><title>caf\xC3\xA9</title>"
       "<link>http://lies.test/1</link></item></channel></rss>",
       "application/rss+xml"},
  };
  for (const TDoc& d : docs) {
    other.Routes().Get(d.path, [d](const httplib::Request&, httplib::Response& res) {
      res.set_content(d.body, d.contentType);
    });
  }
  other.Start();
  for (const TDoc& d : docs) {
    fw::TFeed feed;
    feed.url = other.Url(d.path);
    feed.showAllArticles = true;
    state.config.feeds.push_back(feed);
  }
  state.config.settings.continuousScan = true;
  fw::TMainThread thread(state);
  thread.ScanAllFeeds();
  std::vector<std::string> titles;
  for (const fw::TItem& a : state.articleList.articles) titles.push_back(a.title);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"),
            titles.end());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "caf\xC3\xA9"), titles.end());
  const auto logs = Logs();
  const auto logged = [&](const std::string& line) {
    return std::find(logs.begin(), logs.end(), line) != logs.end();
  };
  EXPECT_TRUE(logged("No articles in " + other.Url("/html") + ": it is an HTML page, not a feed"));
  EXPECT_TRUE(logged("No articles in " + other.Url("/empty") + ": the feed holds no items"));
  EXPECT_TRUE(
      logged("Reading " + other.Url("/lies") + " as UTF-8: unknown encoding X-UNHEARD-OF, read as UTF-8"));
}

// The downloads of a pass run side by side, within maxParallelDownloads and two per server, feeds and the
// pictures of their articles together, while the feeds are still scanned and logged one after another in
// their order.
TEST_F(ScanCycle, DownloadsRunSideBySideAndFeedsAreScannedInOrder) {
  struct TCounted {
    fwtest::TTestServer server;
    std::atomic<int> inFlight{0}, most{0};
  };
  std::atomic<int> allInFlight{0}, allMost{0};
  std::vector<std::unique_ptr<TCounted>> servers;
  for (int s = 0; s < 3; ++s) {
    auto counted = std::make_unique<TCounted>();
    TCounted* c = counted.get();
    c->server.Routes().Get(R"(/(slow|pic)/(\d+))", [c, &allInFlight, &allMost](const httplib::Request& req,
                                                                               httplib::Response& res) {
      const auto raise = [](std::atomic<int>& now, std::atomic<int>& most) {
        const int n = ++now;
        for (int m = most; n > m && !most.compare_exchange_weak(m, n);) {
        }
      };
      raise(c->inFlight, c->most);
      raise(allInFlight, allMost);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      const std::string n = req.matches[2];
      if (req.matches[1] == "pic") {
        res.set_content("\xFF\xD8\xFF", "image/jpeg");
      } else {
        res.set_content("<rss><channel><item><title>T" + n + "</title><link>http://x/" + n +
                            "</link><enclosure url=\"" + c->server.Url("/pic/" + n) +
                            "\"/></item></channel></rss>",
                        "application/rss+xml");
      }
      --allInFlight;
      --c->inFlight;
    });
    c->server.Start();
    servers.push_back(std::move(counted));
  }
  for (int n = 0; n < 12; ++n) {
    fw::TFeed feed;
    feed.url = servers[static_cast<size_t>(n % 3)]->server.Url("/slow/" + std::to_string(n));
    feed.showAllArticles = true;
    state.config.feeds.push_back(feed);
  }
  state.config.settings.maxParallelDownloads = 5;
  state.config.settings.showImages = true;
  fw::TMainThread thread(state);
  thread.ScanAllFeeds();
  EXPECT_EQ(state.articleList.articles.size(), 12u);
  for (const fw::TItem& a : state.articleList.articles) EXPECT_GT(a.imageNumber, 0) << a.title;
  EXPECT_GE(allMost, 3);
  EXPECT_LE(allMost, 5);
  for (const auto& c : servers) EXPECT_LE(c->most, 2);
  // Each feed's lines come together, in the order of the list.
  std::vector<std::string> order;
  for (const std::string& line : Logs()) {
    if (line.rfind("Scanning feed ", 0) == 0 || line.rfind("Finished scanning feed ", 0) == 0)
      order.push_back(line);
  }
  ASSERT_EQ(order.size(), 24u);
  for (size_t n = 0; n < 12; ++n) {
    EXPECT_EQ(order[2 * n], "Scanning feed " + state.config.feeds[n].url);
    EXPECT_EQ(order[2 * n + 1], "Finished scanning feed " + state.config.feeds[n].url);
  }
  // Nothing fetched ahead is left in temp/ but the document of the last feed and the pictures.
  for (const std::string& name : fw::ListPlainFiles(state.folders.tempDir))
    EXPECT_TRUE(name == "temp.xml" || name.rfind("image_", 0) == 0) << name;
}

// A server that asks for a pause gets it, and a feed that keeps failing is tried less and less often,
// until a download succeeds.
TEST_F(ScanCycle, AServerThatAsksToWaitAndAFeedThatKeepsFailingAreLeftAlone) {
  fwtest::TTestServer busy;
  std::atomic<int> requests{0};
  std::atomic<int> status{429};
  busy.Routes().Get("/busy.xml", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    if (status != 200) {
      res.status = status;
      if (status == 429) res.set_header("Retry-After", "3600");
      return;
    }
    res.set_content(kRss, "application/rss+xml");
  });
  busy.Start();
  fw::TFeed feed;
  feed.url = busy.Url("/busy.xml");
  feed.showAllArticles = true;
  state.config.feeds.push_back(feed);
  fw::TMainThread thread(state);
  const auto has = [&](const std::string& prefix) {
    const auto logs = Logs();
    return std::any_of(logs.begin(), logs.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };

  thread.ScanAllFeeds();
  EXPECT_TRUE(has(feed.url + " asks to wait 3600 s; next try after "));
  EXPECT_GT(state.config.feeds[0].retryAfter, fw::MsTimeNow() + 3500 * 1000);
  thread.ScanAllFeeds();
  EXPECT_EQ(requests, 1);

  // Failures without a Retry-After: the first is tried again at once, the second waits a minute.
  state.config.feeds[0].retryAfter = 0;
  state.config.feeds[0].failedDownloads = 0;
  status = 500;
  thread.ScanAllFeeds();
  thread.ScanAllFeeds();
  EXPECT_EQ(requests, 3);
  EXPECT_EQ(state.config.feeds[0].failedDownloads, 2);
  const fw::TMsTime wait = state.config.feeds[0].retryAfter - fw::MsTimeNow();
  EXPECT_GT(wait, 50000);
  EXPECT_LE(wait, 60000);
  thread.ScanAllFeeds();
  EXPECT_EQ(requests, 3);

  status = 200;
  state.config.feeds[0].retryAfter = 0;
  thread.ScanAllFeeds();
  EXPECT_EQ(requests, 4);
  EXPECT_EQ(state.config.feeds[0].failedDownloads, 0);
  EXPECT_EQ(state.config.feeds[0].retryAfter, 0);
  EXPECT_EQ(state.articleList.articles.size(), 2u);
}
