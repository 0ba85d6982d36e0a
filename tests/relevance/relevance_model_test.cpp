#include "relevance/relevance_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "learned_state.h"

namespace {

using TWords = std::vector<std::string>;
using fw::TTasteLabel;

// The training sequence in the classic model, and three articles with those words in the calibrated one.
class ForgetWord : public testing::Test {
 protected:
  ForgetWord() {
    s.state.config.settings.verboseOutput = false;
    s.TrainSequence();
    model.Learn(1, TTasteLabel::Liked, {"RIVER", "MOUNTAIN"});
    model.Learn(2, TTasteLabel::Disliked, {"RIVER", "DESERT"});
    model.Learn(3, TTasteLabel::Liked, {"FOREST", "MOUNTAIN"});
    model.Recalibrate();
    s.state.data.wordWeightsChanged = false;
    s.state.data.calibratedChanged = false;
  }
  TWords Explained(const TWords& words) const {
    TWords explained;
    for (const fw::TWordShare& share : model.Explain(words, SIZE_MAX)) explained.push_back(share.word);
    std::sort(explained.begin(), explained.end());
    return explained;
  }

  fwtest::TLearnedState s;
  fw::TCalibratedModel& model = s.state.data.calibratedModel;
};

TEST_F(ForgetWord, AQueuedWordBecomesNeutralInBothModelsWhenTheRequestsAreApplied) {
  const TWords text = {"RIVER", "MOUNTAIN", "DESERT"};
  ASSERT_EQ(Explained(text), (TWords{"DESERT", "MOUNTAIN", "RIVER"}));
  const fw::TWordLinks linksBefore = s.state.data.wordLinks;
  const int32_t river = s.Position("RIVER");

  fw::RequestForgetWord(s.state.data, "River");
  EXPECT_EQ(s.Weight("RIVER"), 18);  // only queued so far: the thread that learns carries it out
  EXPECT_TRUE(fw::ApplyLearnedDataRequests(s.state));

  for (const auto& [word, weight] :
       {std::pair{"RIVER", 0}, {"MOUNTAIN", 26}, {"FOREST", 20}, {"DESERT", -32}}) {
    EXPECT_EQ(s.Weight(word), weight) << word;
  }
  ASSERT_EQ(s.state.data.wordLinks.size(), linksBefore.size());
  for (size_t i = 0; i < linksBefore.size(); ++i) {
    const fw::TWordLink& link = s.state.data.wordLinks[i];
    const bool namesRiver = link.wordA == river || link.wordB == river;
    EXPECT_EQ(link.strength, namesRiver ? 0 : linksBefore[i].strength) << "link " << i;
  }
  EXPECT_EQ(fw::OverallRelevance(s.state.data, s.state.config.settings, s.state.Logger(), "river river"), 0);
  EXPECT_EQ(Explained(text), (TWords{"DESERT", "MOUNTAIN"}));
  EXPECT_EQ(model.LabelOf(2), TTasteLabel::Disliked);  // the articles stay learned, without the word
  EXPECT_TRUE(s.state.data.wordWeightsChanged);
  EXPECT_TRUE(s.state.data.calibratedChanged);
  EXPECT_EQ(s.frontend.LogTexts(), TWords{"The word RIVER is now neutral"});

  // The queue was emptied: nothing is applied twice.
  EXPECT_FALSE(fw::ApplyLearnedDataRequests(s.state));
}

TEST_F(ForgetWord, AWordNeitherModelKnowsIsLoggedAndChangesNothing) {
  const std::string weights = s.state.data.wordWeights.ToText();
  const std::string calibrated = model.ToText();
  fw::RequestForgetWord(s.state.data, "zeppelin");
  fw::ApplyLearnedDataRequests(s.state);
  EXPECT_EQ(s.frontend.LogTexts(),
            TWords{"The word ZEPPELIN was not learned, so there is nothing to forget"});
  EXPECT_EQ(s.state.data.wordWeights.ToText(), weights);
  EXPECT_EQ(model.ToText(), calibrated);
  EXPECT_FALSE(s.state.data.wordWeightsChanged);
  EXPECT_FALSE(s.state.data.calibratedChanged);
}

}  // namespace
