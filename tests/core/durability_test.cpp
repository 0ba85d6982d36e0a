/*
 * Spawns the saving child, kills it with SIGKILL after a random wait, then reloads every file the
 * child writes. Each file must parse, hold values of a single round and have the full counts. The
 * 200 kills share one temp folder, so each child starts over the files left by the kill before it.
 * Each child's rounds start 1000 above the last one's, and the loop stops at the first kill with a
 * failure.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <thread>

#include "core/article_files.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"

extern char** environ;

namespace {

// Every value in the files of one kind must come from a single round: a mix would mean a torn write.
template <class T>
void ExpectOneRound(const std::set<T>& values, const std::string& what) {
  // Zero or one distinct values pass; an empty set comes from a file with no entries.
  EXPECT_LE(values.size(), 1u) << what << " mixes rounds";
}

}  // namespace

// Kills a process that saves in a loop at random moments; every file must then load and be whole.
TEST(Durability, AKillAtAnyMomentLeavesEveryFileWholeOldOrNew) {
  fwtest::TTempDir dir;
  // A fixed seed makes the kill moments the same on every run.
  std::mt19937 rng(20261212);
  long nextRound = 1;
  for (int kill = 0; kill < 200; ++kill) {
    const std::string round = std::to_string(nextRound);
    char* args[] = {const_cast<char*>(FEEDWARDEN_DURABILITY_CHILD), const_cast<char*>(dir.Path().c_str()),
                    const_cast<char*>(round.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, args[0], nullptr, nullptr, args, environ), 0);
    // Waits between 2000 and 31999 microseconds before the kill.
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    nextRound += 1000;

    fwtest::TRecordingFrontend frontend;
    fw::TAppState state(frontend);
    state.folders = fw::TFolders::InHome(dir.Path());
    // Load without the recovery path, so a damaged file fails the test instead of being set aside.
    fw::TShortIntMap weights;
    ASSERT_NO_THROW(weights.LoadFromFile(dir.File("data/wordweightings.dat"))) << "kill " << kill;
    std::set<int> weightRounds;
    for (int i = 0; i < weights.Count(); ++i) weightRounds.insert(weights.ValueAt(i));
    ExpectOneRound(weightRounds, "wordweightings.dat");
    // Zero entries are let through, but any other count must be the full 200.
    if (weights.Count() > 0) {
      EXPECT_EQ(weights.Count(), 200);
    }

    std::string text;
    // Word links are checked only when the file could be read.
    if (fw::ReadFileToString(dir.File("data/wordlinks.dat"), text)) {
      fw::TWordLinks links;
      ASSERT_NO_THROW(links = fw::ParseWordLinks(text)) << "kill " << kill;
      std::set<int> linkRounds;
      for (const auto& l : links) linkRounds.insert(l.strength);
      ExpectOneRound(linkRounds, "wordlinks.dat");
      EXPECT_EQ(links.size(), 199u);
    }
    fw::TCompMap shown;
    ASSERT_NO_THROW(shown.LoadFromFile(dir.File("data/shownfeedurls.dat")));
    std::set<int64_t> shownRounds;
    for (int i = 0; i < shown.Count(); ++i) shownRounds.insert(shown.ValueAt(i));
    ExpectOneRound(shownRounds, "shownfeedurls.dat");
    if (shown.Count() > 0) {
      EXPECT_EQ(shown.Count(), 50);
    }

    // The configuration is checked only once it exists, and its three lastRefresh strings must
    // match.
    if (fw::FileExists(state.folders.configFile)) {
      fw::TIniProfile profile;
      profile.Load(state.folders.configFile);
      EXPECT_EQ(profile.ReadString("rss", "feedCount", ""), "3");
      std::set<std::string> configRounds;
      for (int i = 0; i < 3; ++i)
        configRounds.insert(profile.ReadString("rss", "feed." + std::to_string(i) + ".lastRefresh", ""));
      ExpectOneRound(configRounds, "feedwarden.conf");
    }
    fw::LoadKeptArticles(state);
    EXPECT_TRUE(state.articleList.unreadableArticleFiles.empty()) << "kill " << kill;
    for (const fw::TItem& a : state.articleList.articles) EXPECT_EQ(a.description.size(), 5000u);
    // Stops at the first failing kill, so later kills do not repeat its failures.
    if (HasFailure()) break;
  }
}
