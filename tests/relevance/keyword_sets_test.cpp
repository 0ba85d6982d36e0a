/*
 * Table tests of ScanKeywordSets: each row gives keyword sets, the set names the feed lists, a
 * text, and the expected matched text and match count. The table pins the matching rules: terms
 * are split on commas, all must occur, "!" negates a term, only A to Z are upper-cased, and empty
 * lines or terms never match. Set names are compared exactly. Other tests check the verbose log of
 * one scan and FindKeywordSet's exact-name lookup.
 */
#include "relevance/keyword_sets.h"

#include <gtest/gtest.h>

#include "core/app_state.h"
#include "helpers/recording_frontend.h"

namespace {

using TLines = std::vector<std::string>;

// matched is the matched lines, upper-cased and joined; count is the number of distinct lines that
// matched.
struct TScanCase {
  const char* name;
  std::vector<fw::TKeywordSet> sets;
  TLines feedSets;  // the names the feed lists
  const char* text;
  const char* matched;
  int32_t count;
};

class KeywordSets : public testing::TestWithParam<TScanCase> {};

TEST_P(KeywordSets, MatchLinesAgainstTheText) {
  const TScanCase& c = GetParam();
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  fw::TFeed feed;
  feed.keywordSets = c.feedSets;
  // Starts with stale values, so rows expecting "" and 0 prove the scan overwrites both fields
  // instead of keeping or appending to them.
  fw::TKeywordScanResult result{"left over", 9};
  fw::ScanKeywordSets(state.Logger(), feed, c.sets, c.text, result);
  EXPECT_EQ(result.matchedKeywords, c.matched);
  EXPECT_EQ(result.matchCount, c.count);
}

// Holds "pineapple", so a term matches as a substring anywhere in the text, not only as a whole
// word.
const char* kFruit = "Fresh pineapple and melon from New York";

// Lines join with " & " in the order the feed lists its sets, not the order of the set vector; the
// same line in two sets, or a line found inside a matched line, counts once; a space after a comma
// stays in the term, and a doubled space in a phrase does not match the text's single space.
INSTANTIATE_TEST_SUITE_P(
    Table, KeywordSets,
    testing::Values(
        TScanCase{"SubstringInAnyCase", {{"s", {"apple"}}}, {"s"}, kFruit, "APPLE", 1},
        TScanCase{"AllTermsMustOccur", {{"s", {"apple,pear"}}}, {"s"}, kFruit, "", 0},
        TScanCase{"BothTermsOccur", {{"s", {"apple,melon"}}}, {"s"}, kFruit, "APPLE,MELON", 1},
        TScanCase{"NegatedTermAbsent", {{"s", {"apple,!pear"}}}, {"s"}, kFruit, "APPLE,!PEAR", 1},
        TScanCase{"NegatedTermPresent", {{"s", {"apple,!melon"}}}, {"s"}, kFruit, "", 0},
        TScanCase{"NegationAlone", {{"s", {"!pear"}}}, {"s"}, kFruit, "!PEAR", 1},
        TScanCase{"SpaceAfterCommaIsPartOfTheTerm",
                  {{"s", {"apple, melon", "melon, apple"}}},
                  {"s"},
                  kFruit,
                  "APPLE, MELON",
                  1},
        TScanCase{"PhraseWithOneSpace", {{"s", {"new york", "new  york"}}}, {"s"}, kFruit, "NEW YORK", 1},
        TScanCase{"TwoLinesInSetOrder",
                  {{"a", {"melon"}}, {"b", {"apple"}}},
                  {"b", "a"},
                  kFruit,
                  "APPLE & MELON",
                  2},
        TScanCase{"SameLineInTwoSetsCountsOnce",
                  {{"a", {"melon"}}, {"b", {"Melon"}}},
                  {"a", "b"},
                  kFruit,
                  "MELON",
                  1},
        TScanCase{"LineInsideAListedLineCountsOnce",
                  {{"a", {"apple and"}}, {"b", {"apple"}}},
                  {"a", "b"},
                  kFruit,
                  "APPLE AND",
                  1},
        TScanCase{"EmptyLineAndEmptyTermsNeverMatch",
                  {{"s", {"", ",apple", "apple,,melon", ","}}},
                  {"s"},
                  kFruit,
                  "",
                  0},
        TScanCase{"TrailingCommaAddsNoTerm", {{"s", {"apple,"}}}, {"s"}, kFruit, "APPLE,", 1},
        TScanCase{"BareNegationAlwaysHolds", {{"s", {"!"}}}, {"s"}, kFruit, "!", 1},
        TScanCase{"SetNamesAreCaseSensitive", {{"Fruit", {"apple"}}}, {"fruit", "none"}, kFruit, "", 0},
        TScanCase{"FirstSetOfANameWins", {{"s", {"pear"}}, {"s", {"apple"}}}, {"s"}, kFruit, "", 0},
        TScanCase{"NoSetsNamed", {{"s", {"apple"}}}, {}, kFruit, "", 0},
        TScanCase{"OnlyAToZAreUpperCased",
                  {{"s", {"caf\xC3\xA9"}}},
                  {"s"},
                  "Un caf\xC3\xA9 noir",
                  "CAF\xC3\xA9",
                  1}),
    [](const testing::TestParamInfo<TScanCase>& info) { return std::string(info.param.name); });

// With verbose output on, every listed set that exists and every line is logged: an empty line
// logs "No keywords", a miss logs its own line, and the set "missing" logs nothing.
TEST(ScanKeywordSets, LogsEachSetAndLineWhenVerbose) {
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.config.settings.verboseOutput = true;
  fw::TFeed feed;
  feed.keywordSets = {"fruit", "missing"};
  fw::TKeywordScanResult result;
  fw::ScanKeywordSets(state.Logger(), feed, {{"fruit", {"apple", "", "pear"}}}, kFruit, result);
  EXPECT_EQ(frontend.LogTexts(), (TLines{"Scanning keyword set fruit", "Searching for APPLE", "No keywords",
                                         "Searching for PEAR", "No match found for PEAR"}));
  // Clears the recorded log so the second scan's output is seen alone.
  frontend.ClearEvents();
  state.config.settings.verboseOutput = false;
  fw::ScanKeywordSets(state.Logger(), feed, {{"fruit", {"apple", "", "pear"}}}, kFruit, result);
  EXPECT_TRUE(frontend.LogTexts().empty());
}

// The lookup is exact and first-wins: "news" finds the set holding "b", not "News" and not the
// later "c", and "NEWS" finds nothing.
TEST(FindKeywordSet, FindsTheFirstSetOfExactlyThatName) {
  const std::vector<fw::TKeywordSet> sets = {{"News", {"a"}}, {"news", {"b"}}, {"news", {"c"}}};
  ASSERT_NE(fw::FindKeywordSet(sets, "news"), nullptr);
  EXPECT_EQ(fw::FindKeywordSet(sets, "news")->keywords, TLines{"b"});
  EXPECT_EQ(fw::FindKeywordSet(sets, "NEWS"), nullptr);
}

}  // namespace
