/*
 * Tests learning from ratings. LearnFromText and ReinforceWordLinks move word weights and word
 * links by a rating and clamp them to maxWordWeight. ApplyPendingRatings learns each newly
 * recorded rating, un-learns the rating an article had before, teaches the calibrated model from
 * the same clicks and rescores articles. Tests compare the pass with a literal reference and with
 * a calibrated model learned once from the final ratings. They also run it against concurrent
 * clicks, through a save and reload of the article and model files, and under both relevance
 * models. The helpers build keyword-found articles, articles admitted while the model was cold,
 * and a set of rated volcano and garden articles.
 */
#include "relevance/learning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "core/article_files.h"
#include "core/data_files.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "core/html_to_text.h"
#include "helpers/literal_relevance.h"
#include "helpers/temp_dir.h"
#include "learned_state.h"
#include "relevance/model_words.h"
#include "relevance/relevance_model.h"
#include "relevance/words.h"

namespace {

using TWords = std::vector<std::string>;

// Each weight is the sum of the ratings of the texts holding the word, doubled: RIVER 9 + 8 - 8 =
// 9 per round, so 18; MOUNTAIN 9 - 3 + 7 = 13, so 26. "river's", "forests" and "mountain's" count
// as their base words.
TEST(Learning, TheTrainingSequenceTwiceGivesItsWeightsAndLinks) {
  fwtest::TLearnedState s;
  s.TrainSequence();
  for (const auto& [word, weight] :
       {std::pair{"RIVER", 18}, {"MOUNTAIN", 26}, {"FOREST", 20}, {"DESERT", -32}}) {
    EXPECT_EQ(s.Weight(word), weight) << word;
  }
  struct TLink {
    const char* a;
    const char* b;
    int32_t strength;
  } links[] = {{"RIVER", "MOUNTAIN", 18}, {"RIVER", "FOREST", 16},    {"RIVER", "DESERT", -16},
               {"DESERT", "FOREST", -10}, {"DESERT", "MOUNTAIN", -6}, {"FOREST", "MOUNTAIN", 14}};
  for (const TLink& l : links) {
    EXPECT_EQ(s.Strength(l.a, l.b), l.strength) << l.a << "->" << l.b;
    EXPECT_EQ(s.Strength(l.b, l.a), l.strength) << l.b << "->" << l.a;
  }
  // Six word pairs, each linked once per direction, give twelve links; training the same pair
  // again moves the existing link rather than adding one.
  EXPECT_EQ(s.state.data.wordLinks.size(), 12u);
  EXPECT_TRUE(s.state.data.wordWeightsChanged);
}

// A hundred ratings of +10 would reach 1000, but every weight and link stops at the bound of 50.
// With all four words at the bound, relevance is 100.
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
  TWords words = fw::ExtractWords("river desert river mountain desert forest", s.state.data.commonWords,
                                  s.state.config.settings);
  EXPECT_EQ(fw::RelationshipRelevance(s.state.data, s.state.config.settings, s.state.Logger(), words), 100);
  // Only RIVER and DESERT are in the new text, so they and their link go down to -50, while RIVER
  // -> MOUNTAIN keeps its 50.
  s.Train(-10, "river desert", 100);
  EXPECT_EQ(s.Weight("RIVER"), -50);
  EXPECT_EQ(s.Weight("DESERT"), -50);
  EXPECT_EQ(s.Strength("RIVER", "DESERT"), -50);
  EXPECT_EQ(s.Strength("DESERT", "RIVER"), -50);
  EXPECT_EQ(s.Strength("RIVER", "MOUNTAIN"), 50);
  words = fw::ExtractWords("river desert desert", s.state.data.commonWords, s.state.config.settings);
  EXPECT_EQ(fw::RelationshipRelevance(s.state.data, s.state.config.settings, s.state.Logger(), words), -100);
}

// One clamp case: the bound, an optional starting link strength, a rating, and the expected weight
// of a new word and strength afterwards.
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
  s.state.config.settings.maxWordWeight = c.maxWordWeight;
  // RIVER takes position 0 and MOUNTAIN position 1, which is what the links {0, 1} and {1, 0}
  // below refer to.
  s.state.data.wordWeights.Add("RIVER", 0);
  s.state.data.wordWeights.Add("MOUNTAIN", 0);
  if (c.startStrength != 0) {
    s.state.data.wordLinks = {{0, 1, static_cast<int8_t>(c.startStrength)},
                              {1, 0, static_cast<int8_t>(c.startStrength)}};
    s.state.data.wordLinkIndex.Rebuild(s.state.data.wordLinks);
  }
  s.Train(c.rating, "river mountain freshword");
  EXPECT_EQ(s.Weight("FRESHWORD"), c.weight);
  EXPECT_EQ(s.Strength("RIVER", "MOUNTAIN"), c.strength);
  // A new link takes the same clamped amount as a new word's weight.
  EXPECT_EQ(s.Strength("RIVER", "FRESHWORD"), c.weight);
}

