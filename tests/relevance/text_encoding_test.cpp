// Relevance does not move with the text's encoding: articles held in UTF-8 learn, score and match keywords
// exactly as the same articles did in Windows-1252, since only a-z and A-Z are letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp1252.h"
#include "core/html_to_text.h"
#include "learned_state.h"
#include "relevance/keyword_sets.h"
#include "relevance/relationship_relevance.h"
#include "relevance/words.h"

namespace {

// News items as feeds send them, written in Windows-1252: accents, curly quotes, dashes, ellipses, the
// euro sign, references and markup.
const char* const kArticles[] = {
    "Caf\xE9 owners \x93protest\x94 new rules \x96 the city council\x92s plan for terraces",
    "Stra\xDF"
    "enbahn closures in M\xFCnchen \x85 traffic chaos expected &#8217;til Monday",
    "<p>Na\xEFve r\xE9sum\xE9 tips: salaries rise \x80 100 a month</p> &mdash; career advice",
    "Tokyo markets &amp; the yen \x97 traders expect \x84stable\x93 rates; &#x4E2D; analysts agree",
    "Football: K\xF8"
    "benhavn beat Malm\xF6 2\x96"
    "1 in the derby \x96 fans celebrate the derby win",
};
const int kRatings[] = {7, -4, 5, 9, -2};

}  // namespace

TEST(TextEncoding, LearningScoringAndKeywordsDoNotMoveWithTheEncoding) {
  fwtest::TLearnedState before;  // Windows-1252, as text was held before
  fwtest::TLearnedState after;   // UTF-8
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(kArticles); ++i) {
      before.Train(kRatings[i], kArticles[i]);
      after.Train(kRatings[i], fw::Cp1252ToUtf8(kArticles[i]).c_str());
    }
  }
  ASSERT_EQ(before.state.data.wordWeights.Count(), after.state.data.wordWeights.Count());
  for (int32_t i = 0; i < before.state.data.wordWeights.Count(); ++i) {
    EXPECT_EQ(before.state.data.wordWeights.KeyAt(i), after.state.data.wordWeights.KeyAt(i));
    EXPECT_EQ(before.state.data.wordWeights.ValueAt(i), after.state.data.wordWeights.ValueAt(i));
  }
  ASSERT_EQ(before.state.data.wordLinks.size(), after.state.data.wordLinks.size());
  for (size_t i = 0; i < before.state.data.wordLinks.size(); ++i) {
    EXPECT_EQ(before.state.data.wordLinks[i].wordA, after.state.data.wordLinks[i].wordA);
    EXPECT_EQ(before.state.data.wordLinks[i].wordB, after.state.data.wordLinks[i].wordB);
    EXPECT_EQ(before.state.data.wordLinks[i].strength, after.state.data.wordLinks[i].strength);
  }
  for (const char* article : kArticles) {
    const std::string utf8 = fw::Cp1252ToUtf8(article);
    SCOPED_TRACE(utf8);
    EXPECT_EQ(fw::ExtractWords(article, before.state.data.commonWords, before.state.config.settings),
              fw::ExtractWords(utf8, after.state.data.commonWords, after.state.config.settings));
    EXPECT_EQ(fw::ExtractWords(fw::HtmlToText(article, false), before.state.data.commonWords,
                               before.state.config.settings),
              fw::ExtractWords(fw::HtmlToText(utf8, false), after.state.data.commonWords,
                               after.state.config.settings));
    EXPECT_EQ(
        fw::OverallRelevance(before.state.data, before.state.config.settings, before.state.Logger(), article),
        fw::OverallRelevance(after.state.data, after.state.config.settings, after.state.Logger(), utf8));
  }
}
