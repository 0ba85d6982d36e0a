// The window's actions that take the learned data's lock, pressed on the main thread while the scan thread
// is in the middle of a learning pass or a kept-article save. Every one must finish: the scan thread logs
// and rebuilds the grid during that work, and none of it may wait for the main thread under the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>

#include "acquisition/scan_thread.h"
#include "core/config.h"
#include "core/config_view.h"
#include "core/data_files.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"
#include "relevance/diagnostics.h"
#include "relevance/learning.h"

namespace {

enum class TWork { LearningPass, KeptArticleSave };
enum class TAction { SaveConfiguration, ShowRelevance, CheckRel, ResetShownList };

class WindowActionDuringScanWork : public testing::TestWithParam<std::tuple<TWork, TAction>> {
 protected:
  WindowActionDuringScanWork() : state(frontend) {
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    state.config.settings.showImages = false;
    state.config.settings.verboseOutput = true;
    state.data.shownUrls.Add("http://x/shown", 1);
    // The real grid rebuild reads the list under its lock, on the main thread.
    frontend.onGrid = [this] { std::lock_guard lock(state.articleList.lock); };
    for (int i = 0; i < 60; ++i) {
      fw::TItem a;
      a.id = "17966500" + std::to_string(100000 + i);
      a.title = "River mountain report " + std::to_string(i);
      a.description = "Forest desert valley lake number " + std::to_string(i);
      a.link = "http://x/" + std::to_string(i);
      a.kept = true;
      state.articleList.articles.push_back(a);
    }
    for (int i = 0; i < 60; ++i)
      fw::RecordRating(state.articleList, state.articleList.articles[static_cast<size_t>(i)], i % 2 ? 6 : -4);
  }

  // What the click does, on the main thread.
  void Press(TAction action) {
    switch (action) {
      case TAction::SaveConfiguration: {
        fw::TConfigView view;
        fw::SaveConfiguration(state, view);
        break;
      }
      case TAction::ShowRelevance:
        figures = fw::ArticleRelevanceFigures(state.data, state.config.settings, state.Logger(),
                                              "River mountain", "<p>Forest lake</p>", "");
        break;
      case TAction::CheckRel:
        figures = fw::RelevanceFigures(state.data, state.config.settings, state.Logger(), "river forest");
        break;
      case TAction::ResetShownList:
        fw::ClearShownArticles(state);
        break;
    }
  }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
  fw::TRelevanceFigures figures;
};

}  // namespace

TEST_P(WindowActionDuringScanWork, FinishesAndTheWorkToo) {
  const TWork work = std::get<0>(GetParam());
  const TAction action = std::get<1>(GetParam());
  const std::string during =
      work == TWork::LearningPass ? "Setting relevance for article: " : "Saving article: ";
  std::atomic<bool> pressed{false};
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  // At the first line of the work, logged while the scan thread holds the lock, the user clicks; the scan
  // thread goes on only once the main thread is inside the action (and so waiting for the lock).
  frontend.onLog = [&](const std::string& text) {
    if (text.rfind(during, 0) != 0 || pressed.exchange(true)) return;
    frontend.Post([&] {
      started = true;
      Press(action);
      done = true;
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  };

  fw::TMainThread scan(state);
  fwtest::FinishesWithin(std::chrono::seconds(60), "the follow-up with a click during it", [&] {
    std::thread worker([&] { scan.RunFollowUp(false); });
    worker.join();
    frontend.RunOnMainThread([] {});  // the click has been handled
  });

  ASSERT_TRUE(pressed && done);
  for (const fw::TItem& a : state.articleList.articles) {
    EXPECT_TRUE(a.saved);
    EXPECT_FALSE(a.ratingChanged);
  }
  switch (action) {
    case TAction::SaveConfiguration:
      EXPECT_TRUE(fw::FileExists(state.folders.configFile));
      break;
    case TAction::ShowRelevance:
    case TAction::CheckRel:
      EXPECT_NE(figures.simple, 0);
      break;
    case TAction::ResetShownList:
      EXPECT_EQ(state.data.shownUrls.Count(), 0);
      EXPECT_TRUE(state.rescanRequested);
      break;
  }
}

namespace {

std::string CaseName(const testing::TestParamInfo<std::tuple<TWork, TAction>>& info) {
  static const char* const kWork[] = {"LearningPass", "KeptArticleSave"};
  static const char* const kAction[] = {"Save", "ShowRelevance", "CheckRel", "ResetShownList"};
  return std::string(kAction[static_cast<int>(std::get<1>(info.param))]) + "During" +
         kWork[static_cast<int>(std::get<0>(info.param))];
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(, WindowActionDuringScanWork,
                         testing::Combine(testing::Values(TWork::LearningPass, TWork::KeptArticleSave),
                                          testing::Values(TAction::SaveConfiguration, TAction::ShowRelevance,
                                                          TAction::CheckRel, TAction::ResetShownList)),
                         CaseName);