// UpTo127: 120 + 10 = 130, clamped to 127. UnderTheBound: 30 + 10 = 40 stays.
// FirstRatingAboveASmallBound: 10 becomes 5 on the first step. StoredBeyondALoweredBound: a stored
// 100 minus 1 is 99, clamped to the new bound 5.
INSTANTIATE_TEST_SUITE_P(Table, LearningClamps,
                         testing::Values(TClampCase{"UpTo127", 127, 120, 10, 10, 127},
                                         TClampCase{"DownToMinus127", 127, -120, -10, -10, -127},
                                         TClampCase{"UnderTheBound", 50, 30, 10, 10, 40},
                                         TClampCase{"FirstRatingAboveASmallBound", 5, 0, 10, 5, 5},
                                         TClampCase{"FirstRatingBelowASmallBound", 5, 0, -8, -5, -5},
                                         TClampCase{"StoredBeyondALoweredBound", 5, 100, -1, -1, 5}),
                         [](const testing::TestParamInfo<TClampCase>& info) {
                           return std::string(info.param.name);
                         });

// A zero rating adds no word, no link, sets no changed flag and writes no log line.
TEST(Learning, RatingZeroChangesNothingAndLogsNothing) {
  fwtest::TLearnedState s;
  s.Train(0, "river mountain");
  EXPECT_EQ(s.state.data.wordWeights.Count(), 0);
  EXPECT_TRUE(s.state.data.wordLinks.empty());
  EXPECT_FALSE(s.state.data.wordWeightsChanged);
  EXPECT_TRUE(s.frontend.LogTexts().empty());
}

// With rating 3, RIVER moves once per occurrence (3 x 3 = 9), but the RIVER-MOUNTAIN link moves
// once in each direction, so it is 3 and there are only two links.
TEST(Learning, ARepeatedWordMovesPerOccurrenceAndItsLinksOncePerDirection) {
  fwtest::TLearnedState s;
  s.Train(3, "river river river mountain");
  EXPECT_EQ(s.Weight("RIVER"), 9);
  EXPECT_EQ(s.Weight("MOUNTAIN"), 3);
  EXPECT_EQ(s.Strength("RIVER", "MOUNTAIN"), 3);
  EXPECT_EQ(s.Strength("MOUNTAIN", "RIVER"), 3);
  EXPECT_EQ(s.state.data.wordLinks.size(), 2u);
  EXPECT_EQ(s.frontend.LogTexts(), (TWords{"Updating relevance", "Updating rel table"}));
}

// Links {0, 1, 4} and {0, 1, 9} duplicate APPLE -> PEAR: only the first moves (4 + 2 = 6). PEAR ->
// APPLE is new and appended with strength 2. GHOST is unknown and links nothing. The word list
// comes back sorted, with "PEAR" dropped as a duplicate of "pear".
TEST(ReinforceWordLinks, MovesTheFirstOfDuplicateLinksAndSkipsUnknownWords) {
  fwtest::TLearnedState s;
  s.state.data.wordWeights.Add("APPLE", 1);
  s.state.data.wordWeights.Add("PEAR", 1);
  s.state.data.wordLinks = {{0, 1, 4}, {0, 1, 9}};
  s.state.data.wordLinkIndex.Rebuild(s.state.data.wordLinks);
  TWords words = {"pear", "ghost", "apple", "PEAR"};
  fw::ReinforceWordLinks(s.state.data, s.state.config.settings, s.state.Logger(), words, 2);
  EXPECT_EQ(words, (TWords{"apple", "ghost", "pear"}));
  ASSERT_EQ(s.state.data.wordLinks.size(), 3u);
  EXPECT_EQ(s.state.data.wordLinks[0].strength, 6);
  EXPECT_EQ(s.state.data.wordLinks[1].strength, 9);
  EXPECT_EQ(s.state.data.wordLinks[2].wordA, 1);
  EXPECT_EQ(s.state.data.wordLinks[2].wordB, 0);
  EXPECT_EQ(s.state.data.wordLinks[2].strength, 2);
}

// Starts as a keyword match at relevance 101, so a test can tell when a pass rewrites its reason
// and relevance.
fw::TItem Article(const std::string& title, const std::string& description) {
  fw::TItem a;
  a.title = title;
  a.description = description;
  a.reason = "Keyword: RIVER";
  a.relevance = 101;
  return a;
}

