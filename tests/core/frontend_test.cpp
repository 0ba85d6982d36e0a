/*
 * Checks that SteppedProgress reports only at steps, and that Log drops verbose lines unless
 * verboseOutput is on.
 */
#include <gtest/gtest.h>

#include "core/app_state.h"
#include "helpers/recording_frontend.h"

TEST(Frontend, SteppedProgressMovesAboutTenTimesAndNeverForShortLoops) {
  fwtest::TRecordingFrontend frontend;
  // The 100 calls give ten events, at i = 9, 19 and so on up to 99. The nine calls with 9 as their
  // last argument give none.
  for (int i = 0; i < 100; ++i) fw::SteppedProgress(frontend, "Loading", i, 10, 100);
  const auto events = frontend.Events();
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events.front(), "progress: Loading 9");
  EXPECT_EQ(events.back(), "progress: Loading 99");
  frontend.ClearEvents();
  for (int i = 0; i < 9; ++i) fw::SteppedProgress(frontend, "Loading", i, 10, 9);
  EXPECT_TRUE(frontend.Events().empty());
}

TEST(Frontend, VerboseLinesAreLoggedOnlyWhenVerboseOutputIsOn) {
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.Log("plain");
  state.Log("detail", true);
  state.config.settings.verboseOutput = true;
  state.Log("detail 2", true);
  EXPECT_EQ(frontend.LogTexts(), (std::vector<std::string>{"plain", "detail 2"}));
}
