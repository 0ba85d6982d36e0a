#include "relevance/learning.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "helpers/literal_relevance.h"
#include "learned_state.h"
#include "relevance/words.h"

namespace {

using TWords = std::vector<std::string>;

TEST(Learning, TheTrainingSequenceTwiceGivesItsWeightsAndLinks) {
  fwtest::TLearnedState s;
  s.TrainSequence();
  for (const auto& [word, weight] : {std::pair{"RIVER", 18}, {"MOUNTAIN", 26}, {"FOREST", 20}, {"DESERT", -32}}) {
    EXPECT_EQ(s.Weight(word), weight) << word;
  }
  struct TLink {
    const char* a;
    const char* b;
    int32_t strength;
  } links[] = {{"RIVER", "MOUNTAIN", 18}, {"RIVER", "FOREST", 16},   {"RIVER", "DESERT", -16},
               {"DESERT", "FOREST", -10}, {"DESERT", "MOUNTAIN", -6}, {"FOREST", "MOUNTAIN", 14}};
  for (const TLink& l : links) {
    EXPECT_EQ(s.Strength(l.a, l.b), l.strength) << l.a << "->" << l.b;
    EXPECT_EQ(s.Strength(l.b, l.a), l.strength) << l.b << "->" << l.a;
  }
  EXPECT_EQ(s.state.wordLinks.size(), 12u);
  EXPECT_TRUE(s.state.wordWeightsChanged);
}

TEST(Learning, SaturatesAtTheBoundAndScoresTheExtremes) {
  fwtest::TLearnedState s;
  s.Train(10, "river mountain desert forest", 100);
  const TWords four = {"RIVER", "MOUNTAIN", "DESERT", "FOREST"};
  for (const std::string& a : four) {
    EXPECT_EQ(s.Weight(a), 50) << a;
    for (const std::string& b : four) {
      if (a != b) {
        EXPECT_EQ(s.Strength(a, b), 50) << a << "->" << b;
      }
    }
  }
  TWords words = fw::ExtractWords("river desert river mountain desert forest", s.state);
  EXPECT_EQ(fw::RelationshipRelevance(s.state, words), 100);
  s.Train(-10, "river desert", 100);
  EXPECT_EQ(s.Weight("RIVER"), -50);
  EXPECT_EQ(s.Weight("DESERT"), -50);
  EXPECT_EQ(s.Strength("RIVER", "DESERT"), -50);
  EXPECT_EQ(s.Strength("DESERT", "RIVER"), -50);
  EXPECT_EQ(s.Strength("RIVER", "MOUNTAIN"), 50);
  words = fw::ExtractWords("river desert desert", s.state);
  EXPECT_EQ(fw::RelationshipRelevance(s.state, words), -100);
}

struct TClampCase {
  const char* name;
  int32_t maxWordWeight;
  int32_t startStrength;  // of the link river -> mountain, set before the rating; 0 = no link yet
  int32_t rating;
  int32_t weight;    // of a word first met in the rated text
  int32_t strength;  // of the link river -> mountain afterwards
};

class LearningClamps : public testing::TestWithParam<TClampCase> {};

TEST_P(LearningClamps, EveryChangeStaysWithinTheBound) {
  const TClampCase& c = GetParam();
  fwtest::TLearnedState s;
  s.state.settings.maxWordWeight = c.maxWordWeight;
  s.state.wordWeights.Add("RIVER", 0);
  s.state.wordWeights.Add("MOUNTAIN", 0);
  if (c.startStrength != 0) {
    s.state.wordLinks = {{0, 1, static_cast<int8_t>(c.startStrength)}, {1, 0, static_cast<int8_t>(c.startStrength)}};
    s.state.wordLinkIndex.Rebuild(s.state.wordLinks);
  }
  s.Train(c.rating, "river mountain freshword");
  EXPECT_EQ(s.Weight("FRESHWORD"), c.weight);
  EXPECT_EQ(s.Strength("RIVER", "MOUNTAIN"), c.strength);
  EXPECT_EQ(s.Strength("RIVER", "FRESHWORD"), c.weight);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LearningClamps,
    testing::Values(TClampCase{"UpTo127", 127, 120, 10, 10, 127}, TClampCase{"DownToMinus127", 127, -120, -10, -10, -127},
                    TClampCase{"UnderTheBound", 50, 30, 10, 10, 40},
                    TClampCase{"FirstRatingAboveASmallBound", 5, 0, 10, 5, 5},
                    TClampCase{"FirstRatingBelowASmallBound", 5, 0, -8, -5, -5},
                    TClampCase{"StoredBeyondALoweredBound", 5, 100, -1, -1, 5}),
    [](const testing::TestParamInfo<TClampCase>& info) { return std::string(info.param.name); });

TEST(Learning, RatingZeroChangesNothingAndLogsNothing) {
  fwtest::TLearnedState s;
  s.Train(0, "river mountain");
  EXPECT_EQ(s.state.wordWeights.Count(), 0);
  EXPECT_TRUE(s.state.wordLinks.empty());
  EXPECT_FALSE(s.state.wordWeightsChanged);
  EXPECT_TRUE(s.frontend.LogTexts().empty());
}

TEST(Learning, ARepeatedWordMovesPerOccurrenceAndItsLinksOncePerDirection) {
  fwtest::TLearnedState s;
  s.Train(3, "river river river mountain");
  EXPECT_EQ(s.Weight("RIVER"), 9);
  EXPECT_EQ(s.Weight("MOUNTAIN"), 3);
  EXPECT_EQ(s.Strength("RIVER", "MOUNTAIN"), 3);
  EXPECT_EQ(s.Strength("MOUNTAIN", "RIVER"), 3);
  EXPECT_EQ(s.state.wordLinks.size(), 2u);
  EXPECT_EQ(s.frontend.LogTexts(), (TWords{"Updating relevance", "Updating rel table"}));
}

TEST(ReinforceWordLinks, MovesTheFirstOfDuplicateLinksAndSkipsUnknownWords) {
  fwtest::TLearnedState s;
  s.state.wordWeights.Add("APPLE", 1);
  s.state.wordWeights.Add("PEAR", 1);
  s.state.wordLinks = {{0, 1, 4}, {0, 1, 9}};
  s.state.wordLinkIndex.Rebuild(s.state.wordLinks);
  TWords words = {"pear", "ghost", "apple", "PEAR"};
  fw::ReinforceWordLinks(s.state, words, 2);
  EXPECT_EQ(words, (TWords{"apple", "ghost", "pear"}));
  ASSERT_EQ(s.state.wordLinks.size(), 3u);
  EXPECT_EQ(s.state.wordLinks[0].strength, 6);
  EXPECT_EQ(s.state.wordLinks[1].strength, 9);
  EXPECT_EQ(s.state.wordLinks[2].wordA, 1);
  EXPECT_EQ(s.state.wordLinks[2].wordB, 0);
  EXPECT_EQ(s.state.wordLinks[2].strength, 2);
}

fw::TItem Article(const std::string& title, const std::string& description) {
  fw::TItem a;
  a.title = title;
  a.description = description;
  a.reason = "Keyword: RIVER";
  a.relevance = 101;
  return a;
}

TEST(ApplyPendingRatings, LearnsRatingsUnlearnsTheLastOneAndRescores) {
  fwtest::TLearnedState s;
  s.state.settings.verboseOutput = false;
  s.state.articles = {Article("Rivers", "<b>mountain</b> views"), Article("Deserts", "dry"),
                      Article("Unrated", "river")};
  s.state.articles[0].kept = true;
  s.state.articles[0].saved = true;
  fw::RecordRating(s.state, s.state.articles[0], 5);
  fw::RecordRating(s.state, s.state.articles[1], -4);
  fw::ApplyPendingRatings(s.state);
  EXPECT_EQ(s.frontend.LogTexts(), (TWords{"Setting relevance for article: Rivers to 5",
                                           "Setting relevance for article: Deserts to -4"}));
  EXPECT_EQ(s.Weight("RIVER"), 5);
  EXPECT_EQ(s.Weight("VIEW"), 5);
  EXPECT_EQ(s.Weight("DRY"), -1000);  // three letters: no word
  EXPECT_EQ(s.Weight("DESERT"), -4);
  EXPECT_FALSE(s.state.articles[0].saved);
  EXPECT_EQ(s.state.articles[2].reason, "Keyword: RIVER");  // not rated: untouched

  // Clicked to -3 and then to -2 before the next pass: from 5 to -2.
  s.frontend.ClearEvents();
  s.state.articles[0].saved = true;
  fw::RecordRating(s.state, s.state.articles[0], -3);
  fw::RecordRating(s.state, s.state.articles[0], -2);
  EXPECT_EQ(s.state.articles[0].previousRating, 5);
  fw::ApplyPendingRatings(s.state);
  EXPECT_EQ(s.frontend.LogTexts(), (TWords{"Updating relevance for article: Rivers from 5 to -2"}));
  EXPECT_EQ(s.Weight("RIVER"), -2);
  EXPECT_EQ(s.Weight("MOUNTAIN"), -2);
  EXPECT_EQ(s.Strength("RIVER", "VIEW"), -2);
  EXPECT_FALSE(s.state.articles[0].saved);
  EXPECT_FALSE(s.state.articles[0].ratingChanged);
  EXPECT_EQ(s.state.articles[0].relevance, -2 * 100 / 50);
  EXPECT_EQ(s.state.articles[0].reason, "Article found, relevance=-4%");
  EXPECT_EQ(s.state.articles[1].reason, "Article found, relevance=-8%");

  // Nothing pending: nothing happens.
  s.frontend.ClearEvents();
  fw::ApplyPendingRatings(s.state);
  EXPECT_TRUE(s.frontend.LogTexts().empty());
}

TEST(ApplyPendingRatings, MatchesThePlainSearchOverManyRatings) {
  std::mt19937 random(99);
  const TWords vocabulary = {"AMBER", "BASALT", "CEDAR", "DUNE", "EMBER", "FJORD", "GLACIER", "HARBOR",
                             "ISLAND", "JUNGLE", "KARST", "LAGOON", "MESA", "NORTH", "OASIS", "PRAIRIE"};
  fwtest::TLearnedState engine;
  fwtest::TLearnedState plain;
  engine.state.settings.verboseOutput = false;
  for (fwtest::TLearnedState* s : {&engine, &plain}) s->state.settings.maxWordWeight = 20;
  for (int k = 0; k < 12; ++k) {
    std::string text;
    for (int w = 2 + static_cast<int>(random() % 10); w > 0; --w) text += vocabulary[random() % vocabulary.size()] + " ";
    engine.state.articles.push_back(Article("t", text));
    plain.state.articles.push_back(Article("t", text));
  }
  for (int pass = 0; pass < 15; ++pass) {
    for (int click = 0; click < 6; ++click) {
      const size_t a = random() % engine.state.articles.size();
      const int32_t rating = static_cast<int32_t>(random() % 21) - 10;
      fw::RecordRating(engine.state, engine.state.articles[a], rating);
      fw::RecordRating(plain.state, plain.state.articles[a], rating);
    }
    fw::ApplyPendingRatings(engine.state);
    fwtest::LiteralApplyPendingRatings(plain.state);
    ASSERT_EQ(engine.state.wordWeights.ToText(), plain.state.wordWeights.ToText()) << "pass " << pass;
    ASSERT_EQ(engine.state.wordLinks.size(), plain.state.wordLinks.size());
    for (size_t i = 0; i < plain.state.wordLinks.size(); ++i) {
      const fw::TWordLink& e = engine.state.wordLinks[i];
      const fw::TWordLink& p = plain.state.wordLinks[i];
      ASSERT_TRUE(e.wordA == p.wordA && e.wordB == p.wordB && e.strength == p.strength) << "link " << i;
    }
    for (size_t i = 0; i < plain.state.articles.size(); ++i) {
      ASSERT_EQ(engine.state.articles[i].relevance, plain.state.articles[i].relevance);
      ASSERT_EQ(engine.state.articles[i].reason, plain.state.articles[i].reason);
    }
  }
}

// A click that lands while a learning pass runs is never lost: whatever the interleaving, once the clicks
// have stopped and one more pass has run, every word of the article carries exactly the last rating clicked
// (ratings of -10..+10 under a bound of 127 never clamp, so learning and un-learning cancel exactly).
TEST(ApplyPendingRatings, AClickDuringAPassIsNeverLost) {
  fwtest::TLearnedState s;
  s.state.settings.verboseOutput = false;
  s.state.settings.maxWordWeight = 127;
  s.state.articles = {Article("Harbor", "lighthouse ferry"), Article("Glacier", "valley moraine")};
  s.state.articles[0].kept = true;
  std::atomic<bool> clicking{true};
  std::thread scan([&] {
    while (clicking) fw::ApplyPendingRatings(s.state);
  });
  std::mt19937 random(3);
  int32_t last[2] = {0, 0};
  for (int click = 0; click < 3000; ++click) {
    const size_t a = random() % 2;
    last[a] = static_cast<int32_t>(random() % 21) - 10;
    fw::RecordRating(s.state, s.state.articles[a], last[a]);
    if (click % 64 == 0) std::this_thread::yield();
  }
  clicking = false;
  scan.join();
  fw::ApplyPendingRatings(s.state);
  for (const std::string word : {"HARBOR", "LIGHTHOUSE", "FERRY"}) EXPECT_EQ(s.Weight(word), last[0]) << word;
  for (const std::string word : {"GLACIER", "VALLEY", "MORAINE"}) EXPECT_EQ(s.Weight(word), last[1]) << word;
  EXPECT_EQ(s.Strength("HARBOR", "FERRY"), last[0]);
  EXPECT_EQ(s.Strength("MORAINE", "VALLEY"), last[1]);
  EXPECT_FALSE(s.state.articles[0].saved);
}

}  // namespace
