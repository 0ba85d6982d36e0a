#include "relevance/self_check.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "learned_state.h"
#include "relevance/diagnostics.h"

namespace {

TEST(SelfCheck, PassesAndLeavesTheUsersLearnedDataAlone) {
  fwtest::TLearnedState s;
  s.state.config.settings.maxWordWeight = 127;
  s.state.config.settings.verboseOutput = false;
  s.state.data.commonWords.Assign({"RIVER", "DESERT"});  // the user's own lists do not disturb the checks
  s.state.config.settings.minWordLength = 6;
  s.Train(7, "harbor lighthouse");
  s.state.data.wordWeightsChanged = false;
  const std::string weights = s.state.data.wordWeights.ToText();
  const auto links = s.state.data.wordLinks.size();

  EXPECT_NO_THROW(fw::RunSelfCheck(s.state));

  EXPECT_EQ(s.state.data.wordWeights.ToText(), weights);
  EXPECT_EQ(s.state.data.wordLinks.size(), links);
  EXPECT_FALSE(s.state.data.wordWeightsChanged);
  EXPECT_EQ(s.Strength("HARBOR", "LIGHTHOUSE"), 7);
  EXPECT_FALSE(s.state.config.settings.verboseOutput);
  // Its own learning is logged, verbose lines included.
  const auto lines = s.frontend.LogTexts();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Updating rel table"), lines.end());
}

TEST(SelfCheck, AFailureSaysAssertionFailure) {
  try {
    fw::Assert(false);
    FAIL();
  } catch (const fw::EAssertionFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u);
  }
}

struct TFiguresCase {
  const char* text;
  fw::TRelevanceFigures figures;
};

TEST(Diagnostics, ShowTheThreeFiguresWhateverTheSignOfSimple) {
  fwtest::TLearnedState s;
  s.TrainSequence();
  const TFiguresCase cases[] = {
      {"river mountain", {44, 36, 40}},
      {"river desert", {-14, -32, -14}},  // the relationship figure is shown even when it is not used
      {"", {0, 0, 0}},                    // a cancelled input box
  };
  for (const TFiguresCase& c : cases) {
    const fw::TRelevanceFigures f =
        fw::RelevanceFigures(s.state.data, s.state.config.settings, s.state.Logger(), c.text);
    EXPECT_EQ(f.simple, c.figures.simple) << c.text;
    EXPECT_EQ(f.relationship, c.figures.relationship) << c.text;
    EXPECT_EQ(f.overall, c.figures.overall) << c.text;
  }
  // The classic model's message is the three figures alone; the calibrated figure is added under its model.
  const auto calibrated = fw::TRelevanceModel::Calibrated;
  EXPECT_EQ(fw::RelevanceFiguresMessage({-14, -32, -14, 50, true, calibrated}),
            "Simple relevance=-14%, Relationship relevance=-32%, Overall relevance=-14%, Calibrated "
            "relevance=still "
            "learning");
  EXPECT_EQ(
      fw::RelevanceFiguresMessage({40, 36, 40, 83, false, calibrated}),
      "Simple relevance=40%, Relationship relevance=36%, Overall relevance=40%, Calibrated relevance=83%");
  EXPECT_EQ(fw::RelevanceFiguresMessage({40, 36, 40, 83, false, fw::TRelevanceModel::Classic}),
            "Simple relevance=40%, Relationship relevance=36%, Overall relevance=40%");
  // The figures carry the model in use.
  s.state.config.settings.relevanceModel = calibrated;
  EXPECT_EQ(fw::RelevanceFigures(s.state.data, s.state.config.settings, s.state.Logger(), "river").model,
            calibrated);
  s.state.config.settings.relevanceModel = fw::TRelevanceModel::Classic;
  // The article's title and contents, markup converted.
  const fw::TRelevanceFigures f = fw::ArticleRelevanceFigures(s.state.data, s.state.config.settings,
                                                              s.state.Logger(), "River", "<p>forest</p>", "");
  EXPECT_EQ(f.overall, 35);
}

}  // namespace