// Rivers rated 5 and Deserts rated -4 are learned in one pass. RIVER comes from the title and VIEW
// from "views" inside the markup. DRY is too short to be a word. The saved flag is cleared on the
// rated article.
TEST(ApplyPendingRatings, LearnsRatingsUnlearnsTheLastOneAndRescores) {
  fwtest::TLearnedState s;
  s.state.config.settings.verboseOutput = false;
  s.state.articleList.articles = {Article("Rivers", "<b>mountain</b> views"), Article("Deserts", "dry"),
                                  Article("Unrated", "river")};
  s.state.articleList.articles[0].kept = true;
  s.state.articleList.articles[0].saved = true;
  fw::RecordRating(s.state.articleList, s.state.articleList.articles[0], 5);
  fw::RecordRating(s.state.articleList, s.state.articleList.articles[1], -4);
  fw::ApplyPendingRatings(s.state);
  EXPECT_EQ(s.frontend.LogTexts(), (TWords{"Setting relevance for article: Rivers to 5",
                                           "Setting relevance for article: Deserts to -4"}));
  EXPECT_EQ(s.Weight("RIVER"), 5);
  EXPECT_EQ(s.Weight("VIEW"), 5);
  EXPECT_EQ(s.Weight("DRY"), -1000);  // three letters: no word
  EXPECT_EQ(s.Weight("DESERT"), -4);
  EXPECT_FALSE(s.state.articleList.articles[0].saved);
  EXPECT_EQ(s.state.articleList.articles[2].reason, "Keyword: RIVER");  // not rated: untouched

  // Clicked to -3 and then to -2 before the next pass: from 5 to -2.
  s.frontend.ClearEvents();
  s.state.articleList.articles[0].saved = true;
  // Two clicks before a pass keep previousRating at 5, the rating last learned, so the pass
  // un-learns 5 and learns -2: RIVER goes 5 - 5 - 2 = -2.
  fw::RecordRating(s.state.articleList, s.state.articleList.articles[0], -3);
  fw::RecordRating(s.state.articleList, s.state.articleList.articles[0], -2);
  EXPECT_EQ(s.state.articleList.articles[0].previousRating, 5);
  fw::ApplyPendingRatings(s.state);
  EXPECT_EQ(s.frontend.LogTexts(), (TWords{"Updating relevance for article: Rivers from 5 to -2"}));
  EXPECT_EQ(s.Weight("RIVER"), -2);
  EXPECT_EQ(s.Weight("MOUNTAIN"), -2);
  EXPECT_EQ(s.Strength("RIVER", "VIEW"), -2);
  EXPECT_FALSE(s.state.articleList.articles[0].saved);
  EXPECT_FALSE(s.state.articleList.articles[0].ratingChanged);
  EXPECT_EQ(s.state.articleList.articles[0].relevance, -2 * 100 / 50);
  EXPECT_EQ(s.state.articleList.articles[0].reason, "Article found, relevance=-4%");
  // Deserts was rated in the first pass and keeps that result: -4 under the bound 50 is -8
  // percent.
  EXPECT_EQ(s.state.articleList.articles[1].reason, "Article found, relevance=-8%");

  // Nothing pending: nothing happens.
  s.frontend.ClearEvents();
  fw::ApplyPendingRatings(s.state);
  EXPECT_TRUE(s.frontend.LogTexts().empty());
}

// The engine's pass must give exactly what the literal reference gives. The input is twelve random
// articles from a 16-word vocabulary, then 15 passes of six random clicks from -10 to 10. After
// each pass the weights text, every link in order, and every relevance and reason are compared.
// The fixed seed makes the run repeatable.
TEST(ApplyPendingRatings, MatchesThePlainSearchOverManyRatings) {
  std::mt19937 random(99);
  const TWords vocabulary = {"AMBER",  "BASALT", "CEDAR", "DUNE",   "EMBER", "FJORD", "GLACIER", "HARBOR",
                             "ISLAND", "JUNGLE", "KARST", "LAGOON", "MESA",  "NORTH", "OASIS",   "PRAIRIE"};
  fwtest::TLearnedState engine;
  fwtest::TLearnedState plain;
  engine.state.config.settings.verboseOutput = false;
  // A bound of 20 is low enough that repeated ratings clamp, so both versions must clamp the same
  // way.
  for (fwtest::TLearnedState* s : {&engine, &plain}) s->state.config.settings.maxWordWeight = 20;
  for (int k = 0; k < 12; ++k) {
    std::string text;
    for (int w = 2 + static_cast<int>(random() % 10); w > 0; --w)
      text += vocabulary[random() % vocabulary.size()] + " ";
    engine.state.articleList.articles.push_back(Article("t", text));
    plain.state.articleList.articles.push_back(Article("t", text));
  }
  for (int pass = 0; pass < 15; ++pass) {
    for (int click = 0; click < 6; ++click) {
      const size_t a = random() % engine.state.articleList.articles.size();
      const int32_t rating = static_cast<int32_t>(random() % 21) - 10;
      fw::RecordRating(engine.state.articleList, engine.state.articleList.articles[a], rating);
      fw::RecordRating(plain.state.articleList, plain.state.articleList.articles[a], rating);
    }
    fw::ApplyPendingRatings(engine.state);
    fwtest::LiteralApplyPendingRatings(plain.state);
    ASSERT_EQ(engine.state.data.wordWeights.ToText(), plain.state.data.wordWeights.ToText())
        << "pass " << pass;
    ASSERT_EQ(engine.state.data.wordLinks.size(), plain.state.data.wordLinks.size());
    for (size_t i = 0; i < plain.state.data.wordLinks.size(); ++i) {
      const fw::TWordLink& e = engine.state.data.wordLinks[i];
      const fw::TWordLink& p = plain.state.data.wordLinks[i];
      ASSERT_TRUE(e.wordA == p.wordA && e.wordB == p.wordB && e.strength == p.strength) << "link " << i;
    }
    for (size_t i = 0; i < plain.state.articleList.articles.size(); ++i) {
      ASSERT_EQ(engine.state.articleList.articles[i].relevance,
                plain.state.articleList.articles[i].relevance);
      ASSERT_EQ(engine.state.articleList.articles[i].reason, plain.state.articleList.articles[i].reason);
    }
  }
}

