// The reading list across a restart: what comes back, what is pruned by age, what a damaged file costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "core/article_files.h"
#include "core/article_list.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "core/reading_list.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"

namespace {

// One run of the program over a home folder: its state starts empty, as after a start.
struct TRun {
  explicit TRun(const std::string& home, int32_t keepUnreadDays = 14) : state(frontend) {
    state.folders = fw::PrepareHomeFolder(home, "");
    state.config.settings.keepUnreadDays = keepUnreadDays;
  }
  // The start-up's loads.
  void Start() {
    fw::LoadKeptArticles(state);
    fw::LoadReadingList(state);
  }
  fw::TItem& Add(const std::string& id, int relevance, double daysOld = 1) {
    fw::TItem a;
    a.id = id;
    a.title = "Title " + id;
    a.link = "http://news.example/" + id;
    a.description = "Text of " + id;
    a.relevance = relevance;
    a.timestamp = fw::DateTimeNow() - daysOld;
    state.articleList.articles.push_back(a);
    return state.articleList.articles.back();
  }
  const fw::TItem* Find(const std::string& id) const {
    const int32_t pos = fw::FindArticleById(state.articleList.articles, id);
    return pos < 0 ? nullptr : &state.articleList.articles[static_cast<size_t>(pos)];
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const fw::TItem& a : state.articleList.articles) ids.push_back(a.id);
    return ids;
  }

  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
};

class ReadingList : public testing::Test {
 protected:
  std::string ListFile() const { return dir.File("data/readinglist.dat"); }
  fwtest::TTempDir dir;
};

}  // namespace

TEST_F(ReadingList, ArticlesComeBackWithTheirReadStateRatingAndFeed) {
  {
    TRun run(dir.Path());
    fw::TItem& kept = run.Add("1000", 90);
    kept.kept = kept.read = true;
    fw::TItem& read = run.Add("2000", 55);
    read.read = true;
    read.rating = read.previousRating = 6;  // learned
    read.reason = "Keyword: mars,rover";
    read.description = "Two\r\nlines";
    read.guid = "tag:news.example,2026:2000";
    read.feedUrl = "http://news.example/rss";
    read.imageUrl = "http://news.example/2000.jpg";
    read.imageNumber = 4;
    read.imageWidth = 120;
    read.imageHeight = 80;
    dir.Write("temp/image_4.jpg", "picture");
    fw::TItem& rerated = run.Add("3000", 20);
    rerated.feedUrl = "http://other.example/atom";
    rerated.previousRating = 2;  // what the learned data holds
    rerated.rating = -3;         // not learned yet
    rerated.ratingChanged = true;
    run.Add("4000", 10).opened = true;
    fw::SaveArticles(run.state);
    fw::SaveReadingList(run.state);
  }
  TRun next(dir.Path());
  next.Start();
  ASSERT_EQ(next.Ids(), (std::vector<std::string>{"1000", "2000", "3000", "4000"}));
  EXPECT_TRUE(next.Find("1000")->kept);

  const fw::TItem& read = *next.Find("2000");
  EXPECT_EQ(read.title, "Title 2000");
  EXPECT_EQ(read.link, "http://news.example/2000");
  EXPECT_EQ(read.description, "Two\r\nlines");
  EXPECT_EQ(read.reason, "Keyword: mars,rover");
  EXPECT_EQ(read.relevance, 55);
  EXPECT_EQ(read.guid, "tag:news.example,2026:2000");
  EXPECT_EQ(read.feedUrl, "http://news.example/rss");
  EXPECT_EQ(read.imageUrl, "http://news.example/2000.jpg");
  EXPECT_EQ(read.imageNumber, 4);
  EXPECT_EQ(read.imageWidth, 120);
  EXPECT_EQ(read.imageHeight, 80);
  EXPECT_TRUE(read.read);
  EXPECT_FALSE(read.kept || read.saved);
  EXPECT_EQ(read.rating, 6);
  EXPECT_EQ(read.previousRating, 6);
  EXPECT_FALSE(read.ratingChanged);
  EXPECT_NEAR(read.timestamp, fw::DateTimeNow() - 1, 2.0 / 86400);

  // A re-rating the learned data does not hold yet is still to be learned, from the rating it does hold.
  const fw::TItem& rerated = *next.Find("3000");
  EXPECT_FALSE(rerated.read);
  EXPECT_EQ(rerated.feedUrl, "http://other.example/atom");
  EXPECT_EQ(rerated.guid, "");
  EXPECT_EQ(rerated.rating, -3);
  EXPECT_EQ(rerated.previousRating, 2);
  EXPECT_TRUE(rerated.ratingChanged);
  EXPECT_FALSE(next.Find("4000")->opened);  // this run's
  EXPECT_EQ(next.frontend.Events().back(), "grid");
}

