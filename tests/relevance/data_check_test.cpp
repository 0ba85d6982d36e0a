/*
 * Tests CheckData against a table of stored words. Each row stores words and links between every
 * ordered pair of them, then runs the check. It then expects only the kept words to remain, in
 * their stored order and with their weights, and only the links among them, renumbered to the new
 * positions and found again through the link index. The changed flag must be set only when a word
 * went. A second test checks that the check reports progress to the front end and hides it at the
 * end.
 */
#include "relevance/data_check.h"

#include <gtest/gtest.h>

#include "learned_state.h"

namespace {

using TWords = std::vector<std::string>;

// Reads the keys by position, so comparing with the kept list also checks that removal keeps the
// survivors in their stored order.
TWords Keys(const fw::TShortIntMap& map) {
  TWords keys;
  for (int32_t i = 0; i < map.Count(); ++i) keys.push_back(map.KeyAt(i));
  return keys;
}

// One row: the words stored, the common-word list, and the words expected to survive, in stored
// order.
struct TCheckCase {
  const char* name;
  TWords stored;
  TWords common;
  TWords kept;
};

class DataCheck : public testing::TestWithParam<TCheckCase> {};

// Links among all stored words in both directions; afterwards exactly the links among kept words remain,
// naming the same words by their new positions, with their strengths, in their order.
TEST_P(DataCheck, RemovesWordsTheRulesNoLongerProduceWithTheirLinks) {
  const TCheckCase& c = GetParam();
  fwtest::TLearnedState s;
  s.state.data.commonWords.Assign(c.common);
  for (size_t i = 0; i < c.stored.size(); ++i)
    s.state.data.wordWeights.Add(c.stored[i], static_cast<int8_t>(i + 1));
  // Gives each direction its own strength, so a swapped link is caught: APPLE -> PEAR is (35 + 12
  // + 65) % 100 = 12, PEAR -> APPLE is (28 + 15 + 80) % 100 = 23.
  const auto strengthOf = [](const std::string& a, const std::string& b) {
    return static_cast<int8_t>((a.size() * 7 + b.size() * 3 + a[0]) % 100);
  };
  for (const std::string& a : c.stored) {
    for (const std::string& b : c.stored) {
      if (a == b) continue;
      // Positions are read before the check, so these links name the old positions; the expected
      // links below read Position again afterwards and get the new ones.
      s.state.data.wordLinks.push_back({s.Position(a), s.Position(b), strengthOf(a, b)});
    }
  }
  // The index must agree with the hand-built vector before the check, or lookups inside CheckData
  // would miss these links.
  s.state.data.wordLinkIndex.Rebuild(s.state.data.wordLinks);
  fw::CheckData(s.state.data, s.state.config.settings, *s.state.frontend);

  EXPECT_EQ(Keys(s.state.data.wordWeights), c.kept);
  fw::TWordLinks expected;
  for (const std::string& a : c.kept) {
    for (const std::string& b : c.kept) {
      // Kept words are a subsequence of the stored words, so walking them in the same nested order
      // gives the order the surviving links must keep.
      if (a != b) expected.push_back({s.Position(a), s.Position(b), strengthOf(a, b)});
    }
  }
  ASSERT_EQ(s.state.data.wordLinks.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(s.state.data.wordLinks[i].wordA, expected[i].wordA);
    EXPECT_EQ(s.state.data.wordLinks[i].wordB, expected[i].wordB);
    EXPECT_EQ(s.state.data.wordLinks[i].strength, expected[i].strength);
    // The lookup must return position i, so the index was rebuilt for the shortened vector.
    EXPECT_EQ(fw::FindWordLink(s.state.data, expected[i].wordA, expected[i].wordB), static_cast<int32_t>(i));
  }
  for (const std::string& word : c.kept) {
    EXPECT_EQ(s.Weight(word), std::find(c.stored.begin(), c.stored.end(), word) - c.stored.begin() + 1);
  }
  // NothingToRemove and Empty expect the flag to stay clear: nothing went, so there is nothing to
  // save.
  EXPECT_EQ(s.state.data.wordWeightsChanged.load(), c.kept.size() != c.stored.size());
}

// Both "THEIR" and "their" go with the common word "Their", so common words match here in any
// case; EXTRAORDINARILY goes as overlong, APPLES goes while APPLE stays, and words holding markup
// characters or an apostrophe go.
INSTANTIATE_TEST_SUITE_P(
    Table, DataCheck,
    testing::Values(
        TCheckCase{"ShortWord", {"APPLE", "IT", "PEAR"}, {}, {"APPLE", "PEAR"}},
        TCheckCase{"NothingToRemove", {"RIVER", "MOUNTAIN", "DESERT"}, {}, {"RIVER", "MOUNTAIN", "DESERT"}},
        TCheckCase{"CommonAndOverlongWords",
                   {"THEIR", "APPLE", "EXTRAORDINARILY", "PEAR", "their"},
                   {"Their"},
                   {"APPLE", "PEAR"}},
        TCheckCase{
            "PluralsTheRulesWouldFold", {"APPLES", "APPLE", "CROSS", "NEWS"}, {}, {"APPLE", "CROSS", "NEWS"}},
        TCheckCase{
            "MarkupHidesNoLaterWord", {"APPLE", "<B", "PEAR", "PL>UM", "FIG'S"}, {}, {"APPLE", "PEAR"}},
        TCheckCase{"Empty", {}, {}, {}}),
    [](const testing::TestParamInfo<TCheckCase>& info) { return std::string(info.param.name); });

// Twenty words, WORDA to WORDT, give the check a run of words to step through.
TEST(DataCheckProgress, StepsThroughTheWordsAndHidesTheSplash) {
  fwtest::TLearnedState s;
  for (int i = 0; i < 20; ++i)
    s.state.data.wordWeights.Add("WORD" + std::string(1, static_cast<char>('A' + i)), 1);
  fw::CheckData(s.state.data, s.state.config.settings, *s.state.frontend);
  const auto events = s.frontend.Events();
  ASSERT_FALSE(events.empty());
  // rfind at position 0 only matches at the start, so this checks that the first event begins with
  // the progress text.
  EXPECT_EQ(events.front().rfind("progress: Checking data...", 0), 0u);
  EXPECT_EQ(events.back(), "hide progress");
}

}  // namespace