// A click that lands while a learning pass runs is never lost: whatever the interleaving, once the clicks
// have stopped and one more pass has run, every word of the article carries exactly the last rating clicked
// (ratings of -10..+10 under a bound of 127 never clamp, so learning and un-learning cancel exactly).
TEST(ApplyPendingRatings, AClickDuringAPassIsNeverLost) {
  fwtest::TLearnedState s;
  s.state.config.settings.verboseOutput = false;
  s.state.config.settings.maxWordWeight = 127;
  s.state.articleList.articles = {Article("Harbor", "lighthouse ferry"),
                                  Article("Glacier", "valley moraine")};
  s.state.articleList.articles[0].kept = true;
  std::atomic<bool> clicking{true};
  // Passes run over and over on another thread while this thread records ratings on the same
  // article list, so clicks land before, during and after passes.
  std::thread scan([&] {
    while (clicking) fw::ApplyPendingRatings(s.state);
  });
  std::mt19937 random(3);
  // The last rating clicked for each article, which is what its words must carry at the end.
  int32_t last[2] = {0, 0};
  for (int click = 0; click < 3000; ++click) {
    const size_t a = random() % 2;
    last[a] = static_cast<int32_t>(random() % 21) - 10;
    fw::RecordRating(s.state.articleList, s.state.articleList.articles[a], last[a]);
    // Yielding now and then lets the scanning thread run between clicks.
    if (click % 64 == 0) std::this_thread::yield();
  }
  clicking = false;
  scan.join();
  // One more pass after the join picks up a click recorded after the last concurrent pass ended.
  fw::ApplyPendingRatings(s.state);
  for (const std::string word : {"HARBOR", "LIGHTHOUSE", "FERRY"}) EXPECT_EQ(s.Weight(word), last[0]) << word;
  for (const std::string word : {"GLACIER", "VALLEY", "MORAINE"}) EXPECT_EQ(s.Weight(word), last[1]) << word;
  EXPECT_EQ(s.Strength("HARBOR", "FERRY"), last[0]);
  EXPECT_EQ(s.Strength("MORAINE", "VALLEY"), last[1]);
  EXPECT_FALSE(s.state.articleList.articles[0].saved);
}

// ---- The calibrated model learns in the same pass ----

using fw::TTasteLabel;

// An article the active model scored when it was admitted: while the calibrated model was still cold.
fw::TItem Admitted(const std::string& title, const std::string& description) {
  // Carries kLearningReason and relevance 50, and a link built from the title, so each article has
  // its own link.
  fw::TItem a;
  a.title = title;
  a.description = description;
  a.link = "http://news.test/" + title;
  a.reason = fw::kLearningReason;
  a.relevance = 50;
  return a;
}

fw::TTasteLabel TasteOf(int32_t rating) {
  // An explicit 0 maps to Neutral, not to no label.
  return rating > 0 ? TTasteLabel::Liked : rating < 0 ? TTasteLabel::Disliked : TTasteLabel::Neutral;
}

// The model a reader would have from learning these articles once each, with these final ratings.
fw::TCalibratedModel LearnedFromScratch(fw::TAppState& state, const std::map<size_t, int32_t>& finalRatings) {
  // Each article is learned once, with only its final rating, from the same text and link the pass
  // uses.
  fw::TCalibratedModel model;
  for (const auto& [index, rating] : finalRatings) {
    const fw::TItem& a = state.articleList.articles[index];
    model.Learn(fw::ArticleKey(a), TasteOf(rating), fw::ArticleModelWords(fw::LearningText(a), a.link));
  }
  return model;
}