// Which articles a save lists and a later start loads: by age (days past the timestamp) against
// keepUnreadDays at each, and by read state at a close that forgot the unread articles' links.
TEST_F(ReadingList, ArticlesAreListedForKeepUnreadDaysFromTheirTimestamp) {
  const struct {
    const char* what;
    int32_t savedWith, loadedWith;
    double daysOld;
    bool read;
    fw::TUnreadArticles unread;
    bool listed;
  } cases[] = {
      {"within the days", 14, 14, 13.9, false, fw::TUnreadArticles::Listed, true},
      {"past the days at the save", 14, 14, 14.1, true, fw::TUnreadArticles::Listed, false},
      {"past fewer days at the load", 30, 7, 10, true, fw::TUnreadArticles::Listed, false},
      {"0 days: nothing survives a restart", 0, 14, 0, true, fw::TUnreadArticles::Listed, false},
      {"unread, left out", 14, 14, 0, false, fw::TUnreadArticles::LeftOut, false},
      {"read, when unread are left out", 14, 14, 0, true, fw::TUnreadArticles::LeftOut, true},
  };
  for (const auto& c : cases) {
    fwtest::TTempDir home;
    {
      TRun run(home.Path(), c.savedWith);
      run.Add("1", 50).read = true;  // always within the days
      run.Add("2", 40, c.daysOld).read = c.read;
      fw::SaveReadingList(run.state, c.unread);
    }
    TRun next(home.Path(), c.loadedWith);
    next.Start();
    const std::vector<std::string> expected = c.savedWith == 0 ? std::vector<std::string>{}
                                              : c.listed       ? std::vector<std::string>{"1", "2"}
                                                               : std::vector<std::string>{"1"};
    EXPECT_EQ(next.Ids(), expected) << c.what;
  }
}

TEST_F(ReadingList, ZeroDaysDeletesAListLeftFromBeforeAndAnEmptyListMakesNoFile) {
  TRun run(dir.Path());
  fw::SaveReadingList(run.state);
  EXPECT_FALSE(fw::FileExists(ListFile()));
  run.Add("1", 50);
  fw::SaveReadingList(run.state);
  EXPECT_TRUE(fw::FileExists(ListFile()));
  run.state.config.settings.keepUnreadDays = 0;
  fw::SaveReadingList(run.state);
  EXPECT_FALSE(fw::FileExists(ListFile()));
}

// A listed picture comes back with its number only while its file is in temp/ and no other article has that
// number; then it is fetched again. New pictures are numbered past every picture file there.
TEST_F(ReadingList, APictureComesBackOnlyWithItsFileAndNewNumbersPassThem) {
  const struct {
    const char* id;
    int32_t number;
    const char* file;  // in temp/; none when empty
    int32_t loaded;
  } cases[] = {
      {"1", 3, "image_3.jpg", 3},
      {"2", 5, "", 0},              // deleted since the list was written
      {"3", 8, "image_8.png", 8},   // the server's type named it, not the address
      {"4", 3, "", 0},              // a number another article has
      {"5", 0, "image_12.gif", 0},  // a picture of no listed article
  };
  {
    TRun run(dir.Path());
    for (const auto& c : cases) {
      fw::TItem& a = run.Add(c.id, 50);
      a.imageUrl = "http://news.example/" + std::string(c.id) + ".jpg";
      a.imageNumber = c.number;
      if (*c.file != '\0') dir.Write("temp/" + std::string(c.file), "picture");
    }
    fw::SaveReadingList(run.state);
  }
  TRun next(dir.Path());
  next.state.articleList.nextImageNumber = 1;  // as the main window sets it before the start-up's loads
  next.Start();
  for (const auto& c : cases) {
    ASSERT_NE(next.Find(c.id), nullptr) << c.id;
    EXPECT_EQ(next.Find(c.id)->imageNumber, c.loaded) << c.id;
  }
  EXPECT_EQ(next.state.articleList.nextImageNumber, 13);
}

