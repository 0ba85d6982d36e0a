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
  uint64_t key;
  TTasteLabel label;
  TWords words;
};

std::vector<TArticle> Ratings(int perKind) {
  const TWords space = {"ROVER", "MARS", "CRATER", "ORBIT", "LAUNCH", "TELESCOPE", "COMET", "MOON"};
  const TWords politics = {"BUDGET", "TAXES",    "PARLIAMENT", "MINISTER",
                           "VOTE",   "ELECTION", "PARTY",      "SENATE"};
  const TWords other = {"RECIPE", "GARDEN", "WEATHER", "TRAFFIC", "CONCERT", "MUSEUM", "BAKERY", "FERRY"};
  const TWords common = {"TODAY", "REPORT", "PEOPLE", "CITY"};
  std::mt19937 random(7);
  const auto pick = [&random](const TWords& from, size_t n) {
    TWords words;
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
  std::vector<TArticle> grumpy = ratings;
  for (const TArticle& a : Ratings(60)) {
    if (a.label == TTasteLabel::Disliked) grumpy.push_back(TArticle{a.key + 10000, a.label, a.words});
  }
  for (const TCalibratedModel& model : {Learned(ratings), Learned(grumpy)}) {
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
    model.Learn(a.key, TTasteLabel::Neutral, a.words);
    if (i % 3 == 0) a.label = TTasteLabel::Disliked;
    if (i % 3 == 1) a.label = TTasteLabel::Liked;
    if (i % 3 == 2) a.label = TTasteLabel::Neutral;
    model.Learn(a.key, a.label, a.words);
  }
  EXPECT_TRUE(model.Unlearn(final.back().key));
  EXPECT_FALSE(model.Unlearn(final.back().key));
  final.pop_back();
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
  ASSERT_TRUE(model.ForgetWord("rover"));
  model.Recalibrate();
  EXPECT_LT(model.Figure(text), before);
  for (const fw::TWordShare& s : model.Explain(text, 10)) EXPECT_NE(s.word, "ROVER");
  EXPECT_FALSE(model.ForgetWord("NEVERSEEN"));
  // Forgotten in the file form too: the articles read back without it.
  const TCalibratedModel back = TCalibratedModel::FromText(model.ToText());
  EXPECT_TRUE(back.SameLearning(model));
  EXPECT_EQ(back.ToText().find(" ROVER"), std::string::npos);
}

TEST(CalibratedModel, ExplainsWithSignedSharesStrongestFirst) {
  const TCalibratedModel model = Learned(Ratings(30));
  const std::vector<fw::TWordShare> shares = model.Explain({"ROVER", "BUDGET", "GARDEN", "UNKNOWN"}, 10);
  ASSERT_EQ(shares.size(), 3u);  // the unknown word has no share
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
  EXPECT_EQ(model.Explain({"ROVER", "BUDGET", "GARDEN"}, 1).size(), 1u);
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

  const std::string firstLine = text.substr(0, text.find('\n') + 1);
  const std::string article =
      text.substr(firstLine.size(), text.find('\n', firstLine.size()) + 1 - firstLine.size());
  struct TCase {
    const char* what;
    std::string text;
  };
  const TCase cases[] = {
      {"empty", ""},
      {"another program's file", "APPLE=5\r\n"},
      {"cut short", text.substr(0, text.size() / 2)},
      {"no end line", text.substr(0, text.rfind("end "))},
      {"a count that does not match", firstLine + article + "end 2\r\n"},
      {"a word of other letters", firstLine + "0000000000000001 1 Rover\r\nend 1\r\n"},
      {"a bad label", firstLine + "0000000000000001 7 ROVER\r\nend 1\r\n"},
      {"a bad key", firstLine + "00000000000000zz 1 ROVER\r\nend 1\r\n"},
      {"the same article twice", firstLine + article + article + "end 2\r\n"},
      {"text after the end", text + "0000000000000001 1 ROVER\r\n"},
  };
  for (const TCase& c : cases) {
    EXPECT_THROW(TCalibratedModel::FromText(c.text), fw::EConvertError) << c.what;
  }
}

// Earlier versions also learned every article the reader opened and left unrated, as neutral; their files
// cannot tell those from an explicit 0. Such a model is read and written back as it is, and then loses its
// neutral articles exactly, as if it had never learned them.
TEST(CalibratedModel, AnEarlierVersionsNeutralArticlesAreKeptAsTheyAreUntilUnlearnedExactly) {
  const std::vector<TArticle> ratings = Ratings(4);
  std::vector<TArticle> rated;
  for (const TArticle& a : ratings) {
    if (a.label != TTasteLabel::Neutral) rated.push_back(a);
  }
  std::string earlier = Learned(ratings).ToText();
  earlier.replace(0, earlier.find('\r'), "Feedwarden calibrated model 1");

  TCalibratedModel model = TCalibratedModel::FromText(earlier);
  EXPECT_TRUE(model.HoldsEarlierNeutral());
  EXPECT_EQ(model.NeutralCount(), 4);
  EXPECT_EQ(model.ToText(), earlier) << "saved before the next pass: nothing may pass for an explicit 0";
  EXPECT_EQ(model.UnlearnEarlierNeutral(), 4);
  EXPECT_TRUE(model.SameLearning(Learned(rated)));
  EXPECT_EQ(model.UnlearnEarlierNeutral(), 0);
  EXPECT_EQ(TCalibratedModel::FromText(model.ToText()).NeutralCount(), 0);

  // An explicit 0 learned into such a model takes the earlier neutral articles out first, and is written
  // as this version's, so it is kept at the next load.
  TCalibratedModel zero = TCalibratedModel::FromText(earlier);
  zero.Learn(1, TTasteLabel::Neutral, {"QUARRY"});
  EXPECT_FALSE(zero.HoldsEarlierNeutral());
  EXPECT_EQ(zero.NeutralCount(), 1);
  const TCalibratedModel reloaded = TCalibratedModel::FromText(zero.ToText());
  EXPECT_FALSE(reloaded.HoldsEarlierNeutral());
  EXPECT_EQ(reloaded.LabelOf(1), TTasteLabel::Neutral);

  // Without neutral articles an earlier model holds nothing of unknown origin.
  std::string none = Learned(rated).ToText();
  none.replace(0, none.find('\r'), "Feedwarden calibrated model 1");
  EXPECT_FALSE(TCalibratedModel::FromText(none).HoldsEarlierNeutral());
}

}  // namespace