// SameLearning looks up this model's words in the other one; asked both ways it also catches a word the
// other model still counts and this one has lost.
testing::AssertionResult SameLearning(const fw::TCalibratedModel& a, const fw::TCalibratedModel& b) {
  // Needs both directions, since one direction alone misses words only the other model holds.
  if (a.SameLearning(b) && b.SameLearning(a)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "learned:\n" << a.ToText() << "from scratch:\n" << b.ToText();
}

// The clicks take articles from positive to negative, to an explicit 0 and back, and click twice
// before one pass. After every pass the model must equal one learned once from the final ratings,
// so each relabel fully removes the old label. Lagoon is never rated and must have no label.
TEST(ApplyPendingRatings, TheCalibratedModelEqualsOneLearnedFromScratchWithTheFinalRatings) {
  fwtest::TLearnedState s;
  s.state.config.settings.verboseOutput = false;
  s.state.articleList.articles = {Admitted("Harbor", "<b>lighthouse</b> ferry &amp; pier"),
                                  Admitted("Glacier", "valley moraine"),
                                  Admitted("Orchard", "apple blossom cider"),
                                  Admitted("Canyon", "river gorge"),
                                  Admitted("Harbor ferry", "ferry timetable"),
                                  Admitted("Lagoon", "never rated")};
  struct TClick {
    size_t article;
    int32_t rating;
  };
  const std::vector<std::vector<TClick>> passes = {
      {{0, 7}, {1, -3}, {2, 4}},  // first ratings
      {{0, -5}, {2, 0}},          // positive to negative; positive to an explicit 0
      {{3, 0}, {1, 6}, {1, -9}},  // a first rating of 0; two clicks before one pass
      {{2, 8}, {0, 0}, {4, 2}},   // from 0 back to positive; negative to 0
      {{4, -1}, {3, 3}},          // positive to negative; 0 to positive
      {},                         // nothing pending
  };
  std::map<size_t, int32_t> finalRatings;
  for (size_t pass = 0; pass < passes.size(); ++pass) {
    for (const TClick& click : passes[pass]) {
      fw::RecordRating(s.state.articleList, s.state.articleList.articles[click.article], click.rating);
      // The map keeps only the last click per article, matching what the pass should have learned.
      finalRatings[click.article] = click.rating;
    }
    fw::ApplyPendingRatings(s.state);
    ASSERT_TRUE(SameLearning(s.state.data.calibratedModel, LearnedFromScratch(s.state, finalRatings)))
        << "pass " << pass;
  }
  const fw::TCalibratedModel& model = s.state.data.calibratedModel;
  const std::optional<TTasteLabel> expected[] = {TTasteLabel::Neutral,  TTasteLabel::Disliked,
                                                 TTasteLabel::Liked,    TTasteLabel::Liked,
                                                 TTasteLabel::Disliked, std::nullopt};
  for (size_t i = 0; i < s.state.articleList.articles.size(); ++i) {
    EXPECT_EQ(model.LabelOf(fw::ArticleKey(s.state.articleList.articles[i])), expected[i])
        << s.state.articleList.articles[i].title;
  }
  EXPECT_TRUE(s.state.data.calibratedChanged);
}

TEST(ApplyPendingRatings, AnArticleIsTheSameToTheCalibratedModelAfterARestartWhateverItsTitleHeld) {
  // Titles with each kind of line break, and a link holding a newline below, must still give the
  // same article key once the article is written out and read back.
  for (const char* title : {"Plain title", "Two\nlines", "Windows\r\nlines", "Old Mac\rline", "\nEdges\n"}) {
    fwtest::TLearnedState s;
    s.state.config.settings.verboseOutput = false;
    s.state.articleList.articles = {Admitted(title, "glacier moraine")};
    s.state.articleList.articles[0].link = std::string("http://news.test/a\nb");
    fw::RecordRating(s.state.articleList, s.state.articleList.articles[0], 7);
    fw::ApplyPendingRatings(s.state);

    // The reading list and the kept-article files give it back as they store it.
    fw::TItem reloaded = s.state.articleList.articles[0];
    // The copy is filled from the stored text form, as after a restart.
    fw::ArticleFromText(fw::ArticleToText(s.state.articleList.articles[0]), reloaded);
    s.state.articleList.articles = {reloaded};
    fw::TCalibratedModel& model = s.state.data.calibratedModel;
    // Cleared so the next pass shows whether it learned the reloaded article a second time.
    s.state.data.calibratedChanged = false;
    fw::ApplyPendingRatings(s.state);
    EXPECT_FALSE(s.state.data.calibratedChanged) << title << ": learned a second time";

    fw::RecordRating(s.state.articleList, s.state.articleList.articles[0], -3);
    fw::ApplyPendingRatings(s.state);
    // One article in the model means re-rating to -3 replaced the learned rating instead of adding
    // a second entry under a new key.
    EXPECT_EQ(model.ArticleCount(), 1) << title << ": the first rating was never un-learned";
    EXPECT_EQ(model.LabelOf(fw::ArticleKey(s.state.articleList.articles[0])), TTasteLabel::Disliked) << title;
  }
}

// Only a rating teaches. An article the reader opened or read and left unrated is not learned by either
// model; an explicit 0 is weak evidence of "not liked": it lowers the article's words, less than a dislike.
TEST(ApplyPendingRatings, ReadingTeachesNothingAndAnExplicitZeroTeachesWeakly) {
  enum class TTouch { Opened, Read, RatedZero, RatedMinusFive };
  struct TCase {
    const char* what;
    TTouch touch;
    std::optional<TTasteLabel> label;
  };
  const TCase cases[] = {{"opened and left unrated", TTouch::Opened, std::nullopt},
                         {"read in bulk", TTouch::Read, std::nullopt},
                         {"rated 0", TTouch::RatedZero, TTasteLabel::Neutral},
                         {"rated -5", TTouch::RatedMinusFive, TTasteLabel::Disliked}};
  // The calibrated model's evidence for "quarry marble" after each case, compared once all cases
  // have run.
  std::vector<double> evidence;  // of the article's words afterwards, by case
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    fwtest::TLearnedState s;
    s.state.config.settings.verboseOutput = false;
    s.state.articleList.articles = {Admitted("Meadow", "quarry clover"), Admitted("Quarry", "quarry marble"),
                                    Admitted("Kept", "tundra lichen")};
    // Loaded at start-up: rated in an earlier run, so the classic model learned it then.
    s.state.articleList.articles[2].kept = true;
    // The rating is set directly, not recorded, so the classic model treats it as learned earlier,
    // while the calibrated model still learns it from the list.
    s.state.articleList.articles[2].rating = -4;
    fw::RecordRating(s.state.articleList, s.state.articleList.articles[0], 6);
    fw::TItem& target = s.state.articleList.articles[1];
    switch (c.touch) {
      case TTouch::Opened:
        // Opening an article also marks it read.
        target.opened = true;
        target.read = true;
        break;
      case TTouch::Read:
        target.read = true;
        break;
      case TTouch::RatedZero:
        fw::RecordRating(s.state.articleList, target, 0);
        break;
      case TTouch::RatedMinusFive:
        fw::RecordRating(s.state.articleList, target, -5);
        break;
    }
    fw::ApplyPendingRatings(s.state);
    const fw::TCalibratedModel& model = s.state.data.calibratedModel;
    EXPECT_EQ(model.LabelOf(fw::ArticleKey(target)), c.label);
    EXPECT_EQ(model.LabelOf(fw::ArticleKey(s.state.articleList.articles[2])), TTasteLabel::Disliked);
    EXPECT_EQ(s.Weight("TUNDRA"), -1000);  // the classic model does not learn it a second time
    // Only the -5 rating moves the classic weights; an explicit 0 leaves MARBLE unknown.
    EXPECT_EQ(s.Weight("MARBLE"), c.touch == TTouch::RatedMinusFive ? -5 : -1000);
    evidence.push_back(model.Evidence({"quarry", "marble"}));
    std::map<size_t, int32_t> ratings = {{0, 6}, {2, -4}};
    // The scratch model gets the target only when a rating gave it a label.
    if (c.label) ratings[1] = c.touch == TTouch::RatedZero ? 0 : -5;
    EXPECT_TRUE(SameLearning(model, LearnedFromScratch(s.state, ratings)));

    // Learned once: a pass with nothing new leaves both models as they are, with nothing to save.
    s.state.data.calibratedChanged = false;
    // Both flags are cleared so the repeat pass shows whether it would cause a save.
    s.state.data.wordWeightsChanged = false;
    fw::ApplyPendingRatings(s.state);
    EXPECT_FALSE(s.state.data.calibratedChanged);
    EXPECT_FALSE(s.state.data.wordWeightsChanged);
  }
  // Opened and read teach the same, nothing; 0 lowers the evidence, and -5 lowers it further.
  EXPECT_EQ(evidence[0], evidence[1]);
  EXPECT_LT(evidence[2], evidence[0]) << "an explicit 0 teaches";
  EXPECT_LT(evidence[3], evidence[2]) << "more weakly than a dislike";
}