// Kept after the list was last written, then the program ended without its close: the article has its own
// file and is still in the list. It comes back once, kept.
TEST_F(ReadingList, AKeptArticleIsNotDoubled) {
  {
    TRun run(dir.Path());
    run.Add("1", 50).read = true;
    fw::SaveReadingList(run.state);
    run.state.articleList.articles[0].kept = true;
    fw::SaveArticles(run.state);
  }
  TRun next(dir.Path());
  next.Start();
  ASSERT_EQ(next.Ids(), std::vector<std::string>{"1"});
  EXPECT_TRUE(next.state.articleList.articles[0].kept);
}

// The ids of an earlier run ran ahead of the clock by its counter; a new one must not meet them. A listed
// id that cannot name a file is replaced.
TEST_F(ReadingList, NewIdsNeverMeetLoadedOnes) {
  const fw::TMsTime now = fw::DateTimeToMsTime(fw::EncodeDateTime(2026, 3, 1, 12, 0, 0));
  fw::SetClockForTesting([now] { return now; });
  {
    TRun run(dir.Path());
    run.Add(std::to_string(now + 1), 50);
    run.Add(std::to_string(now + 7000), 40);
    run.Add("../../escape", 30);
    fw::SaveReadingList(run.state);
  }
  TRun next(dir.Path());
  next.Start();
  const std::string fresh = fw::NewArticleId(next.state.articleList.idCounter);
  fw::SetClockForTesting(nullptr);
  const std::vector<std::string> ids = next.Ids();
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], std::to_string(now + 1));
  EXPECT_EQ(ids[1], std::to_string(now + 7000));
  EXPECT_GT(std::stoll(ids[2]), now + 7000);
  EXPECT_GT(std::stoll(fresh), std::stoll(ids[2]));
}

// Damage never stops the start: the file is set aside with a line in the log, and every article read before
// the damage, or besides a damaged one, stays.
TEST_F(ReadingList, ADamagedListIsSetAsideKeepingWhatReads) {
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    std::vector<std::string> loaded;
  } cases[] = {
      {"not a reading list", [](std::string& t) { t[0] = 'X'; }, {}},
      {"cut short in the last article", [](std::string& t) { t.resize(t.size() - 10); }, {"1", "2"}},
      {"garbage after the last article", [](std::string& t) { t += "garbage"; }, {"1", "2", "3"}},
      {"one article's relevance unreadable",
       [](std::string& t) { t.replace(t.find("\r\n40\r\n"), 6, "\r\nxx\r\n"); },
       {"1", "3"}},
      {"unreadable", nullptr, {}},
  };
  for (const auto& c : cases) {
    fwtest::TTempDir home;
    {
      TRun run(home.Path());
      run.Add("1", 50);
      run.Add("2", 40);
      run.Add("3", 30);
      fw::SaveReadingList(run.state);
    }
    const std::string file = home.File("data/readinglist.dat");
    if (c.damage) {
      std::string text = fwtest::TTempDir::ReadFile(file);
      c.damage(text);
      home.Write("data/readinglist.dat", text);
    } else {
      std::filesystem::remove(file);
      std::filesystem::create_directory(file);  // a file that exists and cannot be read
    }
    TRun next(home.Path());
    next.Start();
    EXPECT_EQ(next.Ids(), c.loaded) << c.what;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
    EXPECT_TRUE(std::filesystem::exists(file + ".damaged")) << c.what;
    const std::vector<std::string> log = next.frontend.LogTexts();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& t) {
      return t.rfind("The reading list ", 0) == 0;
    })) << c.what;
    // The next save writes a sound list again.
    fw::SaveReadingList(next.state);
    TRun after(home.Path());
    after.Start();
    EXPECT_EQ(after.Ids(), c.loaded) << c.what;
  }
}

