/*
 * Checks the relevance scores on fixed and random learned states. SimpleRelevance averages each
 * word's weight as a percentage of maxWordWeight. RelationshipRelevance scores pairs of distinct
 * known words through the word links. OverallRelevance averages the two when the simple figure is
 * positive, and otherwise returns the simple figure alone. Words come from ExtractWords with the
 * state's common words and settings, so plurals and possessives fold before scoring. The last test
 * builds random states with repeated links and out-of-bound strengths, and requires the engine to
 * match the literal helpers and stay within -100..+100.
 */
#include <gtest/gtest.h>

#include <random>

#include "helpers/literal_relevance.h"
#include "learned_state.h"
#include "relevance/relationship_relevance.h"
#include "relevance/simple_relevance.h"
#include "relevance/words.h"

namespace {

using TWords = std::vector<std::string>;

struct TSimpleCase {
  const char* text;
  int32_t maxWordWeight;
  int32_t expected;
};

// Each word scores weight*100/maxWordWeight, with the weight held to ±maxWordWeight, and the text
// scores the truncated mean over all extracted words. With bound 50, river 18 is 36% and mountain
// 26 is 52%, so "river mountain" gives (36+52)/2 = 44, and "river desert" gives (36-64)/2 = -14.
TEST(SimpleRelevance, AveragesWordPercentagesTruncatingTowardZero) {
  fwtest::TLearnedState s;
  for (const auto& [word, weight] : {std::pair{"RIVER", 18},
                                     {"MOUNTAIN", 26},
                                     {"FOREST", 20},
                                     {"DESERT", -32},
                                     {"ONEUP", 1},
                                     {"TWOUP", 2},
                                     {"ONEDOWN", -1},
                                     {"HIGH", 50},
                                     {"LOWLY", -50}}) {
    // Weights go in as int8_t, so a stored weight can reach ±50 while the bound is lowered to 10
    // further down.
    s.state.data.wordWeights.Add(word, static_cast<int8_t>(weight));
  }
  const TSimpleCase cases[] = {
      {"river mountain", 50, 44},
      {"river desert", 50, -14},
      {"river desert forest mountain", 50, 16},
      {"river river desert", 50, 2},  // a repeat counts twice; 8 / 3 truncated
      {"river unknown", 50, 18},      // unknown words dilute
      {"unknown others", 50, 0},
      {"", 50, 0},
      {"oneup", 127, 0},  // 100 / 127 truncated
      {"twoup", 127, 1},
      {"onedown", 127, 0},  // toward zero, not down
      {"high", 50, 100},
      {"lowly", 50, -100},
      {"high", 10, 100},  // a weight stored before the bound was lowered counts as the bound
      {"lowly", 10, -100},
  };
  for (const TSimpleCase& c : cases) {
    // The bound changes per case without relearning, so weights stored above it are read as the
    // bound itself: HIGH 50 at bound 10 still scores 100.
    s.state.config.settings.maxWordWeight = c.maxWordWeight;
    EXPECT_EQ(
        fw::SimpleRelevance(s.state.data, s.state.config.settings, s.state.Logger(),
                            fw::ExtractWords(c.text, s.state.data.commonWords, s.state.config.settings)),
        c.expected)
        << c.text;
  }
}

struct TScoreCase {
  const char* text;
  int32_t simple;
  int32_t relationship;
  int32_t overall;
};

// Overall is the mean when simple is positive: (44+36)/2 = 40, and (16+5)/2 = 10 after truncation.
// For "river desert", simple is -14 and is returned as it stands. "12 <b>!!</b>" extracts no
// words, so all three figures are 0.
TEST(OverallRelevance, OfTheTrainedState) {
  fwtest::TLearnedState s;
  s.TrainSequence();
  const TScoreCase cases[] = {
      {"river mountain", 44, 36, 40},
      {"mountains river", 44, 36, 40},
      {"river forests", 38, 32, 35},
      {"forest river", 38, 32, 35},
      {"river desert", -14, -32, -14},  // not positive: the links are not consulted
      {"deserts river", -14, -32, -14},
      {"river desert forest mountain", 16, 5, 10},
      {"mountain desert's forest river", 16, 5, 10},
      {"river river river", 36, 0, 18},  // one distinct word has no pairs
      {"river unknown", 18, 0, 9},       // nor has one known word
      {"12 <b>!!</b>", 0, 0, 0},
  };
  for (const TScoreCase& c : cases) {
    TWords words = fw::ExtractWords(c.text, s.state.data.commonWords, s.state.config.settings);
    EXPECT_EQ(fw::SimpleRelevance(s.state.data, s.state.config.settings, s.state.Logger(), words), c.simple)
        << c.text;
    EXPECT_EQ(fw::RelationshipRelevance(s.state.data, s.state.config.settings, s.state.Logger(), words),
              c.relationship)
        << c.text;
    EXPECT_EQ(fw::OverallRelevance(s.state.data, s.state.config.settings, s.state.Logger(), c.text),
              c.overall)
        << c.text;
  }
}

// RelationshipRelevance sorts its word vector in place without regard to case and drops repeats,
// keeping the first spelling met ("river" over "River"). A caller that reuses the vector sees it
// changed.
TEST(RelationshipRelevance, HandsTheWordsBackSortedWithoutRepeats) {
  fwtest::TLearnedState s;
  TWords words = {"river", "DESERT", "River", "apple"};
  fw::RelationshipRelevance(s.state.data, s.state.config.settings, s.state.Logger(), words);
  EXPECT_EQ(words, (TWords{"apple", "DESERT", "river"}));
}

TEST(OverallRelevance, LogsItsStepsOnlyWhenVerbose) {
  fwtest::TLearnedState s;
  s.TrainSequence();
  // The clock is pinned at 1000, so the scan's duration logs as 0 and the expected lines match
  // exactly.
  fw::SetClockForTesting([] { return fw::TMsTime{1000}; });
  // The relationship line logs 40, the averaged figure, not 36. "river desert" stops after the
  // simple figure because it is not positive, and "1 2 3" extracts no words and logs only the
  // first line.
  struct TCase {
    const char* text;
    TWords lines;
  } cases[] = {
      {"river mountain",
       {"Checking relevance", "Relevance=44%", "Checking 2 words against word relationship table",
        "Word relationship scan of 2 words took 0", "Relationship relevance=40%"}},
      {"river desert", {"Checking relevance", "Relevance=-14%"}},
      {"1 2 3", {"Checking relevance"}},
  };
  for (const TCase& c : cases) {
    s.frontend.ClearEvents();
    fw::OverallRelevance(s.state.data, s.state.config.settings, s.state.Logger(), c.text);
    EXPECT_EQ(s.frontend.LogTexts(), c.lines) << c.text;
  }
  // With verbose output off, nothing at all is logged, not even "Checking relevance".
  s.state.config.settings.verboseOutput = false;
  s.frontend.ClearEvents();
  fw::OverallRelevance(s.state.data, s.state.config.settings, s.state.Logger(), "river mountain");
  EXPECT_TRUE(s.frontend.LogTexts().empty());
  fw::SetClockForTesting(nullptr);
}

// Random learned states with duplicate links and strengths beyond the bound (as loaded data may hold):
// the engine scores every text as the plain search from the start of the links does, and always within
// -100..+100.
TEST(Scoring, AgreesWithThePlainSearchAndStaysWithinBounds) {
  std::mt19937 random(7);
  const TWords vocabulary = {"ALPHA",  "BRAVO",    "CHARLIE", "DELTA",  "ECHO",    "FOXTROT",
                             "GOLF",   "HOTEL",    "INDIA",   "JULIET", "KILO",    "LIMA",
                             "MIKE",   "NOVEMBER", "OSCAR",   "PAPA",   "QUEBEC",  "ROMEO",
                             "SIERRA", "TANGO",    "UNIFORM", "VICTOR", "WHISKEY", "XRAY"};
  const auto text = [&](int words) {
    std::string t;
    for (int i = 0; i < words; ++i) t += vocabulary[random() % vocabulary.size()] + " ";
    return t + "unknownword";
  };
  for (int round = 0; round < 20; ++round) {
    fwtest::TLearnedState s;
    s.state.config.settings.verboseOutput = false;
    // This first bound, 1..127, governs the learning below. A second bound is drawn before
    // scoring, so stored weights can lie beyond the bound in force.
    s.state.config.settings.maxWordWeight = 1 + static_cast<int32_t>(random() % 127);
    for (int k = 0; k < 30; ++k)
      s.Train(static_cast<int32_t>(random() % 21) - 10, text(2 + random() % 8).c_str());
    for (int k = 0; k < 40; ++k) {
      // Indices are drawn from 0..Count-1 and strengths from -128..127, so pairs repeat, both
      // directions occur, and strengths can exceed any bound.
      s.state.data.wordLinks.push_back(
          fw::TWordLink{static_cast<int32_t>(random() % s.state.data.wordWeights.Count()),
                        static_cast<int32_t>(random() % s.state.data.wordWeights.Count()),
                        static_cast<int8_t>(random() % 256 - 128)});
    }
    // The links were appended straight to the vector, so the index is synced before any lookup.
    s.state.data.wordLinkIndex.Sync(s.state.data.wordLinks);
    s.state.config.settings.maxWordWeight = 1 + static_cast<int32_t>(random() % 127);
    for (int k = 0; k < 30; ++k) {
      const std::string t = text(1 + random() % 30);
      TWords words = fw::ExtractWords(t, s.state.data.commonWords, s.state.config.settings);
      const int32_t relationship =
          fw::RelationshipRelevance(s.state.data, s.state.config.settings, s.state.Logger(), words);
      const int32_t overall =
          fw::OverallRelevance(s.state.data, s.state.config.settings, s.state.Logger(), t);
      // The literal helpers search the links from their start and serve as the reference answer
      // for both figures.
      ASSERT_EQ(relationship, fwtest::LiteralRelationshipRelevance(s.state, words)) << t;
      ASSERT_EQ(overall, fwtest::LiteralOverallRelevance(s.state, t)) << t;
      ASSERT_LE(std::abs(relationship), 100);
      ASSERT_LE(std::abs(overall), 100);
    }
  }
}

}  // namespace