// Six liked articles about volcanoes and six disliked ones about gardens, each with three words of its
// kind, rated now; among them unrated articles of either kind, a keyword match and a show-all article,
// in no particular order.
void RateVolcanoesAndGardens(fwtest::TLearnedState& s, const std::string& reasonOfUnrated,
                             int32_t relevanceOfUnrated) {
  const TWords volcano = {"volcano", "lava", "magma", "crater", "eruption", "ashfall"};
  const TWords garden = {"garden", "flower", "compost", "hedge", "tulip", "lawn"};
  // Three consecutive words of a pool, wrapping round: i = 5 gives "ashfall volcano lava".
  const auto text = [](const TWords& pool, size_t i) {
    return pool[i % 6] + " " + pool[(i + 1) % 6] + " " + pool[(i + 2) % 6];
  };
  fw::TItem keyword = Admitted("Lava keyword", "lava");
  keyword.reason = "Keyword: LAVA";
  keyword.relevance = 101;
  fw::TItem showAll = Admitted("Garden show", "garden");
  showAll.reason = "New article";
  showAll.relevance = 100;
  // The four unrated articles come first; the rated ones follow from position 4, alternating
  // volcano and garden.
  s.state.articleList.articles = {keyword, Admitted("Unrated garden", "compost hedge"), showAll,
                                  Admitted("Unrated volcano", "crater magma")};
  for (size_t i = 0; i < 6; ++i) {
    s.state.articleList.articles.push_back(
        Admitted("Volcano " + std::string(1, static_cast<char>('a' + i)), text(volcano, i)));
    s.state.articleList.articles.push_back(
        Admitted("Garden " + std::string(1, static_cast<char>('a' + i)), text(garden, i)));
  }
  // Only articles still carrying the learning reason take the caller's reason and relevance; the
  // keyword and show-all articles keep theirs.
  for (fw::TItem& a : s.state.articleList.articles) {
    if (a.reason != fw::kLearningReason) continue;
    a.reason = reasonOfUnrated;
    a.relevance = relevanceOfUnrated;
  }
  for (size_t i = 4; i < s.state.articleList.articles.size(); ++i) {
    fw::TItem& a = s.state.articleList.articles[i];
    // Titles starting with "Volcano" are rated 8, the rest -6.
    fw::RecordRating(s.state.articleList, a, a.title.rfind("Volcano", 0) == 0 ? 8 : -6);
  }
}

const fw::TItem& Titled(const fwtest::TLearnedState& s, const std::string& title) {
  // After reporting a non-fatal failure, it returns this empty article so the caller can go on.
  static const fw::TItem none;
  const auto it = std::find_if(s.state.articleList.articles.begin(), s.state.articleList.articles.end(),
                               [&](const fw::TItem& a) { return a.title == title; });
  if (it != s.state.articleList.articles.end()) return *it;
  ADD_FAILURE() << "no article " << title;
  return none;
}

fw::TItem& TitledArticle(fwtest::TLearnedState& s, const std::string& title) {
  fw::Items& articles = s.state.articleList.articles;
  const auto it =
      std::find_if(articles.begin(), articles.end(), [&](const fw::TItem& a) { return a.title == title; });
  // A mutable reference cannot be given the shared empty article, so a missing title ends the test
  // with an exception.
  if (it == articles.end()) throw std::runtime_error("no article " + title);
  return *it;
}