namespace {

// One article of a reading list as the file holds it: its heading, then its text with the given rating and
// timestamp lines.
std::string ListEntry(const std::string& id, const std::string& rating, const std::string& learned,
                      const std::string& timestamp) {
  const std::string text = "http://news.example/" + id + "\r\nTitle " + id + "\r\nr\r\nd\r\n\r\n40\r\n" +
                           rating + "\r\n" + timestamp + "\r\n";
  return "1 0 " + learned + " 0 0 0 " + std::to_string(text.size()) + " " + id + "\r\n" + text;
}

}  // namespace

// Ratings and timestamps of a list edited by hand, or written before a change of the clock's offset: a rating
// outside -10..+10 costs its article alone; a timestamp that cannot say when the article came is taken as
// now, so the article is listed for keepUnreadDays from this start and then goes like any other.
TEST_F(ReadingList, ARatingOutOfRangeRefusesItsArticleAndAnUnusableTimestampCountsAsNow) {
  const fw::TMsTime start = fw::MsTimeNow();
  std::atomic<fw::TMsTime> now{start};
  fw::SetClockForTesting([&now] { return now.load(); });
  struct TRealClock {
    ~TRealClock() { fw::SetClockForTesting({}); }
  } realClock;
  const fw::TDateTimeParts p = fw::DecodeDateTime(fw::MsTimeToDateTime(start));
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                p.minute, p.second);
  const struct {
    const char* what;
    std::string rating, learned, timestamp;
    bool loaded;
  } cases[] = {
      {"sound", "5", "3", stamp, true},
      {"rating 2^31-1", "2147483647", "0", stamp, false},
      {"rating -2^31", "-2147483648", "0", stamp, false},
      {"rating 11", "11", "0", stamp, false},
      {"rating learned -2^31", "0", "-2147483648", stamp, false},
      {"rating learned -11", "0", "-11", stamp, false},
      {"empty timestamp", "-10", "10", "", true},
      {"unreadable timestamp", "0", "0", "yesterday-ish", true},
      {"timestamp in the year 9999", "0", "0", "9999-12-31 23:59:59", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fwtest::TTempDir home;
    now = start;
    home.Write("data/readinglist.dat",
               std::string(fw::kReadingListHeader) + "\r\n" + ListEntry("1", "1", "1", stamp) +
                   ListEntry("2", c.rating, c.learned, c.timestamp) + ListEntry("3", "2", "2", stamp));
    {
      TRun run(home.Path(), 14);
      run.Start();
      EXPECT_EQ(run.Ids().size(), c.loaded ? 3u : 2u);
      const fw::TItem* a = run.Find("2");
      ASSERT_EQ(a != nullptr, c.loaded);
      if (a != nullptr) {
        EXPECT_LE(a->timestamp, fw::MsTimeToDateTime(start));
        EXPECT_GE(a->rating, -10);
        EXPECT_LE(a->rating, 10);
      }
      ASSERT_NE(run.Find("3"), nullptr);  // the rest of the file still loads
      fw::SaveReadingList(run.state);
    }
    // Thirteen days on it is still listed; fifteen days on it has gone like the others.
    for (const auto& [days, listed] : {std::pair{13, c.loaded}, std::pair{15, false}}) {
      now = start + days * fw::kMsPerDay;
      TRun later(home.Path(), 14);
      later.Start();
      EXPECT_EQ(later.Find("2") != nullptr, listed) << days << " days on";
    }
  }
}

TEST_F(ReadingList, AnArticleWrittenWithABrokenCharacterComesBackAloneAsUtf8) {
  {
    TRun run(dir.Path());
    // An earlier version cut a description inside a character; the list holds those bytes as they were.
    run.Add("1000", 50).description = "Caf\xC3\xA9 \xE2\x82";
    run.Add("2000", 40).title = "Caf\xC3\xA9 \xE2\x82\xAC";
    fw::SaveReadingList(run.state);
  }
  TRun next(dir.Path());
  next.Start();
  ASSERT_NE(next.Find("1000"), nullptr);
  ASSERT_NE(next.Find("2000"), nullptr);
  // Only the broken text is read as the older code page; the other article keeps its characters.
  EXPECT_EQ(next.Find("1000")->description, "Caf\xC3\x83\xC2\xA9 \xC3\xA2\xE2\x80\x9A");
  EXPECT_EQ(next.Find("2000")->title, "Caf\xC3\xA9 \xE2\x82\xAC");
}

