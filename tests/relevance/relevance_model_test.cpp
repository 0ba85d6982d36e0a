#include "relevance/relevance_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/data_files.h"
#include "core/home_folder.h"
#include "core/learned_transfer.h"
#include "helpers/temp_dir.h"
#include "learned_state.h"

namespace {

using TWords = std::vector<std::string>;
using fw::TTasteLabel;

// The training sequence in the classic model, and articles with those words in the calibrated one.
class ForgetWord : public testing::Test {
 protected:
  ForgetWord() {
    s.state.config.settings.verboseOutput = false;
    s.TrainSequence();
    model.Learn(1, TTasteLabel::Liked, {"river", "mountain"});
    model.Learn(2, TTasteLabel::Disliked, {"river", "desert"});
    model.Learn(3, TTasteLabel::Liked, {"forest", "mountain"});
    // Enough other liked articles that "river" is no word common to both kinds.
    model.Learn(4, TTasteLabel::Liked, {"forest", "lake"});
    model.Learn(5, TTasteLabel::Liked, {"lake", "meadow"});
    model.Learn(6, TTasteLabel::Liked, {"meadow", "hill"});
    model.Learn(7, TTasteLabel::Liked, {"hill", "valley"});
    model.Recalibrate();
    s.state.data.wordWeightsChanged = false;
    s.state.data.calibratedChanged = false;
  }
  TWords Explained(const TWords& words) const {
    TWords explained;
    for (const fw::TWordShare& share : model.Explain(words, SIZE_MAX).words) explained.push_back(share.word);
    std::sort(explained.begin(), explained.end());
    return explained;
  }

