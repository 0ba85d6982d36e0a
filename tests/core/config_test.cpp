/*
 * Tests loading and saving the configuration and preparing the home folder. ConfigFixture makes a
 * home folder inside a temporary directory and writes a small common-word list. Its Load writes a
 * configuration text, reads it into an INI profile and applies it to the shared state, and
 * SavedProfile reads back what a save wrote. The tests cover how values parse and are bounded, the
 * CRLF-joined lists, what each of the two saves writes, keeping the file's unknown content, older
 * file forms, where the home folder is, and which leftover temporaries start-up removes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "core/config.h"
#include "core/data_files.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "core/text.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"

namespace {

// A home folder with the given configuration text and a small common-word list.
class ConfigFixture : public testing::Test {
 protected:
  // state is tied to the recording frontend, so messages and questions raised while loading are
  // captured. PrepareHomeFolder gets an empty installed-data path, and the two-word common list is
  // written into the data folder it created.
  ConfigFixture() : state(frontend) {
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    dir.Write("data/commonwords.dat", "THE\r\nAND\r\n");
  }
  // Each call replaces the whole file before reading it, so one test can load several
  // configurations in turn.
  void Load(const std::string& conf) {
    dir.Write("feedwarden.conf", conf);
    fw::TIniProfile profile;
    profile.Load(state.folders.configFile);
    fw::LoadConfiguration(state, profile, view);
  }
  // The raw text of the configuration file, for checks that look at lines rather than values.
  std::string Conf() const { return dir.Read("feedwarden.conf"); }
  // Reads the file afresh, so it shows what the last save wrote rather than what was loaded.
  fw::TIniProfile SavedProfile() const {
    fw::TIniProfile p;
    p.Load(state.folders.configFile);
    return p;
  }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TConfigView view;
  // Declared after frontend, which its constructor is given, so frontend is built before it and
  // outlives it.
  fw::TAppState state;
};

}  // namespace

TEST(ConfigList, EveryEntryIsFollowedByCrlfAndReadsBack) {
  // Each entry is followed by the literal four letters CRLF, not a line break. Decoding splits at
  // each separator: an empty text gives no entries, and two separators in a row give an empty
  // entry.
  EXPECT_EQ(fw::EncodeConfigList({"apple", "pear"}), "appleCRLFpearCRLF");
  EXPECT_EQ(fw::EncodeConfigList({}), "");
  EXPECT_EQ(fw::DecodeConfigList("appleCRLFpearCRLF"), (std::vector<std::string>{"apple", "pear"}));
  EXPECT_EQ(fw::DecodeConfigList("appleCRLFCRLFpear"), (std::vector<std::string>{"apple", "", "pear"}));
  EXPECT_EQ(fw::DecodeConfigList(""), std::vector<std::string>{});
  // A keyword holding the letters "crlf" in any case is split there when read back.
  EXPECT_EQ(fw::DecodeConfigList(fw::EncodeConfigList({"acrlfb"})), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ConfigFixture, FlagTextsAreTrueOnlyForExactlyTrueAndSaveWritesTheCanonicalText) {
  Load("[main]\nshowImages=True\ncontinuousScan=true\nresetUnreadArticlesOnExit=1\nverboseOutput=true\n");
  // Only the exact lower-case "true" sets a flag; "True" and "1" both read as false. The save
  // writes the flags back as "true" or "false", clears firstTime and stores the program's version.
  EXPECT_FALSE(state.config.settings.showImages);
  EXPECT_TRUE(state.config.settings.continuousScan);
  EXPECT_FALSE(state.config.settings.resetUnreadArticlesOnExit);
  EXPECT_TRUE(state.config.settings.verboseOutput);
  EXPECT_TRUE(state.config.settings.backupDataFiles);  // missing key: its default
  fw::SaveConfiguration(state, view);
  const fw::TIniProfile saved = SavedProfile();
  EXPECT_EQ(saved.ReadString("main", "showImages", ""), "false");
  EXPECT_EQ(saved.ReadString("main", "resetUnreadArticlesOnExit", ""), "false");
  EXPECT_EQ(saved.ReadString("main", "firstTime", ""), "false");
  EXPECT_EQ(saved.ReadString("main", "appVersion", ""), "2.10");
}

TEST_F(ConfigFixture, FeedsLoadWithTheirFormsAndSaveAsOneOrZero) {
  Load(
      "[main]\nappVersion=2.10\nkeywordSetCount=1\nkeywordSet.0.name=Films\n"
      "keywordSet.0.keywords=film,!cartoonCRLFiran,nuclearCRLF\n"
      "[rss]\nfeedCount=3\nfeed.0.url=http://a\nfeed.0.active=yes\nfeed.0.keywordSets=FilmsCRLF\n"
      "feed.0.refreshInterval=0x3C\nfeed.0.lastRefresh=1796650000123\n"
      "feed.1.url=http://b\nfeed.1.active=0\nfeed.1.showAllArticles=7\nfeed.1.refreshInterval=soon\n"
      "feed.1.lastRefresh=1796650000123.6\nfeed.2.url=http://c\n");
  // "yes" is not a number, so active keeps its default. "0x3C" reads as 60. "soon" leaves the
  // interval at its default of 300. The non-zero 7 counts as true. A fractional lastRefresh
  // rounds, so .6 ends in 124, and a missing one is 0.
  ASSERT_EQ(state.config.feeds.size(), 3u);
  const fw::TFeed& a = state.config.feeds[0];
  EXPECT_TRUE(a.active);  // not a number: the default, which is true
  EXPECT_FALSE(a.showAllArticles);
  EXPECT_EQ(a.keywordSets, std::vector<std::string>{"Films"});
  EXPECT_EQ(a.refreshInterval, 60);
  EXPECT_EQ(a.lastRefresh, 1796650000123);
  const fw::TFeed& b = state.config.feeds[1];
  EXPECT_FALSE(b.active);
  EXPECT_TRUE(b.showAllArticles);
  EXPECT_EQ(b.refreshInterval, 300);
  EXPECT_EQ(b.lastRefresh, 1796650000124);
  EXPECT_EQ(state.config.feeds[2].lastRefresh, 0);
  ASSERT_EQ(state.config.keywordSets.size(), 1u);
  EXPECT_EQ(state.config.keywordSets[0].keywords,
            (std::vector<std::string>{"film,!cartoon", "iran,nuclear"}));

  // Feed flags are saved as 1 or 0, unlike the "true"/"false" of the main section, and both lists
  // are written back with the CRLF separator.
  fw::SaveConfiguration(state, view);
  const fw::TIniProfile saved = SavedProfile();
  EXPECT_EQ(saved.ReadString("rss", "feed.0.active", ""), "1");
  EXPECT_EQ(saved.ReadString("rss", "feed.1.active", ""), "0");
  EXPECT_EQ(saved.ReadString("rss", "feed.1.showAllArticles", ""), "1");
  EXPECT_EQ(saved.ReadString("rss", "feed.0.refreshInterval", ""), "60");
  EXPECT_EQ(saved.ReadString("rss", "feed.0.lastRefresh", ""), "1796650000123");
  EXPECT_EQ(saved.ReadString("rss", "feed.0.keywordSets", ""), "FilmsCRLF");
  EXPECT_EQ(saved.ReadString("main", "keywordSet.0.keywords", ""), "film,!cartoonCRLFiran,nuclearCRLF");
}

TEST_F(ConfigFixture, OldFilesGiveEachFeedItsOwnKeywordSet) {
  // For a file of version 1.3, each feed's keywordSets is replaced by keywordset_ and the feed's
  // index, whatever the feed named. Saving then writes the current version.
  Load("[main]\nappVersion=1.3\n[rss]\nfeedCount=2\nfeed.0.url=a\nfeed.0.keywordSets=XCRLF\nfeed.1.url=b\n");
  EXPECT_EQ(state.config.feeds[0].keywordSets, std::vector<std::string>{"keywordset_0"});
  EXPECT_EQ(state.config.feeds[1].keywordSets, std::vector<std::string>{"keywordset_1"});
  fw::SaveConfiguration(state, view);
  const fw::TIniProfile saved = SavedProfile();
  EXPECT_EQ(saved.ReadString("main", "appVersion", ""), "2.10");
  EXPECT_EQ(saved.ReadString("rss", "feed.1.keywordSets", ""), "keywordset_1CRLF");
}

TEST_F(ConfigFixture, SaveKeepsCommentsUnknownKeysAndKeysBeyondTheCounts) {
  Load(
      "; hand-written note\n[main]\nmyOwnSetting=42\n[rss]\nfeedCount=5\n"
      "feed.0.url=a\nfeed.1.url=b\nfeed.2.url=c\nfeed.3.url=d\nfeed.4.url=e\n");
  ASSERT_EQ(state.config.feeds.size(), 5u);
  // Dropping feeds 3 and 4 leaves their keys in the file, but feedCount becomes 3, so the reload
  // below sees three feeds. The comment line and the unknown key stay where they were.
  state.config.feeds.resize(3);
  fw::SaveConfiguration(state, view);
  const std::string text = Conf();
  EXPECT_NE(text.find("; hand-written note\n"), std::string::npos);
  EXPECT_NE(text.find("myOwnSetting=42\n"), std::string::npos);
  EXPECT_NE(text.find("feed.4.url=e\n"), std::string::npos);
  EXPECT_NE(text.find("feedCount=3\n"), std::string::npos);
  fw::TIniProfile profile;
  profile.Load(state.folders.configFile);
  fw::LoadConfiguration(state, profile, view);
  EXPECT_EQ(state.config.feeds.size(), 3u);
}

TEST_F(ConfigFixture, SaveUpdatedConfigurationWritesOnlyTheTimesChangedInThisRun) {
  Load(
      "[main]\nfirstTime=true\n[rss]\nfeedCount=3\nfeed.0.url=a\nfeed.0.lastRefresh=100\n"
      "feed.1.url=b\nfeed.1.lastRefresh=200\nfeed.2.url=c\nfeed.2.lastRefresh=300\n");
  // startTime decides what this save writes. The reset 0 and the 5000 later than startTime are
  // written. The 999 set before the start of 1000 leaves the file's 200. The changed refresh
  // interval is not among the keys this save writes.
  state.startTime = 1000;
  state.config.feeds[0].lastRefresh = 0;       // reset during this run
  state.config.feeds[1].lastRefresh = 999;     // changed, but before the run began: not this run's
  state.config.feeds[2].lastRefresh = 5000;    // scanned in this run
  state.config.feeds[2].refreshInterval = 42;  // not written by this save
  // Dropping the load's events leaves the first and last log lines to the save alone.
  frontend.ClearEvents();
  fw::SaveUpdatedConfiguration(state, view);
  const fw::TIniProfile saved = SavedProfile();
  EXPECT_EQ(saved.ReadString("rss", "feed.0.lastRefresh", ""), "0");
  EXPECT_EQ(saved.ReadString("rss", "feed.1.lastRefresh", ""), "200");
  EXPECT_EQ(saved.ReadString("rss", "feed.2.lastRefresh", ""), "5000");
  EXPECT_FALSE(saved.HasKey("rss", "feed.2.refreshInterval"));
  EXPECT_EQ(saved.ReadString("main", "firstTime", ""), "false");
  const auto logs = frontend.LogTexts();
  EXPECT_EQ(logs.front(), "Saving updated config...");
  EXPECT_EQ(logs.back(), "Finished saving updated config...");
}

TEST_F(ConfigFixture, ScanTimesGoToTheFilesFeedOfTheSameAddressWhenTheListChangedUnsaved) {
  // The file holds c, a, b and memory holds a, b, c, d. Each time goes to the file entry with the
  // same address: c's 2000 to feed.0, a's 2001 to feed.1, b's 2002 to feed.2. d is not in the
  // file, so it adds no entry and feedCount stays 3.
  Load("[rss]\nfeedCount=3\nfeed.0.url=c\nfeed.1.url=a\nfeed.2.url=b\n");
  state.startTime = 1000;
  // Re-sorted and one feed added, without a save.
  fw::TFeed added;
  added.url = "d";
  state.config.feeds = {state.config.feeds[1], state.config.feeds[2], state.config.feeds[0], added};
  state.config.feeds[0].lastRefresh = 2001;  // a
  state.config.feeds[1].lastRefresh = 2002;  // b
  state.config.feeds[2].lastRefresh = 2000;  // c
  state.config.feeds[3].lastRefresh = 2003;  // d, not in the file
  fw::SaveUpdatedConfiguration(state, view);
  const fw::TIniProfile saved = SavedProfile();
  EXPECT_EQ(saved.ReadString("rss", "feed.0.lastRefresh", ""), "2000");
  EXPECT_EQ(saved.ReadString("rss", "feed.1.lastRefresh", ""), "2001");
  EXPECT_EQ(saved.ReadString("rss", "feed.2.lastRefresh", ""), "2002");
  EXPECT_FALSE(saved.HasKey("rss", "feed.3.lastRefresh"));
  EXPECT_EQ(saved.ReadString("rss", "feedCount", ""), "3");
}

TEST_F(ConfigFixture, LongKeywordListsSaveAndLoadBackWhole) {
  std::vector<std::string> keywords;
  size_t encoded = 0;
  // Keywords are added until their encoded size, each keyword plus its four-letter separator,
  // passes 5000 characters. The 300 set names make the feed's list long too.
  for (int i = 0; encoded < 5000; ++i) {
    keywords.push_back("keyword" + std::to_string(i) + ",!unwanted" + std::to_string(i));
    encoded += keywords.back().size() + 4;
  }
  std::vector<std::string> setNames;
  for (int i = 0; i < 300; ++i) setNames.push_back("Keyword set " + std::to_string(i));
  Load("[main]\n[rss]\n");
  state.config.keywordSets = {{"Long", keywords}, {"After", {"short"}}};
  state.config.feeds.assign(1, fw::TFeed{});
  state.config.feeds[0].url = "http://a";
  state.config.feeds[0].keywordSets = setNames;
  fw::SaveConfiguration(state, view);
  // npos as the last argument reads the whole value, which shows that more than 5000 characters
  // were written.
  ASSERT_GE(SavedProfile().ReadString("main", "keywordSet.0.keywords", "", std::string::npos).size(), 5000u);

  // Loaded twice: the second save must not lose what the first one wrote.
  for (int round = 0; round < 2; ++round) {
    // Loaded from what the previous save wrote, so any cut made on reading would show up in the
    // next save.
    fw::LoadConfiguration(state, SavedProfile(), view);
    ASSERT_EQ(state.config.keywordSets.size(), 2u) << round;
    EXPECT_EQ(state.config.keywordSets[0].keywords, keywords) << round;
    EXPECT_EQ(state.config.keywordSets[1].keywords, std::vector<std::string>{"short"}) << round;
    ASSERT_EQ(state.config.feeds.size(), 1u) << round;
    EXPECT_EQ(state.config.feeds[0].keywordSets, setNames) << round;
    fw::SaveConfiguration(state, view);
  }
  // Read as any other value is, the list would still be cut: the bound is lifted for the lists alone.
  EXPECT_EQ(SavedProfile().ReadString("main", "keywordSet.0.keywords", "").size(), 2047u);
}

TEST_F(ConfigFixture, TheWordWeightBoundIsKeptWithin1To127AndAMissingKeyQuietlyGetsTheDistributedOne) {
  const struct {
    const char* line;
    int32_t expected;
    bool logged;
  } cases[] = {{"", 100, false},
               {"maxWordWeight=300\n", 127, true},
               {"maxWordWeight=128\n", 127, true},
               {"maxWordWeight=127\n", 127, false},
               {"maxWordWeight=1\n", 1, false},
               {"maxWordWeight=0\n", 1, true},
               {"maxWordWeight=-5\n", 1, true},
               {"maxWordWeight=50\n", 50, false}};
  // A missing key silently takes 100. A value outside 1 to 127 moves to the nearer bound, and each
  // such correction logs exactly one line that names the key.
  for (const auto& c : cases) {
    frontend.ClearEvents();
    Load(std::string("[main]\n") + c.line);
    EXPECT_EQ(state.config.settings.maxWordWeight, c.expected) << c.line;
    int corrections = 0;
    // Counts the log lines that mention the key, so a correction logged twice or not at all fails.
    for (const std::string& t : frontend.LogTexts())
      corrections += t.find("maxWordWeight") != std::string::npos;
    EXPECT_EQ(corrections, c.logged ? 1 : 0) << c.line;
  }
}

TEST_F(ConfigFixture, TheLongestWordIsHeldToWhatTheLearnedDataFilesHold) {
  const struct {
    const char* line;
    int32_t expected;
    bool logged;
  } cases[] = {{"", 12, false},
               {"maxWordLength=100\n", 100, false},
               {"maxWordLength=1000\n", fw::kLongestWordLength, false},
               {"maxWordLength=1001\n", fw::kLongestWordLength, true},
               {"maxWordLength=2000000000\n", fw::kLongestWordLength, true}};
  // The default is 12. Since 1000 comes back as kLongestWordLength without a message, the longest
  // word length is 1000. Anything above it is lowered to it with one message, 2000000000 included.
  for (const auto& c : cases) {
    frontend.ClearEvents();
    Load(std::string("[main]\n") + c.line);
    EXPECT_EQ(state.config.settings.maxWordLength, c.expected) << c.line;
    int corrections = 0;
    for (const std::string& t : frontend.LogTexts())
      corrections += t.find("maxWordLength") != std::string::npos;
    EXPECT_EQ(corrections, c.logged ? 1 : 0) << c.line;
  }
}

TEST_F(ConfigFixture, SettingsAreHeldInMillisecondsAndShownThroughTheView) {
  struct TView : fw::TConfigView {
    std::vector<std::string> calls;
    void AddFeedToList(const std::string& url) override { calls.push_back("feed " + url); }
    void SelectFirstFeed() override { calls.push_back("select"); }
    void SetShowRelevance(int p) override { calls.push_back("slider " + std::to_string(p)); }
  } v;
  dir.Write("feedwarden.conf",
            "[main]\nrepeatInterval=2\nrunAfterIdleFor=3\nsaveDataInterval=4\nshowRelevance=55\n"
            "[rss]\nfeedCount=2\nfeed.0.url=x\nfeed.1.url=y\n");
  fw::TIniProfile profile;
  profile.Load(state.folders.configFile);
  // The file gives repeatInterval and saveDataInterval in minutes and runAfterIdleFor in seconds,
  // and loading turns them into milliseconds: 2 becomes 120000, 3 becomes 3000, 4 becomes 240000.
  // The view is told the feeds in file order, then to select the first, then the threshold.
  fw::LoadConfiguration(state, profile, v);
  EXPECT_EQ(state.config.settings.repeatInterval, 120000);
  EXPECT_EQ(state.config.settings.runAfterIdleFor, 3000);
  EXPECT_EQ(state.config.settings.saveDataInterval, 240000);
  EXPECT_EQ(v.calls, (std::vector<std::string>{"feed x", "feed y", "select", "slider 55"}));
}

TEST_F(ConfigFixture, EachRelevanceModelKeepsItsThresholdAndAFileWithoutTheKeyStaysClassic) {
  struct TView : fw::TConfigView {
    std::vector<std::string> calls;
    void SetShowRelevance(int p) override { calls.push_back("slider " + std::to_string(p)); }
    void SetRelevanceModel(fw::TRelevanceModel m) override {
      calls.push_back(std::string("model ") + fw::RelevanceModelName(m));
    }
  };
  struct TCase {
    const char* main;
    fw::TRelevanceModel model;
    int classic;
    int calibrated;
    std::vector<std::string> calls;
  };
  // Each model keeps its threshold under its own key: showRelevance for classic, with default 30,
  // and calibratedShowRelevance for calibrated, with default 74. The model name is trimmed and
  // read without case, 300 is lowered to 100, and an unknown name gives classic. The view learns
  // the model before the slider, which shows the active model's threshold.
  const TCase cases[] = {
      {"showRelevance=40\n", fw::TRelevanceModel::Classic, 40, 74, {"model classic", "slider 40"}},
      {"relevanceModel=calibrated\ncalibratedShowRelevance=80\n",
       fw::TRelevanceModel::Calibrated,
       30,
       80,
       {"model calibrated", "slider 80"}},
      {"relevanceModel= Calibrated \ncalibratedShowRelevance=300\n",
       fw::TRelevanceModel::Calibrated,
       30,
       100,
       {"model calibrated", "slider 100"}},
      {"relevanceModel=bayes\n", fw::TRelevanceModel::Classic, 30, 74, {"model classic", "slider 30"}},
  };
  for (const TCase& c : cases) {
    TView v;
    dir.Write("feedwarden.conf", std::string("[main]\n") + c.main);
    fw::TIniProfile profile;
    profile.Load(state.folders.configFile);
    fw::LoadConfiguration(state, profile, v);
    EXPECT_EQ(state.config.settings.relevanceModel, c.model) << c.main;
    EXPECT_EQ(state.config.settings.showRelevance, c.classic) << c.main;
    EXPECT_EQ(state.config.settings.calibratedShowRelevance, c.calibrated) << c.main;
    EXPECT_EQ(v.calls, c.calls) << c.main;
  }
  // The model name is saved in lower case, and the calibrated threshold goes under its own key.
  state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
  state.config.settings.calibratedShowRelevance = 66;
  fw::SaveConfiguration(state, view);
  EXPECT_EQ(SavedProfile().ReadString("main", "relevanceModel", ""), "calibrated");
  EXPECT_EQ(SavedProfile().ReadString("main", "calibratedShowRelevance", ""), "66");
}

TEST_F(ConfigFixture, AnInvalidProxyIsDroppedForThisRunOnlyWhenTheUserSaysYes) {
  const std::string conf = "[main]\nproxyHost=proxy.invalid\nproxyPort=3128\nproxyPassword=pw\n";
  dir.Write("feedwarden.conf", conf);
  fw::TIniProfile profile;
  profile.Load(state.folders.configFile);
  // The probe always fails, so both loads ask the question; the scripted answers are no, then yes.
  // Only after yes are host, port and password cleared, and only in memory. The file keeps its
  // text either way, and no recorded event may contain the password.
  frontend.ScriptAnswers({false, true});
  const auto failing = [](const fw::TProxyInfo&) { return false; };
  fw::LoadConfiguration(state, profile, view, failing);
  EXPECT_EQ(state.config.settings.proxyInfo.host, "proxy.invalid");
  fw::LoadConfiguration(state, profile, view, failing);
  EXPECT_EQ(state.config.settings.proxyInfo.host, "");
  EXPECT_EQ(state.config.settings.proxyInfo.port, 0);
  EXPECT_EQ(state.config.settings.proxyInfo.password, "");
  const auto events = frontend.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(),
                       "ask: Proxy settings appear to be invalid.  Use direct connection?"),
            2);
  EXPECT_EQ(Conf(), conf);
  for (const std::string& e : events) EXPECT_EQ(e.find("pw"), std::string::npos) << e;
}

TEST(HomeFolder, ChosenFromTheEnvironmentThePortableFolderOrTheDataHome) {
  fwtest::TTempDir dir;
  // env builds a lookup in the manner of getenv from a map, answering nullptr for any name the map
  // lacks.
  const auto env = [](std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  // A home variable of the program's own wins over HOME. With only HOME, the home is under
  // .local/share; XDG_DATA_HOME takes the place of that path when set. A configuration file in the
  // given folder makes that folder the home instead.
  EXPECT_EQ(fw::ChooseHomeFolder(dir.Path(), env({{"FEEDWARDEN_HOME", "/h"}, {"HOME", "/u"}})), "/h");
  EXPECT_EQ(fw::ChooseHomeFolder(dir.Path(), env({{"HOME", "/u"}})), "/u/.local/share/feedwarden");
  EXPECT_EQ(fw::ChooseHomeFolder(dir.Path(), env({{"XDG_DATA_HOME", "/x"}, {"HOME", "/u"}})),
            "/x/feedwarden");
  dir.Write("feedwarden.conf", "");
  EXPECT_EQ(fw::ChooseHomeFolder(dir.Path(), env({{"HOME", "/u"}})), dir.Path());
}

TEST(HomeFolder, AFirstStartSeedsTheFolderAndLoadsTheExampleFeedsAndKeywordSets) {
  fwtest::TTempDir dir;
  const std::string installed = std::string(FEEDWARDEN_SOURCE_DIR) + "/data";
  // Seeded from the source tree's data folder, the home gets its four subfolders. The example
  // configuration then loads as a first start: version checks off, at least three feeds, keyword
  // lines with both negation and several words, the calibrated model, and an alert minimum of 80.
  const fw::TFolders folders = fw::PrepareHomeFolder(dir.File("home"), installed);
  for (const char* sub : {"temp", "data", "data/backup", "articles"}) {
    EXPECT_TRUE(std::filesystem::is_directory(dir.File(std::string("home/") + sub))) << sub;
  }
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.folders = folders;
  fw::TIniProfile profile;
  profile.Load(folders.configFile);
  fw::TConfigView view;
  fw::LoadConfiguration(state, profile, view);
  fw::LoadDataFiles(state);
  EXPECT_TRUE(state.config.settings.firstTime);
  EXPECT_FALSE(state.config.settings.checkForNewVersion);
  EXPECT_GE(state.config.feeds.size(), 3u);
  EXPECT_TRUE(state.config.feeds[0].showAllArticles);
  ASSERT_GE(state.config.keywordSets.size(), 1u);
  bool negated = false;
  bool multiWord = false;
  for (const fw::TKeywordSet& set : state.config.keywordSets) {
    for (const std::string& line : set.keywords) {
      negated |= line.find('!') != std::string::npos;
      multiWord |= line.find(' ') != std::string::npos;
    }
  }
  EXPECT_TRUE(negated && multiWord);
  EXPECT_TRUE(state.data.commonWords.Contains("the"));
  EXPECT_GE(state.config.settings.maxWordWeight, 1);
  EXPECT_LE(state.config.settings.maxWordWeight, 127);
  // New readers get the calibrated model and its threshold.
  EXPECT_EQ(state.config.settings.relevanceModel, fw::TRelevanceModel::Calibrated);
  EXPECT_EQ(state.config.settings.ActiveThreshold(), state.config.settings.calibratedShowRelevance);
  // and are called only for what interests them.
  EXPECT_EQ(state.config.settings.alertMinimumRelevance, 80);
}

TEST(HomeFolder, StartUpRemovesOnlyTheTemporariesInterruptedSavesLeft) {
  fwtest::TTempDir dir;
  fw::PrepareHomeFolder(dir.File("home"), "");
  const auto age = [&](const std::string& name, std::chrono::minutes minutes) {
    std::filesystem::last_write_time(dir.File("home/" + name),
                                     std::filesystem::file_time_type::clock::now() - minutes);
  };
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".feedwarden.conf.a1B2c3", true},
      {"data/.wordweightings.dat.Zz9yX0", true},
      {"data/backup/.shownfeedurls.dat.000000", true},
      {"articles/.1234567890.qwerty", true},
      // Not of the writer's pattern: five or seven random characters, another character, no leading dot.
      {"data/.wordweightings.dat.abc12", false},
      {"data/.wordweightings.dat.abc1234", false},
      {"data/.wordweightings.dat.abc-12", false},
      {"data/wordweightings.dat.abc123", false},
      {"articles/.abc123", false},
      // The home folder may hold the user's own files: only the configuration's temporaries go there.
      {".bashrc.backup", false},
      {".wordweightings.dat.abc123", false},
      // The other folders of the home are not swept.
      {"temp/.temp.xml.abc123", false},
  };
  // Every case file is written and then aged 60 minutes, well past the age at which a temporary
  // still counts as a save under way.
  for (const auto& c : cases) {
    dir.Write("home/" + c.name, "half a save");
    age(c.name, std::chrono::minutes(60));
  }
  // A folder or a link of the pattern's name is not a temporary of ours, nor is the file it points to.
  std::filesystem::create_directory(dir.File("home/data/.calibrated.dat.abc123"));
  dir.Write("home/kept.txt", "the user's");
  std::filesystem::create_symlink(dir.File("home/kept.txt"), dir.File("home/articles/.link.abc123"));
  // A save under way in another process right now keeps its temporary.
  dir.Write("home/data/.wordlinks.dat.Fresh1", "being written");

  fw::PrepareHomeFolder(dir.File("home"), "");
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(dir.File("home/" + c.name)), !c.removed) << c.name;
  }
  // Neither the folder nor the link with a matching name is removed, and the file the link points
  // to keeps its text.
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("home/data/.calibrated.dat.abc123")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("home/articles/.link.abc123")));
  EXPECT_EQ(dir.Read("home/kept.txt"), "the user's");
  EXPECT_TRUE(fw::FileExists(dir.File("home/data/.wordlinks.dat.Fresh1")));
  // Aged 11 minutes, the same temporary is removed, so the age at which it counts as left over
  // lies between just written and 11 minutes.
  age("data/.wordlinks.dat.Fresh1", std::chrono::minutes(11));
  fw::PrepareHomeFolder(dir.File("home"), "");
  EXPECT_FALSE(fw::FileExists(dir.File("home/data/.wordlinks.dat.Fresh1")));
}

TEST(HomeFolder, AMissingCommonWordListIsRestoredOrStartUpStopsNamingIt) {
  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.folders = fw::PrepareHomeFolder(dir.File("home"), "");
  fw::TIniProfile empty;
  fw::TConfigView view;
  // With no installed data folder to copy from, a missing common-word list stops loading with an
  // EError whose text holds the file's full path. FAIL is reached only if nothing throws.
  try {
    fw::LoadConfiguration(state, empty, view);
    fw::LoadDataFiles(state);
    FAIL() << "loaded without common words";
  } catch (const fw::EError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.File("home/data/commonwords.dat")), std::string::npos)
        << e.what();
  }
  // Once installedDataDir is set, the same loading copies the list into the home folder and reads
  // it.
  state.folders.installedDataDir = std::string(FEEDWARDEN_SOURCE_DIR) + "/data";
  fw::LoadConfiguration(state, empty, view);
  fw::LoadDataFiles(state);
  EXPECT_TRUE(fw::FileExists(dir.File("home/data/commonwords.dat")));
  EXPECT_TRUE(state.data.commonWords.Contains("and"));
}

TEST_F(ConfigFixture, KeepUnreadDaysIsBounded) {
  const struct {
    const char* lines;
    int32_t days;
  } cases[] = {
      {"", 14},
      {"keepUnreadDays=0\n", 0},
      {"keepUnreadDays=90\n", 90},
      {"keepUnreadDays=-5\n", 0},
      {"keepUnreadDays=99999\n", 3650},
      {"keepUnreadDays=soon\n", 14},
  };
  // Days are held to 0 to 3650. A missing key or a non-number gives 14, and 0 is kept as it is.
  for (const auto& c : cases) {
    Load(std::string("[main]\n") + c.lines);
    EXPECT_EQ(state.config.settings.keepUnreadDays, c.days) << c.lines;
  }
}

// The alert minimum is held to 0..100 and a file without it announces everything; it and each feed's
// "never alert" come back from a save.
TEST_F(ConfigFixture, TheAlertMinimumIsBoundedAndItAndEachFeedsNeverAlertSurviveASave) {
  const struct {
    const char* lines;
    int32_t minimum;
  } cases[] = {
      {"", 0},
      {"alertMinimumRelevance=80\n", 80},
      {"alertMinimumRelevance=100\n", 100},
      {"alertMinimumRelevance=-3\n", 0},
      {"alertMinimumRelevance=250\n", 100},
      {"alertMinimumRelevance=high\n", 0},
  };
  // A word such as "high" falls back to 0, as a missing key does.
  for (const auto& c : cases) {
    Load(std::string("[main]\n") + c.lines);
    EXPECT_EQ(state.config.settings.alertMinimumRelevance, c.minimum) << c.lines;
  }

  Load(
      "[main]\nalertMinimumRelevance=65\n[rss]\nfeedCount=3\nfeed.0.url=http://a\nfeed.0.neverAlert=1\n"
      "feed.1.url=http://b\nfeed.2.url=http://c\nfeed.2.neverAlert=0\n");
  ASSERT_EQ(state.config.feeds.size(), 3u);
  EXPECT_TRUE(state.config.feeds[0].neverAlert);
  EXPECT_FALSE(state.config.feeds[1].neverAlert);  // missing: the feed alerts
  // The values are changed in memory, saved, and loaded again, so neverAlert must survive being
  // turned off on feed 0 and on for feed 1.
  state.config.settings.alertMinimumRelevance = 90;
  state.config.feeds[1].neverAlert = true;
  state.config.feeds[0].neverAlert = false;
  fw::SaveConfiguration(state, view);
  Load(Conf());
  EXPECT_EQ(state.config.settings.alertMinimumRelevance, 90);
  ASSERT_EQ(state.config.feeds.size(), 3u);
  EXPECT_FALSE(state.config.feeds[0].neverAlert);
  EXPECT_TRUE(state.config.feeds[1].neverAlert);
  EXPECT_FALSE(state.config.feeds[2].neverAlert);
}

TEST_F(ConfigFixture, HugeIntervalsStayLongInsteadOfWrappingRoundAndTheDownloadTimeOutIsBounded) {
  const struct {
    const char* lines;
    int32_t repeatInterval, runAfterIdleFor, downloadTimeoutSeconds;
  } cases[] = {
      {"", 3600000, 0, 60},
      {"repeatInterval=2147483647\nrunAfterIdleFor=2147483647\ndownloadTimeoutSeconds=5\n", INT32_MAX,
       INT32_MAX, 5},
      {"repeatInterval=-2147483648\nrunAfterIdleFor=-3\ndownloadTimeoutSeconds=0\n", INT32_MIN, -3000, 1},
      {"downloadTimeoutSeconds=999999\n", 3600000, 0, 3600},
  };
  // repeatInterval counts in minutes and runAfterIdleFor in seconds, yet INT32_MAX and INT32_MIN
  // come back as they are rather than wrapping once multiplied, while -3 seconds is an ordinary
  // -3000. The download timeout is held to 1 to 3600, with default 60. The interval defaults are
  // 3600000 and 0.
  for (const auto& c : cases) {
    Load(std::string("[main]\n") + c.lines);
    EXPECT_EQ(state.config.settings.repeatInterval, c.repeatInterval) << c.lines;
    EXPECT_EQ(state.config.settings.runAfterIdleFor, c.runAfterIdleFor) << c.lines;
    EXPECT_EQ(state.config.settings.downloadTimeoutSeconds, c.downloadTimeoutSeconds) << c.lines;
  }
}

TEST_F(ConfigFixture, ADamagedCountMakesNoMoreEntriesThanTheFileHasLines) {
  // A count of 2147483647 makes at most as many entries as the file has lines, so six at most
  // here. Each list logs one note about it, and the one feed the file describes keeps its address.
  Load("[main]\nkeywordSetCount=2147483647\n[rss]\nfeedCount=2147483647\nfeed.0.url=http://a.test/\n");
  EXPECT_LE(state.config.feeds.size(), 6u);
  EXPECT_LE(state.config.keywordSets.size(), 6u);
  ASSERT_FALSE(state.config.feeds.empty());
  EXPECT_EQ(state.config.feeds[0].url, "http://a.test/");
  int notes = 0;
  for (const std::string& t : frontend.LogTexts())
    notes += t.find("is more than the file describes") != std::string::npos;
  EXPECT_EQ(notes, 2);
  // A count the file does describe is kept as it is, empty entries included.
  Load("[rss]\nfeedCount=2\nfeed.0.url=http://a.test/\n");
  EXPECT_EQ(state.config.feeds.size(), 2u);
}

// The time of the last full download travels with the file, and a file that names feeds and keyword sets
// in Windows-1252 (written by an earlier version) reads back as UTF-8.
TEST_F(ConfigFixture, TheLastDownloadIsKeptAndAnOlderWindows1252FileReadsAsUtf8) {
  // The single bytes here are Windows-1252 text, not valid UTF-8. Loading turns the é of the
  // address and of the set name into the two UTF-8 bytes C3 A9, and the save writes that form. A
  // missing lastDownload has no value, and a value set later is saved like the others.
  Load(
      "[main]\nkeywordSetCount=1\nkeywordSet.0.name=Caf\xE9\nkeywordSet.0.keywords=na\xEFve\r\n\n"
      "[rss]\nfeedCount=2\nfeed.0.url=http://a.test/caf\xE9\nfeed.0.lastRefresh=100\nfeed.0.lastDownload=90\n"
      "feed.1.url=http://b.test/\nfeed.1.lastRefresh=200\n");
  ASSERT_EQ(state.config.feeds.size(), 2u);
  EXPECT_EQ(state.config.feeds[0].url, "http://a.test/caf\xC3\xA9");
  EXPECT_EQ(state.config.feeds[0].lastDownload, std::optional<fw::TMsTime>(90));
  EXPECT_FALSE(state.config.feeds[1].lastDownload.has_value());
  ASSERT_EQ(state.config.keywordSets.size(), 1u);
  EXPECT_EQ(state.config.keywordSets[0].name, "Caf\xC3\xA9");
  state.config.feeds[1].lastDownload = 150;
  fw::SaveConfiguration(state, view);
  const fw::TIniProfile saved = SavedProfile();
  EXPECT_EQ(saved.ReadString("rss", "feed.0.lastDownload", ""), "90");
  EXPECT_EQ(saved.ReadString("rss", "feed.1.lastDownload", ""), "150");
  EXPECT_EQ(saved.ReadString("rss", "feed.0.url", ""), "http://a.test/caf\xC3\xA9");
}

// What the scans learned of a feed's server (validators, failures in a row, the time before which it is left
// alone) comes back after a restart, through either save; an ETag keeps its quotes.
TEST_F(ConfigFixture, AFeedsValidatorsAndBackOffSurviveARestart) {
  // Validators are the ETag and then Last-Modified. Quotes and the W/ prefix are kept exactly, and
  // a feed that never failed reads back 0 failures.
  Load("[rss]\nfeedCount=2\nfeed.0.url=http://a.test/\nfeed.1.url=http://b.test/\n");
  state.config.feeds[0].validators = {"W/\"v1\"", "Sat, 12 Dec 2026 12:00:00 GMT"};
  state.config.feeds[0].failedDownloads = 3;
  state.config.feeds[0].retryAfter = 1797076800000;
  state.config.feeds[1].validators = {"\"plain\"", ""};
  fw::SaveConfiguration(state, view);
  Load(Conf());
  EXPECT_EQ(state.config.feeds[0].validators.etag, "W/\"v1\"");
  EXPECT_EQ(state.config.feeds[0].validators.lastModified, "Sat, 12 Dec 2026 12:00:00 GMT");
  EXPECT_EQ(state.config.feeds[0].failedDownloads, 3);
  EXPECT_EQ(state.config.feeds[0].retryAfter, 1797076800000);
  EXPECT_EQ(state.config.feeds[1].validators.etag, "\"plain\"");
  EXPECT_EQ(state.config.feeds[1].failedDownloads, 0);

  // The save after a scan writes them too.
  state.config.feeds[1].lastRefresh = fw::MsTimeNow() + 1000;
  state.config.feeds[1].validators.etag = "\"next\"";
  fw::SaveUpdatedConfiguration(state, view);
  Load(Conf());
  EXPECT_EQ(state.config.feeds[1].validators.etag, "\"next\"");
}

// A document or server decides a feed's title, site and error text; the file keeps a bounded amount of each,
// cut between characters, and reads back what it wrote (no stray quote from a value cut on reading).
TEST_F(ConfigFixture, WhatAFeedSendsIsBoundedInTheFileAndReadsBackWhole) {
  Load("[rss]\nfeedCount=1\nfeed.0.url=http://a.test/\n");
  std::string title;
  // Each value is about a megabyte. The title is built from two-byte characters, so a cut that
  // split one would show in the comparison below.
  for (int i = 0; i < 1000000; ++i) title += "\xC3\xA9";  // é
  state.config.feeds[0].title = title;
  state.config.feeds[0].lastError = std::string(1 << 20, 'e');
  state.config.feeds[0].siteUrl = "http://site.test/" + std::string(1 << 20, 'p');
  for (const bool updated : {false, true}) {
    SCOPED_TRACE(updated ? "save after a scan" : "full save");
    if (updated) {
      state.config.feeds[0].lastRefresh = fw::MsTimeNow() + 1000;
      fw::SaveUpdatedConfiguration(state, view);
    } else {
      fw::SaveConfiguration(state, view);
    }
    // Both saves keep the whole file under 4096 bytes. The title is cut to kMaxFeedTitleLength
    // whole characters and the error to kMaxFeedErrorLength, while the over-long site address is
    // dropped entirely.
    EXPECT_LT(Conf().size(), 4096u);
    Load(Conf());
    const fw::TFeed& feed = state.config.feeds[0];
    std::string expected;
    for (size_t i = 0; i < fw::kMaxFeedTitleLength; ++i) expected += "\xC3\xA9";
    EXPECT_EQ(feed.title, expected);
    EXPECT_EQ(feed.lastError, std::string(fw::kMaxFeedErrorLength, 'e'));
    EXPECT_EQ(feed.siteUrl, "");
    // The reload replaced the values with the cut ones, so the long ones are set again before the
    // next kind of save.
    state.config.feeds[0].title = title;
    state.config.feeds[0].lastError = std::string(1 << 20, 'e');
  }
}