// A feed that sends new articles every cycle: past the bound the oldest read articles go first, then the
// oldest unread ones; kept articles and ratings not yet learned stay, and the list keeps its order.
TEST_F(ReadingList, ArticlesNotKeptAreBoundedTheOldestReadOnesGoingFirst) {
  TRun run(dir.Path());
  const size_t bound = fw::kMaxListedArticles;
  // In relevance order as the list is; the ages say which go.
  run.Add("kept-oldest", 99, 900).kept = true;
  run.Add("pending-oldest", 98, 800).ratingChanged = true;
  const fw::TDateTime halfADayAgo = fw::DateTimeNow() - 0.5;
  for (size_t i = 0; i < bound - 3; ++i) run.Add("fresh" + std::to_string(i), 50).timestamp = halfADayAgo;
  run.Add("unread-old", 40, 300);
  run.Add("unread-older", 40, 301);
  fw::TItem& readNewer = run.Add("read-newer", 30, 0.1);
  readNewer.read = true;
  fw::TItem& readOld = run.Add("read-old", 20, 200);
  readOld.read = true;
  // bound + 2 articles are not kept: at the bound nothing goes, one added may already be counted.
  EXPECT_EQ(fw::BoundListedArticles(run.state, bound - 1), 0u);
  EXPECT_EQ(run.state.articleList.articles.size(), bound + 3);
  EXPECT_EQ(fw::BoundListedArticles(run.state, 5), 2u);
  auto ids = run.Ids();
  EXPECT_EQ(ids.size(), bound + 1);
  for (const char* gone : {"read-old", "read-newer"}) {
    EXPECT_EQ(run.Find(gone), nullptr) << gone;
  }
  EXPECT_EQ(ids.front(), "kept-oldest");
  EXPECT_EQ(ids[1], "pending-oldest");
  EXPECT_EQ(ids.back(), "unread-older");
  // With no read article left, the oldest unread go, the same age giving way from the list's end.
  run.Add("late1", 10, 0);
  run.Add("late2", 10, 0);
  run.Add("late3", 10, 0);
  EXPECT_EQ(fw::BoundListedArticles(run.state, 3), 3u);
  EXPECT_EQ(run.Find("unread-older"), nullptr);
  EXPECT_EQ(run.Find("unread-old"), nullptr);
  EXPECT_EQ(run.Find("fresh" + std::to_string(bound - 4)), nullptr);
  EXPECT_NE(run.Find("fresh" + std::to_string(bound - 5)), nullptr);
  EXPECT_NE(run.Find("late3"), nullptr);
  EXPECT_NE(run.Find("kept-oldest"), nullptr);
  EXPECT_NE(run.Find("pending-oldest"), nullptr);
  EXPECT_TRUE(
      std::is_sorted(run.state.articleList.articles.begin(), run.state.articleList.articles.end(),
                     [](const fw::TItem& a, const fw::TItem& b) { return a.relevance > b.relevance; }));
  // Said once in a run with the figure; later drops only in the verbose log.
  const auto logs = run.frontend.LogTexts();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find(std::to_string(bound)), std::string::npos) << logs[0];
}

// A list written before the bound (or under a larger one) comes back within it.
TEST_F(ReadingList, ALongerListComesBackWithinTheBound) {
  const size_t bound = fw::kMaxListedArticles;
  {
    TRun run(dir.Path());
    for (size_t i = 0; i < bound + 10; ++i)
      run.Add(std::to_string(1000 + i), 50, 1 + static_cast<double>(i) / 1000);
    fw::SaveReadingList(run.state);
  }
  TRun run(dir.Path());
  run.Start();
  EXPECT_EQ(run.state.articleList.articles.size(), bound);
  // The oldest were the last added.
  EXPECT_NE(run.Find("1000"), nullptr);
  EXPECT_EQ(run.Find(std::to_string(1000 + bound)), nullptr);
}
