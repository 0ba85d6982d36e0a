/*
 * Tests the calibrated taste model. Articles are learned under a key with a liked, disliked or
 * neutral label and their words, and Recalibrate refits the fit that Figure, Evidence and Explain
 * then use to read a text. The model stays cold and answers a neutral figure until it has seen
 * enough liked and not-liked articles. Learning a key again replaces its earlier label. Words can
 * be forgotten. ToText and FromText must reproduce the same learning and must reject damaged text.
 * Ratings builds a repeatable set of rated articles from a fixed seed.
 */
#include "core/calibrated_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"

namespace {

using fw::TCalibratedModel;
using fw::TTasteLabel;
using TWords = std::vector<std::string>;

// A reader who likes space articles and dislikes politics; "other" articles share neither vocabulary.
struct TArticle {
  // The key the model stores the article under. Learning the same key again replaces the article.
  uint64_t key;
  TTasteLabel label;
  TWords words;
};

// Builds perKind rounds of three articles: one liked, one disliked and one neutral. Each article
// has four topic words drawn with repetition, then two common words. The seed 7 makes every call
// give the same list. Keys count up from 100, so Ratings(30) gives 90 articles keyed 100 to 189.
std::vector<TArticle> Ratings(int perKind) {
  const TWords space = {"ROVER", "MARS", "CRATER", "ORBIT", "LAUNCH", "TELESCOPE", "COMET", "MOON"};
  const TWords politics = {"BUDGET", "TAXES",    "PARLIAMENT", "MINISTER",
                           "VOTE",   "ELECTION", "PARTY",      "SENATE"};
  const TWords other = {"RECIPE", "GARDEN", "WEATHER", "TRAFFIC", "CONCERT", "MUSEUM", "BAKERY", "FERRY"};
  const TWords common = {"TODAY", "REPORT", "PEOPLE", "CITY"};
  std::mt19937 random(7);
  const auto pick = [&random](const TWords& from, size_t n) {
    TWords words;
    // The remainder picks an index with repetition, so one article may hold the same word twice.
    for (size_t i = 0; i < n; ++i) words.push_back(from[random() % from.size()]);
    return words;
  };
  std::vector<TArticle> out;
  uint64_t key = 100;
  for (int i = 0; i < perKind; ++i) {
    for (const auto& [label, topic] :
         {std::pair{TTasteLabel::Liked, &space}, std::pair{TTasteLabel::Disliked, &politics},
          std::pair{TTasteLabel::Neutral, &other}}) {
      TWords words = pick(*topic, 4);
      for (const std::string& w : pick(common, 2)) words.push_back(w);
      out.push_back(TArticle{key++, label, words});
    }
  }
  return out;
}

// Recalibrate runs once, after all the ratings are learned, so the fit sees every one of them.
TCalibratedModel Learned(const std::vector<TArticle>& ratings) {
  TCalibratedModel model;
  for (const TArticle& a : ratings) model.Learn(a.key, a.label, a.words);
  model.Recalibrate();
  return model;
}

TEST(CalibratedModel, StaysNeutralUntilItHasSeenEnoughOfBothKinds) {
  TCalibratedModel model;
  const TWords words = {"ROVER", "MARS"};
  EXPECT_TRUE(model.Cold());
  EXPECT_EQ(model.Figure(words), TCalibratedModel::kNeutralFigure);
  for (uint64_t k = 0; k < TCalibratedModel::kWarmLiked; ++k) model.Learn(k, TTasteLabel::Liked, words);
  // This loop learns one neutral article fewer than kWarmNotLiked. For a constant of 5, it would
  // learn keys 100 to 103. The single disliked article below then completes the count, so neutral
  // and disliked ratings both count as not liked.
  for (uint64_t k = 100; k + 1 < 100 + TCalibratedModel::kWarmNotLiked; ++k) {
    model.Learn(k, TTasteLabel::Neutral, {"RECIPE"});
  }
  EXPECT_TRUE(model.Cold()) << "one not-liked article short";
  model.Learn(999, TTasteLabel::Disliked, {"BUDGET"});
  EXPECT_FALSE(model.Cold());
}

TEST(CalibratedModel, RanksLikedTopicsAboveOthersAndReadsTheSameForReadersOfAnyBalance) {
  // Two readers with the same taste, one rating three times as many dislikes: a fixed threshold must
  // mean the same for both, so the figures of the same texts must stay close.
  const std::vector<TArticle> ratings = Ratings(30);
  // Starts from the first reader's 90 ratings and adds only the disliked articles of Ratings(60).
  // The seed is the same, so those are 60 more dislikes on top of the 30 already there: 90 against
  // 30 likes. Adding 10000 to each key keeps the added keys from colliding with the first ones.
  std::vector<TArticle> grumpy = ratings;
  for (const TArticle& a : Ratings(60)) {
    if (a.label == TTasteLabel::Disliked) grumpy.push_back(TArticle{a.key + 10000, a.label, a.words});
  }
  for (const TCalibratedModel& model : {Learned(ratings), Learned(grumpy)}) {
    // Each probe text mixes three topic words with one common word that any article may carry, so
    // the topic words must decide the figure.
    const TWords liked = {"ROVER", "COMET", "LAUNCH", "TODAY"};
    const TWords other = {"GARDEN", "FERRY", "MUSEUM", "CITY"};
    const TWords disliked = {"BUDGET", "VOTE", "SENATE", "PEOPLE"};
    EXPECT_GT(model.Figure(liked), 74);
    EXPECT_LT(model.Figure(other), 50);
    EXPECT_LE(model.Figure(disliked), model.Figure(other));
    // A dislike is stronger evidence than an article left unrated.
    EXPECT_LT(model.Evidence(disliked), model.Evidence(other));
  }
  const TWords text = {"ROVER", "COMET", "BUDGET", "TODAY"};
  // This text holds a liked and a disliked topic word. The two readers' figures for it may differ
  // by at most 15 despite their different share of dislikes.
  EXPECT_NEAR(Learned(ratings).Figure(text), Learned(grumpy).Figure(text), 15);
}

TEST(CalibratedModel, ReLearningAnArticleEqualsLearningOnlyItsLastLabel) {
  const std::vector<TArticle> ratings = Ratings(10);
  TCalibratedModel model;
  for (const TArticle& a : ratings) model.Learn(a.key, a.label, a.words);
  // Every article re-rated, some twice, one un-learned.
  std::vector<TArticle> final = ratings;
  for (size_t i = 0; i < final.size(); ++i) {
    TArticle& a = final[i];
    // Each article is first learned again as Neutral and then under its final label, so every
    // Learn must replace the earlier one rather than add to it. The final labels cycle Disliked,
    // Liked, Neutral by index mod 3.
    model.Learn(a.key, TTasteLabel::Neutral, a.words);
    if (i % 3 == 0) a.label = TTasteLabel::Disliked;
    if (i % 3 == 1) a.label = TTasteLabel::Liked;
    if (i % 3 == 2) a.label = TTasteLabel::Neutral;
    model.Learn(a.key, a.label, a.words);
  }
  // Unlearn reports true only once; the second call finds the key already gone.
  EXPECT_TRUE(model.Unlearn(final.back().key));
  EXPECT_FALSE(model.Unlearn(final.back().key));
  final.pop_back();
  // scratch learns each final label exactly once, without the last article. SameLearning is
  // checked in both directions, so neither model may hold something the other lacks.
  TCalibratedModel scratch;
  for (const TArticle& a : final) scratch.Learn(a.key, a.label, a.words);
  EXPECT_TRUE(model.SameLearning(scratch));
  EXPECT_TRUE(scratch.SameLearning(model));
  EXPECT_EQ(model.LabelOf(final[0].key), TTasteLabel::Disliked);
  EXPECT_FALSE(model.LabelOf(12345).has_value());
}

TEST(CalibratedModel, AForgottenWordNoLongerCountsEitherWay) {
  TCalibratedModel model = Learned(Ratings(30));
  const TWords text = {"ROVER", "GARDEN", "FERRY"};
  const int32_t before = model.Figure(text);
  EXPECT_FALSE(model.ForgetWord("rover")) << "the caller folds the word as the model's words are";
  // Only the stored upper-case form is found. The figures are read after a recalibration, as in
  // Learned.
  ASSERT_TRUE(model.ForgetWord("ROVER"));
  model.Recalibrate();
  // With the liked word gone, the text holds only words of the unrelated topic, so its figure must
  // fall.
  EXPECT_LT(model.Figure(text), before);
  for (const fw::TWordShare& s : model.Explain(text, 10).words) EXPECT_NE(s.word, "ROVER");
  EXPECT_FALSE(model.ForgetWord("NEVERSEEN"));
  // Forgotten in the file form too: the articles read back without it.
  const TCalibratedModel back = TCalibratedModel::FromText(model.ToText());
  EXPECT_TRUE(back.SameLearning(model));
  // On an article line each word follows a space, so this search finds the word as an entry of its
  // own rather than anywhere inside the key.
  EXPECT_EQ(back.ToText().find(" ROVER"), std::string::npos);
}

TEST(CalibratedModel, ExplainsWithSignedSharesStrongestFirst) {
  const TCalibratedModel model = Learned(Ratings(30));
  const fw::TModelExplanation explained = model.Explain({"ROVER", "BUDGET", "GARDEN", "UNKNOWN"}, 10);
  const std::vector<fw::TWordShare>& shares = explained.words;
  ASSERT_EQ(shares.size(), 3u);  // the unknown word has no share
  EXPECT_EQ(explained.counted, 3);
  EXPECT_EQ(explained.otherShare, 0);
  // Shares are percentages: their absolute values add up to 100, and each is no larger in size
  // than the one before it.
  double total = 0;
  for (size_t i = 0; i < shares.size(); ++i) {
    total += std::abs(shares[i].share);
    if (i > 0) {
      EXPECT_GE(std::abs(shares[i - 1].share), std::abs(shares[i].share));
    }
  }
  EXPECT_NEAR(total, 100, 1e-6);
  for (const fw::TWordShare& s : shares) {
    if (s.word == "ROVER") {
      EXPECT_GT(s.share, 0);
    } else if (s.word == "BUDGET") {
      EXPECT_LT(s.share, 0);
    }
  }
  // Words past the limit are not named but keep their share, together.
  const fw::TModelExplanation one = model.Explain({"ROVER", "BUDGET", "GARDEN"}, 1);
  ASSERT_EQ(one.words.size(), 1u);
  EXPECT_EQ(one.counted, 3);
  EXPECT_NEAR(std::abs(one.words[0].share) + one.otherShare, 100, 1e-6);
  // If the shares were 60, -30 and 10, the one named word would carry 60 and otherShare would be
  // 30 + 10 = 40.
  EXPECT_NEAR(one.otherShare, std::abs(shares[1].share) + std::abs(shares[2].share), 1e-6);
}

TEST(CalibratedModel, ReadsBackWhatItWroteAndRefusesDamagedText) {
  const TCalibratedModel model = Learned(Ratings(10));
  const std::string text = model.ToText();
  const TCalibratedModel back = TCalibratedModel::FromText(text);
  EXPECT_TRUE(back.SameLearning(model));
  EXPECT_EQ(back.Figure({"ROVER", "TODAY"}), model.Figure({"ROVER", "TODAY"}))
      << "the calibration is refitted";
  EXPECT_EQ(back.ToText(), text);
  // The same learning writes the same file, whatever order the words were first met in.
  TCalibratedModel one;
  one.Learn(2, TTasteLabel::Liked, {"XRAY", "YARN", "ZINC"});
  one.Learn(0, TTasteLabel::Neutral, {"ZINC"});
  one.Learn(1, TTasteLabel::Liked, {"YARN", "ZINC"});
  EXPECT_EQ(one.ToText(), TCalibratedModel::FromText(one.ToText()).ToText());

  // Both pieces keep their own line ends: firstLine is the header and article is the first article
  // line. The damaged cases below are built from them.
  const std::string firstLine = text.substr(0, text.find('\n') + 1);
  const std::string article =
      text.substr(firstLine.size(), text.find('\n', firstLine.size()) + 1 - firstLine.size());
  struct TCase {
    const char* what;
    std::string text;
  };
  // Each text breaks one rule of the written form: the header, the closing "end N" line and its
  // count, control characters in words (C0 and C1), valid UTF-8, the longest word length (1001 is
  // one past it), the label, the key's characters, duplicate keys, and text after the end line.
  const TCase cases[] = {
      {"empty", ""},
      {"another program's file", "APPLE=5\r\n"},
      {"cut short", text.substr(0, text.size() / 2)},
      {"no end line", text.substr(0, text.rfind("end "))},
      {"a count that does not match", firstLine + article + "end 2\r\n"},
      {"a word with a control character", firstLine + "0000000000000001 1 ro\x01ver\r\nend 1\r\n"},
      {"a word with a C1 control character", firstLine + "0000000000000001 1 ro\xC2\x85ver\r\nend 1\r\n"},
      {"a word that is not UTF-8", firstLine + "0000000000000001 1 ro\xFFver\r\nend 1\r\n"},
      {"a word longer than any word",
       firstLine + "0000000000000001 1 " + std::string(1001, 'x') + "\r\nend 1\r\n"},
      {"a bad label", firstLine + "0000000000000001 7 ROVER\r\nend 1\r\n"},
      {"a bad key", firstLine + "00000000000000zz 1 ROVER\r\nend 1\r\n"},
      {"the same article twice", firstLine + article + article + "end 2\r\n"},
      {"text after the end", text + "0000000000000001 1 ROVER\r\n"},
  };
  for (const TCase& c : cases) {
    // Each damaged text must throw EConvertError rather than give a partly read model.
    EXPECT_THROW(TCalibratedModel::FromText(c.text), fw::EConvertError) << c.what;
  }
}

// Words from several scripts, a letter with a combining accent, and a word exactly
// kLongestWordLength long must all come back byte for byte. Odd keys are learned as liked and even
// keys as disliked.
TEST(CalibratedModel, WordsOfEveryScriptReadBackAsTheyWereWritten) {
  TCalibratedModel model;
  const TWords words[] = {{"straße", "über", "école"},
                          {"москва", "путин"},
                          {"東京", "京都", "한국"},
                          {"αθήνα", "cafe\xCC\x81", std::string(fw::kLongestWordLength, 'x')}};
  uint64_t key = 1;
  for (const TWords& w : words) {
    model.Learn(key, key % 2 ? TTasteLabel::Liked : TTasteLabel::Disliked, w);
    ++key;
  }
  const std::string text = model.ToText();
  // The header, up to its carriage return, names version 3. Reading it must set outdated to false,
  // overwriting the true passed in.
  EXPECT_EQ(text.substr(0, text.find('\r')), "Feedwarden calibrated model 3");
  bool outdated = true;
  const TCalibratedModel back = TCalibratedModel::FromText(text, &outdated);
  EXPECT_FALSE(outdated);
  EXPECT_TRUE(back.SameLearning(model));
  EXPECT_EQ(back.ToText(), text);
}

// The words of earlier versions' files (upper case, endings cut) are words no article gives any more, so
// such a file gives an empty model that says so; the owner has it learn again from the ratings.
TEST(CalibratedModel, AnEarlierVersionsFileGivesAnEmptyModelThatSaysItIsOutdated) {
  // Only the header's version is swapped, to 1 and then 2. The article lines stay valid for the
  // current form, yet the reader must drop all of them, set outdated, and not throw.
  std::string text = Learned(Ratings(4)).ToText();
  for (const char* header : {"Feedwarden calibrated model 1", "Feedwarden calibrated model 2"}) {
    std::string earlier = text;
    earlier.replace(0, earlier.find('\r'), header);
    bool outdated = false;
    const TCalibratedModel model = TCalibratedModel::FromText(earlier, &outdated);
    EXPECT_TRUE(outdated) << header;
    EXPECT_EQ(model.ArticleCount(), 0) << header;
    EXPECT_EQ(model.WordCount(), 0) << header;
    EXPECT_NO_THROW(TCalibratedModel::FromText(earlier)) << header;
  }
}

// A word that a fifth or more of the liked and a fifth or more of the not-liked articles hold says nothing
// about the reader's taste: it counts neither in a figure, in the fit, nor in an explanation.
TEST(CalibratedModel, WordsCommonToBothKindsCountNeitherWay) {
  // Each case puts "und" into the first likedWith of ten liked, dislikedWith of five disliked and
  // neutralWith of five neutral articles. A fifth is 2 of the 10 liked and 2 of the 10 not-liked,
  // so 2, 1, 1 drops the word while 1 liked or 1 not-liked keeps it.
  struct TCase {
    const char* what;
    int likedWith;     // of 10 liked articles
    int dislikedWith;  // of 5 disliked articles
    int neutralWith;   // of 5 neutral articles
    bool counts;
  };
  const TCase cases[] = {
      {"a fifth of each kind", 2, 1, 1, false},
      {"a fifth of the not-liked ones from neutral articles only", 2, 0, 2, false},
      {"most of both kinds", 10, 5, 5, false},
      {"just under a fifth of the liked", 1, 5, 5, true},
      {"just under a fifth of the not-liked", 10, 1, 0, true},
      {"one kind only", 10, 0, 0, true},
  };
  for (const TCase& c : cases) {
    TCalibratedModel model;
    uint64_t key = 1;
    const auto learn = [&](TTasteLabel label, int count, int withWord, const char* topic) {
      for (int i = 0; i < count; ++i) {
        // Besides "und", each article has its topic word and a word of its own, the topic plus its
        // index, so only "und" varies between cases.
        TWords words = {topic, topic + std::to_string(i)};
        if (i < withWord) words.push_back("und");
        model.Learn(key++, label, words);
      }
    };
    learn(TTasteLabel::Liked, 10, c.likedWith, "mars");
    learn(TTasteLabel::Disliked, 5, c.dislikedWith, "budget");
    learn(TTasteLabel::Neutral, 5, c.neutralWith, "garden");
    model.Recalibrate();
    const TWords with = {"mars", "und"};
    const TWords without = {"mars", "other"};  // the same number of distinct words, one unknown
    const fw::TModelExplanation explained = model.Explain(with, 10);
    if (c.counts) {
      // A word that counts changes the evidence compared with the text where an unknown word takes
      // its place, and it is counted next to "mars".
      EXPECT_NE(model.Evidence(with), model.Evidence(without)) << c.what;
      EXPECT_EQ(explained.counted, 2) << c.what;
    } else {
      // A word left out weighs exactly as much as an unknown word, and "mars" alone takes the
      // whole share of 100.
      EXPECT_EQ(model.Evidence(with), model.Evidence(without)) << c.what;
      EXPECT_EQ(explained.counted, 1) << c.what;
      ASSERT_EQ(explained.words.size(), 1u) << c.what;
      EXPECT_EQ(explained.words[0].word, "mars") << c.what;
      EXPECT_NEAR(explained.words[0].share, 100, 1e-9) << c.what;
    }
  }
  // The fit's scores leave the common word out too: a word all the liked and half the disliked articles
  // hold fits exactly as a word of each article's own, which no other article knows and so never counts.
  TCalibratedModel everywhere;
  TCalibratedModel ownWords;
  // Keys 3, 6, 9, 12 and 15 are disliked and the other ten are liked. In "everywhere", "the" is in
  // all ten liked articles and in disliked keys 3 and 6, two of five. In "ownWords" the same slot
  // holds own<key>, which only that one article has.
  for (uint64_t key = 1; key <= 15; ++key) {
    const TTasteLabel label = key % 3 == 0 ? TTasteLabel::Disliked : TTasteLabel::Liked;
    const TWords words = {label == TTasteLabel::Liked ? "mars" : "budget", "topic" + std::to_string(key % 4)};
    TWords with = words;
    with.push_back(label == TTasteLabel::Liked || key <= 6 ? "the" : "own" + std::to_string(key));
    everywhere.Learn(key, label, with);
    with.back() = "own" + std::to_string(key);
    ownWords.Learn(key, label, with);
  }
  everywhere.Recalibrate();
  ownWords.Recalibrate();
  // Equal slope and intercept mean that the fit scored both models the same, so "the" added
  // nothing to the scores.
  EXPECT_DOUBLE_EQ(everywhere.CalibrationSlope(), ownWords.CalibrationSlope());
  EXPECT_DOUBLE_EQ(everywhere.CalibrationIntercept(), ownWords.CalibrationIntercept());
}

}  // namespace
