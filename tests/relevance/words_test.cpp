/*
 * Tests word extraction and its helpers. ExtractWords uppercases letters A to Z and treats markup,
 * references, digits and every other byte as separators. It folds possessives and plural S, drops
 * words outside the length bounds or in the common list, and keeps text order and repeats.
 * SortUnique then orders the words and drops repeats without regard to case. Every fixed case also
 * runs through LiteralExtractWords, and random markup compares the two forms over bounds that
 * include negative and crossed ones.
 */
#include "relevance/words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/common_words.h"
#include "helpers/literal_extract_words.h"
#include "helpers/markup_soup.h"
#include "helpers/recording_frontend.h"

namespace {

using TWords = std::vector<std::string>;

// Builds a common-word list through Assign, taking the words by value so callers can pass a braced
// list.
fw::TCommonWords Common(TWords words) {
  fw::TCommonWords common;
  common.Assign(std::move(words));
  return common;
}

// The common words of the two sentences below, and word lengths 3 to 12.
class ExtractWordsSentences : public testing::Test {
 protected:
  // DOESNT is listed because a plain apostrophe is dropped without splitting the word, so
  // "doesn't" reaches the list as DOESNT; "'really'" likewise becomes REALLY.
  fw::TCommonWords common = Common({"AND", "FOR", "HERE", "SAID", "THAT", "THE", "THEN", "WILL", "DOESNT"});
  TWords Extract(std::string_view text) const { return fw::ExtractWords(text, common, 3, 12); }
};

TEST_F(ExtractWordsSentences, PossessivesPluralsShortAndCommonWordsFold) {
  EXPECT_EQ(Extract("   and  here's to the cook's apples for the monsters' party  "),
            (TWords{"COOK", "APPLE", "MONSTER", "PARTY"}));
}

// Repeats such as the second COOK REPORT stay until SortUnique, which leaves one of each in
// alphabetical order.
TEST_F(ExtractWordsSentences, WordsKeepTheirOrderUntilSortUnique) {
  const char* text =
      "in the cook's $$$ (report) he said that if the city's river plan doesn't stop soon every farmer will "
      "get 'really' cross!!!, so thEn everyone everyone reads it the cook's report!";
  TWords words = Extract(text);
  EXPECT_EQ(words, (TWords{"COOK", "REPORT", "CITY", "RIVER", "PLAN", "STOP", "SOON", "EVERY", "FARMER",
                           "GET", "REALLY", "CROSS", "EVERYONE", "EVERYONE", "READ", "COOK", "REPORT"}));
  fw::SortUnique(words);
  EXPECT_EQ(words, (TWords{"CITY", "COOK", "CROSS", "EVERY", "EVERYONE", "FARMER", "GET", "PLAN", "READ",
                           "REALLY", "REPORT", "RIVER", "SOON", "STOP"}));
}

struct TWordsCase {
  const char* name;
  const char* text;
  int32_t minLength;
  int32_t maxLength;
  TWords words;
};

TEST(ExtractWords, LengthsApostrophesAndSeparators) {
  const fw::TCommonWords common = Common({"apple", "the"});
  // Length is judged on the word before the S is dropped: PHOTOGRAPHERS (13) is dropped at a
  // maximum of 12. An S is dropped only if what remains still meets the minimum, so NEWS and FIGS
  // stay at minimum 4 while PEARS becomes PEAR, and a double S, as in GLASS, is kept.
  const TWordsCase cases[] = {
      {"short words go, a four-letter S stays", "GET the NEWS", 4, 12, {"NEWS"}},
      {"the length is judged before the plural", "PHOTOGRAPHERS PHOTOGRAPHER", 4, 12, {"PHOTOGRAPHER"}},
      {"a double S is no plural", "glass lenses boss's", 4, 12, {"GLASS", "LENSE", "BOSS"}},
      {"'S goes anywhere in a word", "ROCK'STEADY", 4, 12, {"ROCKTEADY"}},
      {"digits split words", "IT'S 3D2Y", 4, 12, {}},
      {"markup, digits and punctuation only", "<b>12345</b> &amp; !!! ... &#8217;", 4, 12, {}},
      {"letters beyond A to Z split words",
       "Caf\xC3\xA9 au lait \xE4\xB8\xAD\xE6\x96\x87 d\xC3\xA9j\xC3\xA0",
       3,
       12,
       {"CAF", "LAIT"}},
      {"break tags and references separate",
       "apples<br>pears&nbsp;plums\r\nfigs",
       4,
       12,
       {"PEAR", "PLUM", "FIGS"}},
      {"common words match folded and in any case",
       "The apples, THE APPLE, pineapples",
       3,
       12,
       {"PINEAPPLE"}},
      {"typographic apostrophes split", "cook\xE2\x80\x99s", 4, 12, {"COOK"}},
      {"no empty words even with no lower bound", "  s  a ", 0, 12, {"S", "A"}},
      {"bounds that cross keep nothing", "words", 6, 4, {}},
  };
  for (const TWordsCase& c : cases) {
    EXPECT_EQ(fw::ExtractWords(c.text, common, c.minLength, c.maxLength), c.words) << c.name;
    EXPECT_EQ(fwtest::LiteralExtractWords(c.text, common, c.minLength, c.maxLength), c.words) << c.name;
  }
}

// This overload takes its bounds from the settings: FIVES stays whole at minimum 5 because FIVE
// would fall short, and BANANAS folds to the common BANANA.
TEST(ExtractWords, TakesLengthsAndCommonWordsFromTheProgramState) {
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.config.settings.minWordLength = 5;
  state.data.commonWords.Add("BANANA");
  EXPECT_EQ(fw::ExtractWords("four fives banana bananas", state.data.commonWords, state.config.settings),
            (TWords{"FIVES"}));
}

// The one-sweep form against the step-by-step one, over bounds at and beyond the edges.
TEST(ExtractWords, SweepEqualsTheStepsOnRandomText) {
  const fw::TCommonWords common = Common({"WORD", "APPLE", "SS", "S", "AAA"});
  // The bounds cover a minimum at or below zero, a narrow range, and a minimum above the maximum.
  const std::pair<int32_t, int32_t> bounds[] = {{4, 12}, {3, 12}, {1, 5}, {0, 3}, {-2, 2}, {6, 4}};
  std::mt19937 rng(7);
  for (int i = 0; i < 1500; ++i) {
    const std::string text = fwtest::MarkupSoup(rng, 30);
    for (const auto& [low, high] : bounds) {
      ASSERT_EQ(fw::ExtractWords(text, common, low, high),
                fwtest::LiteralExtractWords(text, common, low, high))
          << text << " bounds " << low << ".." << high;
    }
  }
}

// Empty pieces between separators and at the start are kept and a trailing one is not, so ","
// gives one empty piece. Matching is case sensitive, and an empty separator returns the text
// whole.
TEST(SplitText, EmptyPiecesBetweenSeparatorsButNoneAtTheEnd) {
  const struct {
    const char* text;
    const char* separator;
    TWords pieces;
  } cases[] = {
      {"A B", " ", {"A", "B"}},
      {"  A", " ", {"", "", "A"}},
      {"A,,B", ",", {"A", "", "B"}},
      {"A,B,", ",", {"A", "B"}},
      {",", ",", {""}},
      {"", ",", {}},
      {"AxyBxyC", "xy", {"A", "B", "C"}},
      {"aXb", "x", {"aXb"}},
      {"text", "", {"text"}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::SplitText(c.text, c.separator), c.pieces)
        << '"' << c.text << "\" on \"" << c.separator << '"';
  }
}

TEST(LettersOnly, KeepsSpacesAndCapitalsAtTheSameLength) {
  // Only capitals A to Z survive: the lowercase b, the digit, each byte of the two-byte é, the tab
  // and the apostrophe each become one space, so the length is unchanged.
  EXPECT_EQ(fw::LettersOnly("Ab9 Z-\xC3\xA9\t'S"), "A   Z     S");  // each byte of a character a space
  EXPECT_EQ(fw::LettersOnly(""), "");
}

// Among equal entries the first met is kept, so "Apple" outlasts "apple" and "APPLE".
TEST(SortUnique, SortsWithoutCaseAndKeepsTheFirstOfEqualEntries) {
  TWords list{"pear", "Apple", "apple", "PEAR", "banana", "APPLE"};
  fw::SortUnique(list);
  EXPECT_EQ(list, (TWords{"Apple", "banana", "pear"}));
  TWords empty;
  fw::SortUnique(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(IsCommonWord, MatchesWholeWordsWithoutCase) {
  fw::TCommonWords common;
  for (const char* w : {"blah", "test", "aaa"}) common.Add(w);
  for (const char* w : {"test", "AAA", "blah", "Blah"}) EXPECT_TRUE(fw::IsCommonWord(w, common)) << w;
  // Matching is whole-word, so prefixes, extensions and the empty string are not common.
  for (const char* w : {"xblah", "tes", "tests", ""}) EXPECT_FALSE(fw::IsCommonWord(w, common)) << w;
  EXPECT_FALSE(fw::IsCommonWord("the", fw::TCommonWords()));
}

}  // namespace