// The state an earlier version left: a model of its own words (upper case, endings cut) that learned
// "Unrated volcano", which the reader opened and left unrated, as neutral. Those words can never match the
// words of today, so the model starts empty and the next pass learns it again from the ratings the list
// holds: the model is the one the ratings alone give, and the next save writes it in the current form.
TEST(ApplyPendingRatings, AnEarlierVersionsModelIsLearnedAgainFromTheRatedArticlesOfTheList) {
  // Both earlier header lines must be treated the same way.
  for (const char* header : {"Feedwarden calibrated model 1", "Feedwarden calibrated model 2"}) {
    fwtest::TTempDir dir;
    fwtest::TLearnedState s;
    s.state.config.settings.verboseOutput = false;
    s.state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
    s.state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    RateVolcanoesAndGardens(s, fw::kLearningReason, 50);
    fw::ApplyPendingRatings(s.state);
    // The model learned from the ratings alone, the one the reloaded state must end up equal to.
    const fw::TCalibratedModel rated = s.state.data.calibratedModel;

    fw::TItem& opened = TitledArticle(s, "Unrated volcano");
    fw::TCalibratedModel earlier;
    for (const fw::TItem& a : s.state.articleList.articles) {
      // The earlier model also learned the opened, unrated article, which TasteOf labels Neutral.
      if (a.rating == 0 && &a != &opened) continue;
      earlier.Learn(fw::ArticleKey(a), TasteOf(a.rating),
                    fw::ExtractWords(fw::LearningText(a), s.state.data.commonWords, s.state.config.settings));
    }
    std::string text = earlier.ToText();
    // Swaps the first line, up to its carriage return, for the earlier header.
    text.replace(0, text.find('\r'), header);
    fw::WriteFileAtomically(s.state.folders.dataDir + "/" + fw::kCalibratedFile, text);
    opened.read = true;
    // An old relevance and reason, so rescoring the opened article shows.
    opened.relevance = 3;
    opened.reason = "Article found, relevance=3%";
    // Snapshot of the classic weights, which must not change when the calibrated model is
    // relearned.
    const std::string weights = s.state.data.wordWeights.ToText();

    fw::LoadCalibratedModel(s.state);
    const fw::TCalibratedModel& model = s.state.data.calibratedModel;
    // The earlier model is discarded on load; the changed flag makes sure the next save writes the
    // current form.
    EXPECT_EQ(model.ArticleCount(), 0) << header;
    EXPECT_TRUE(s.state.data.calibratedChanged) << header;
    EXPECT_TRUE(fw::ApplyPendingRatings(s.state)) << header << ": the list is rescored";
    EXPECT_TRUE(SameLearning(model, rated)) << header;
    EXPECT_FALSE(model.LabelOf(fw::ArticleKey(opened))) << header << ": reading taught nothing";
    EXPECT_EQ(TitledArticle(s, "Unrated volcano").relevance,
              rated.Figure(fw::ArticleModelWords(fw::LearningText(opened), opened.link)))
        << header;
    EXPECT_EQ(s.state.data.wordWeights.ToText(), weights)
        << header << ": the classic model learns nothing again";

    fw::SaveLearnedData(s.state);
    std::string saved;
    ASSERT_TRUE(fw::ReadFileToString(s.state.folders.dataDir + "/" + fw::kCalibratedFile, saved));
    // The saved file must be exactly the rated model's text.
    EXPECT_EQ(saved, rated.ToText()) << header;
    fw::LoadCalibratedModel(s.state);
    // Loading a file in the current form sets no changed flag, and the pass after it learns
    // nothing more.
    EXPECT_FALSE(s.state.data.calibratedChanged) << header;
    fw::ApplyPendingRatings(s.state);
    EXPECT_FALSE(s.state.data.calibratedChanged) << header;
    EXPECT_TRUE(SameLearning(model, rated)) << header;
  }
}

// The articles the reader opens teach nothing: the learned files are written the same after a pass.
TEST(ApplyPendingRatings, OpeningArticlesLeavesTheLearnedFilesUnchanged) {
  fwtest::TTempDir dir;
  fwtest::TLearnedState s;
  s.state.config.settings.verboseOutput = false;
  s.state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
  s.state.folders = fw::PrepareHomeFolder(dir.Path(), "");
  RateVolcanoesAndGardens(s, fw::kLearningReason, 50);
  fw::ApplyPendingRatings(s.state);
  fw::SaveLearnedData(s.state);
  // Reads the word weights, word links and calibrated model files, in that order.
  const auto files = [&] {
    std::vector<std::string> contents;
    for (const char* name : {fw::kWordWeightsFile, fw::kWordLinksFile, fw::kCalibratedFile}) {
      std::string content;
      EXPECT_TRUE(fw::ReadFileToString(s.state.folders.dataDir + "/" + name, content)) << name;
      contents.push_back(content);
    }
    return contents;
  };
  const std::vector<std::string> before = files();

  // Only unrated articles are touched, the way the window marks an article the reader chose.
  for (fw::TItem& a : s.state.articleList.articles) {
    if (a.rating != 0) continue;
    a.read = true;  // as the window marks the article the reader chose
    a.opened = true;
  }
  // False: nothing was learned and nothing needs rescoring.
  EXPECT_FALSE(fw::ApplyPendingRatings(s.state));
  EXPECT_FALSE(s.state.data.calibratedChanged);
  EXPECT_FALSE(s.state.data.wordWeightsChanged);
  fw::SaveLearnedData(s.state);
  EXPECT_EQ(files(), before);
}