  fwtest::TLearnedState s;
  fw::TCalibratedModel& model = s.state.data.calibratedModel;
};

TEST_F(ForgetWord, AQueuedWordBecomesNeutralInBothModelsWhenTheRequestsAreApplied) {
  const TWords text = {"river", "mountain", "desert"};
  ASSERT_EQ(Explained(text), (TWords{"desert", "mountain", "river"}));
  const fw::TWordLinks linksBefore = s.state.data.wordLinks;
  const int32_t river = s.Position("RIVER");

  fw::RequestForgetWord(s.state.data, "River");
  EXPECT_EQ(s.Weight("RIVER"), 18);  // only queued so far: the thread that learns carries it out
  EXPECT_TRUE(fw::ApplyLearnedDataRequests(s.state));

  // The classic model drops the word and its links; every other link still joins the same two words.
  const fw::TShortIntMap& weights = s.state.data.wordWeights;
  for (const auto& [word, weight] :
       {std::pair{"RIVER", -1000}, {"MOUNTAIN", 26}, {"FOREST", 20}, {"DESERT", -32}}) {
    EXPECT_EQ(s.Weight(word), weight) << word;
  }
  const auto wordAfter = [&](int32_t before) { return before < river ? before : before - 1; };
  fw::TWordLinks expectedLinks;
  for (const fw::TWordLink& link : linksBefore) {
    if (link.wordA == river || link.wordB == river) continue;
    expectedLinks.push_back({wordAfter(link.wordA), wordAfter(link.wordB), link.strength});
  }
  EXPECT_EQ(fw::WordLinksToText(s.state.data.wordLinks), fw::WordLinksToText(expectedLinks));
  EXPECT_EQ(s.Strength("DESERT", "FOREST"), -10);
  EXPECT_EQ(weights.Count(), 3);
  EXPECT_EQ(fw::OverallRelevance(s.state.data, s.state.config.settings, s.state.Logger(), "river river"), 0);
  EXPECT_EQ(Explained(text), (TWords{"desert", "mountain"}));
  EXPECT_EQ(model.LabelOf(2), TTasteLabel::Disliked);  // the articles stay learned, without the word
  EXPECT_TRUE(s.state.data.wordWeightsChanged);
  EXPECT_TRUE(s.state.data.calibratedChanged);
  EXPECT_EQ(s.frontend.LogTexts(), TWords{"The word River is now neutral"});

  // The queue was emptied: nothing is applied twice.
  EXPECT_FALSE(fw::ApplyLearnedDataRequests(s.state));
}

TEST_F(ForgetWord, AWordNeitherModelKnowsIsLoggedAndChangesNothing) {
  const std::string weights = s.state.data.wordWeights.ToText();
  const std::string calibrated = model.ToText();
  fw::RequestForgetWord(s.state.data, "zeppelin");
  fw::ApplyLearnedDataRequests(s.state);
  EXPECT_EQ(s.frontend.LogTexts(),
            TWords{"The word zeppelin was not learned, so there is nothing to forget"});
  EXPECT_EQ(s.state.data.wordWeights.ToText(), weights);
  EXPECT_EQ(model.ToText(), calibrated);
  EXPECT_FALSE(s.state.data.wordWeightsChanged);
  EXPECT_FALSE(s.state.data.calibratedChanged);
}

// A rating learned and then withdrawn (the article re-rated) must not move a word forgotten in between: the
// withdrawal finds nothing of it, and only the new rating is learned.
TEST(ForgottenWord, AWordForgottenSinceARatingStaysForgottenWhenTheRatingIsWithdrawn) {
  const struct {
    int32_t newRating;
    int32_t lava;  // -1000: not known
  } cases[] = {{0, -1000}, {-5, -5}, {3, 3}};
  for (const auto& c : cases) {
    fwtest::TLearnedState s;
    s.state.config.settings.verboseOutput = false;
    fw::TItem article;
    article.title = "Volcano";
    article.description = "lava crater";
    article.link = "http://news.test/volcano";
    s.state.articleList.articles = {article};
    fw::TItem& a = s.state.articleList.articles[0];
    fw::RecordRating(s.state.articleList, a, 10);
    fw::ApplyPendingRatings(s.state);
    ASSERT_TRUE(fw::ForgetWord(s.state.data, "lava"));

    fw::RecordRating(s.state.articleList, a, c.newRating);
    fw::ApplyPendingRatings(s.state);
    EXPECT_EQ(s.Weight("LAVA"), c.lava) << c.newRating;
    EXPECT_EQ(s.Strength("LAVA", "CRATER"), c.lava == -1000 ? -1000 : c.newRating) << c.newRating;
    EXPECT_EQ(s.Strength("CRATER", "LAVA"), c.lava == -1000 ? -1000 : c.newRating) << c.newRating;
    EXPECT_EQ(s.Weight("CRATER"), c.newRating) << c.newRating;  // 10 - 10 + the new rating
    EXPECT_EQ(s.Strength("CRATER", "VOLCANO"), c.newRating) << c.newRating;
  }
}

// An import replaces both models with what the file learned. What the reader rated here before it was
// learned into the data replaced, so neither model learns it again, now or after a restart; re-rating such
// an article teaches only the new rating.
TEST(ImportLearnedData, ArticlesRatedBeforeAnImportAreNotLearnedAgainByEitherModel) {
  fwtest::TTempDir dir;
  fwtest::TLearnedState s;
  s.state.config.settings.verboseOutput = false;
  s.state.folders = fw::PrepareHomeFolder(dir.Path(), "");
  fw::TItem rated;
  rated.title = "Glacier";
  rated.description = "moraine";
  rated.link = "http://news.test/glacier";
  fw::TItem opened = rated;
  opened.title = "Quarry";
  opened.link = "http://news.test/quarry";
  opened.description = "marble";
  s.state.articleList.articles = {rated, opened};
  fw::RecordRating(s.state.articleList, s.state.articleList.articles[0], 6);
  fw::ApplyPendingRatings(s.state);
  s.state.articleList.articles[1].opened = true;

  fwtest::TLearnedState other;
  other.Train(9, "river mountain");
  other.state.data.calibratedModel.Learn(77, TTasteLabel::Liked, {"RIVER", "MOUNTAIN"});
  const std::string imported = fw::LearnedDataToText(other.state.data);
  fw::ReplaceLearnedData(s.state, fw::ParseLearnedData(imported));

  const auto expectImported = [&](const char* when) {
    EXPECT_EQ(fw::LearnedDataToText(s.state.data), imported) << when;
  };
  fw::ApplyPendingRatings(s.state);
  expectImported("after the next pass");
  fw::LoadCalibratedModel(s.state);  // as at the next start
  fw::ApplyPendingRatings(s.state);
  expectImported("after a restart");

  fw::RecordRating(s.state.articleList, s.state.articleList.articles[0], -3);
  fw::ApplyPendingRatings(s.state);
  EXPECT_EQ(s.Weight("GLACIER"), -3);  // not -9: the +6 was never in the imported data
  EXPECT_EQ(s.Weight("MORAINE"), -3);
  EXPECT_EQ(s.Strength("GLACIER", "MORAINE"), -3);
  EXPECT_EQ(s.Weight("RIVER"), 9);
  const fw::TCalibratedModel& model = s.state.data.calibratedModel;
  EXPECT_EQ(model.LabelOf(fw::ArticleKey(s.state.articleList.articles[0])), TTasteLabel::Disliked);
  EXPECT_EQ(model.ArticleCount(), 2);
  EXPECT_EQ(s.frontend.LogTexts().back(), "Setting relevance for article: Glacier to -3");
}

// The calibrated explanation in whole percents: the named words, as the article spells them, and the rest
// together add up to 100 exactly, whatever the rounding of each; with no word of a tenth or more, nothing is
// named.
TEST(ExplainCalibrated, SharesInWholePercentsAddUpToAHundredAndNameWordsAsSpelt) {
  fwtest::TLearnedState s;
  s.state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
  fw::TCalibratedModel& model = s.state.data.calibratedModel;
  // Liked: "mars" in every article and "rover" in half; disliked: "budget" in every one. Twelve words of
  // liked articles are each met once, so they carry equal small shares.
  const TWords once = {"alpha", "beta",  "gamma", "delta", "epsilon", "zeta",
                       "eta",   "theta", "iota",  "kappa", "lambda",  "omicron"};
  for (uint64_t k = 0; k < once.size(); ++k) {
    model.Learn(k, TTasteLabel::Liked, {"mars", k % 2 ? "rover" : "orbit", once[k]});
    model.Learn(100 + k, TTasteLabel::Disliked, {"budget", "taxes" + std::to_string(k)});
  }
  model.Recalibrate();
  struct TCase {
    const char* what;
    const char* title;
    size_t limit;
    TWords raised;  // as spelt, strongest first
    TWords lowered;
    bool other;
    bool noneStandsOut;
  };
  const TCase cases[] = {
      {"every word named", "MARS and Budget", 6, {"MARS"}, {"Budget"}, false, false},
      {"the first spelling is shown", "Mars, mars, MARS budget", 6, {"Mars"}, {"budget"}, false, false},
      {"past the limit the rest are together",
       "Mars rover alpha beta gamma delta epsilon",
       2,
       {"Mars", "rover"},
       {},
       true,
       false},
      {"no word stands out",
       "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda omicron",
       6,
       {},
       {},
       false,
       true},
  };
  for (const TCase& c : cases) {
    fw::TItem article;
    article.title = c.title;
    const fw::TExplanation e = fw::ExplainArticle(s.state, article, c.limit);
    TWords raised;
    TWords lowered;
    double total = e.otherShare;
    for (const fw::TExplanationEntry& entry : e.raised) raised.push_back(entry.label);
    for (const fw::TExplanationEntry& entry : e.lowered) lowered.push_back(entry.label);
    for (const auto* entries : {&e.raised, &e.lowered}) {
      for (const fw::TExplanationEntry& entry : *entries) {
        EXPECT_EQ(entry.share, std::round(entry.share)) << c.what;
        EXPECT_EQ(entry.words, TWords{entry.label}) << c.what;
        total += std::abs(entry.share);
      }
    }
    EXPECT_EQ(raised, c.raised) << c.what;
    EXPECT_EQ(lowered, c.lowered) << c.what;
    EXPECT_EQ(e.otherShare > 0, c.other) << c.what;
    EXPECT_EQ(e.noneStandsOut, c.noneStandsOut) << c.what;
    if (c.noneStandsOut) {
      EXPECT_EQ(e.countedWords, 12) << c.what;
    } else {
      EXPECT_EQ(total, 100) << c.what;
    }
  }
}

}  // namespace