// Under the calibrated model a pass rescores every article except the keyword and show-all ones,
// which keep their reasons and relevance. Each other article takes the model's figure for its
// words and link. The list is then sorted from highest to lowest relevance.
TEST(ApplyPendingRatings, UnderTheCalibratedModelThePassRescoresAndSortsTheWholeList) {
  fwtest::TLearnedState s;
  s.state.config.settings.verboseOutput = false;
  s.state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
  RateVolcanoesAndGardens(s, fw::kLearningReason, 50);
  EXPECT_TRUE(fw::ApplyPendingRatings(s.state));

  const fw::TCalibratedModel& model = s.state.data.calibratedModel;
  ASSERT_FALSE(model.Cold());
  for (const fw::TItem& a : s.state.articleList.articles) {
    SCOPED_TRACE(a.title);
    if (a.title == "Lava keyword") {
      EXPECT_EQ(a.reason, "Keyword: LAVA");
      EXPECT_EQ(a.relevance, 101);
    } else if (a.title == "Garden show") {
      EXPECT_EQ(a.reason, "New article");
      EXPECT_EQ(a.relevance, 100);
    } else {
      EXPECT_EQ(a.relevance, model.Figure(fw::ArticleModelWords(fw::LearningText(a), a.link)));
      EXPECT_EQ(a.reason, "Article found, relevance=" + std::to_string(a.relevance) + "%");
    }
  }
  // The model learned volcano words as liked and garden words as disliked, so the unrated volcano
  // scores above the unrated garden.
  EXPECT_GT(Titled(s, "Unrated volcano").relevance, Titled(s, "Unrated garden").relevance);
  EXPECT_TRUE(
      std::is_sorted(s.state.articleList.articles.begin(), s.state.articleList.articles.end(),
                     [](const fw::TItem& a, const fw::TItem& b) { return a.relevance > b.relevance; }));

  // Nothing learned, nothing moved: no grid rebuild is asked for.
  EXPECT_FALSE(fw::ApplyPendingRatings(s.state));

  // A re-rated keyword article takes the model's figure, as it does under the classic model.
  for (fw::TItem& a : s.state.articleList.articles) {
    if (a.title == "Lava keyword") fw::RecordRating(s.state.articleList, a, 7);
  }
  EXPECT_TRUE(fw::ApplyPendingRatings(s.state));
  const fw::TItem& rated = Titled(s, "Lava keyword");
  EXPECT_EQ(rated.relevance, model.Figure(fw::ArticleModelWords(fw::LearningText(rated), rated.link)));
  EXPECT_EQ(rated.reason, "Article found, relevance=" + std::to_string(rated.relevance) + "%");
}

// Under the classic model the pass returns false, asking for no re-sort, and the list keeps its
// order. Unrated articles keep their relevance of 7, 101 or 100. Rated articles take a new reason
// whose relevance has the sign of their rating.
TEST(ApplyPendingRatings, UnderTheClassicModelOnlyTheRatedArticlesAreRescored) {
  fwtest::TLearnedState s;
  s.state.config.settings.verboseOutput = false;
  RateVolcanoesAndGardens(s, "Article found, relevance=7%", 7);
  std::vector<std::string> order;
  for (const fw::TItem& a : s.state.articleList.articles) order.push_back(a.title);
  EXPECT_FALSE(fw::ApplyPendingRatings(s.state));

  for (size_t i = 0; i < s.state.articleList.articles.size(); ++i) {
    const fw::TItem& a = s.state.articleList.articles[i];
    SCOPED_TRACE(a.title);
    EXPECT_EQ(a.title, order[i]);  // not re-sorted
    if (a.rating == 0) {
      EXPECT_EQ(a.relevance, a.title == "Lava keyword" ? 101 : a.title == "Garden show" ? 100 : 7);
      continue;
    }
    EXPECT_EQ(a.reason, "Article found, relevance=" + std::to_string(a.relevance) + "%");
    if (a.rating > 0) {
      EXPECT_GT(a.relevance, 0);
    } else {
      EXPECT_LT(a.relevance, 0);
    }
  }
  EXPECT_EQ(Titled(s, "Unrated volcano").reason, "Article found, relevance=7%");
  // The unrated keyword article still shows its keyword reason.
  EXPECT_EQ(Titled(s, "Lava keyword").reason, "Keyword: LAVA");
}

// Texts whose every word sits in escaped markup: converted once they are words, converted twice they look
// like tags and vanish. A rated article of this kind must score with the words it was learned from.
TEST(ApplyPendingRatings, ARatedArticleScoresWithTheWordsOfItsMarkupConvertedOnce) {
  // Each case holds words only inside escaped markup, which become text on one conversion and
  // vanish as tags on a second.
  struct TCase {
    const char* title;
    const char* description;
  } cases[] = {
      {"Mars", "&lt;rover lands"},                        // an escaped "<" never closed
      {"", "&lt;img alt=&quot;comet tail&quot;&gt;"},     // words inside an escaped tag
      {"", "&lt;script&gt;orbit launch&lt;/script&gt;"},  // an escaped script block
      {"", "&#60;nebula dust&#62;"},                      // brackets as numeric references
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + c.description);
    fwtest::TLearnedState s;
    s.state.config.settings.verboseOutput = false;
    s.state.articleList.articles = {Article(c.title, c.description)};
    const std::string text = fw::LearningText(s.state.articleList.articles[0]);
    // These two checks pin the case: once-converted text yields words, and converting it again
    // yields none.
    ASSERT_FALSE(fw::ExtractWords(text, s.state.data.commonWords, s.state.config.settings).empty());
    ASSERT_TRUE(
        fw::ExtractWords(fw::HtmlToText(text, false), s.state.data.commonWords, s.state.config.settings)
            .empty());

    fw::RecordRating(s.state.articleList, s.state.articleList.articles[0], 6);
    fw::ApplyPendingRatings(s.state);
    const fw::TItem& a = s.state.articleList.articles[0];
    EXPECT_GT(a.relevance, 0);
    EXPECT_EQ(a.reason, "Article found, relevance=" + std::to_string(a.relevance) + "%");
    // What converting the learned text twice would have given.
    EXPECT_EQ(fw::OverallRelevance(s.state.data, s.state.config.settings, s.state.Logger(),
                                   fw::HtmlToText(text, false)),
              0);
  }
}

}  // namespace
