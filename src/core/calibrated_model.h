// The calibrated scorer: word-presence log-odds learned from rated articles, turned into "how likely this
// reader is to like it" (0..100) by a logistic fit on the reader's own ratings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fw {

// The longest word learned data holds. The configuration holds maxWordLength to it, so every word the
// learning can produce is one the learned-data files read back.
inline constexpr int32_t kLongestWordLength = 1000;

// What one rated article says about the reader's taste.
enum class TTasteLabel : int8_t { Disliked = -1, Neutral = 0, Liked = 1 };

// One word's part in an article's figure: its log-odds share of the summed evidence, signed, in percent of
// the evidence of all the article's known words taken by their size.
struct TWordShare {
  std::string word;
  double share = 0;  // -100..+100
};

// Why an article has its figure. Each counted word's share is of the summed size of the log-odds of all the
// article's counted words, so the named shares and otherShare, taken by their size, add up to 100.
struct TModelExplanation {
  std::vector<TWordShare> words;  // strongest first
  double otherShare = 0;          // the counted words not named, together, by size (0..100)
  int32_t counted = 0;            // the article's distinct words that counted, named or not
};

// The model is a count model: every learned article is kept with its label and its distinct words, so an
// article learned again (re-rated) first has its old contribution taken out exactly, and the counts always
// equal those of learning the current set of articles from scratch. Nothing here locks; the owner guards it.
class TCalibratedModel {
 public:
  // The figure an article gets while the model is too young to judge.
  static constexpr int32_t kNeutralFigure = 50;
  // The model judges once it has learned this many liked and this many not-liked (disliked or neutral)
  // articles.
  static constexpr int32_t kWarmLiked = 2;
  static constexpr int32_t kWarmNotLiked = 2;

  // Learns one article, identified by key, with its words (the model's words of its text; repeats are
  // fine). What the same key was learned with before is un-learned first.
  void Learn(uint64_t key, TTasteLabel label, const std::vector<std::string>& words);
  // Un-learns an article; false when it was not learned.
  bool Unlearn(uint64_t key);
  // The label an article was learned with, if it was.
  std::optional<TTasteLabel> LabelOf(uint64_t key) const;
  // Removes a word (as the model holds it: folded) from every learned article, so it no longer counts
  // either way. False when unknown.
  bool ForgetWord(std::string_view word);
  void Clear();

  // Refits the calibration on leave-one-out scores of the learned articles. Cheap enough to run after every
  // learning pass (a few ms for thousands of articles).
  void Recalibrate();

  // True while too few articles of either kind are learned to judge.
  bool Cold() const;
  // The figure 0..100 of an article with these words (ExtractWords of its text, repeats are fine);
  // kNeutralFigure while Cold().
  int32_t Figure(const std::vector<std::string>& words) const;
  // The raw evidence behind Figure: summed log-odds damped by the number of distinct words.
  double Evidence(const std::vector<std::string>& words) const;
  // The words that moved an article's figure most, strongest first, at most limit of them; see
  // TModelExplanation.
  TModelExplanation Explain(const std::vector<std::string>& words, size_t limit) const;

  int32_t LikedCount() const { return articleCount_[kLikedSlot]; }
  int32_t DislikedCount() const { return articleCount_[kDislikedSlot]; }
  int32_t NeutralCount() const { return articleCount_[kNeutralSlot]; }
  int32_t ArticleCount() const { return static_cast<int32_t>(articles_.size()); }
  // Words that occur in at least one learned article.
  int32_t WordCount() const;
  double CalibrationSlope() const { return slope_; }
  double CalibrationIntercept() const { return intercept_; }

  // The model as text, one learned article per line; the calibration is refitted on load. FromText raises
  // EConvertError naming the line when the text is damaged, truncated or not a model at all. The text of
  // an earlier version holds words of another form (upper case, endings cut) that no article gives any
  // more: it gives an empty model and sets outdated, and the owner has the model learn again from the
  // ratings it still has.
  std::string ToText() const;
  static TCalibratedModel FromText(std::string_view text, bool* outdated = nullptr);

  // Whether two models learned the same articles with the same labels and words (the counts then agree).
  bool SameLearning(const TCalibratedModel& other) const;

 private:
  static constexpr int kDislikedSlot = 0;
  static constexpr int kNeutralSlot = 1;
  static constexpr int kLikedSlot = 2;
  struct TArticle {
    TTasteLabel label = TTasteLabel::Neutral;
    std::vector<int32_t> words;  // distinct word ids, ascending
  };
  struct TCounts {
    int32_t in[3] = {0, 0, 0};  // articles holding the word, by slot
  };

  static int Slot(TTasteLabel label) { return static_cast<int>(label) + 1; }
  int32_t WordId(std::string_view word);  // adds unknown words
  int32_t FindWord(std::string_view word) const;
  void Count(const TArticle& article, int32_t sign);
  // Log-odds of one word's presence given its counts and the class totals.
  double WordLogOdds(const TCounts& c, const int32_t (&totals)[3]) const;
  // A word that both kinds of article use alike tells them apart no better than a word of the language's
  // grammar does, which it mostly is: it counts neither way, in a figure, a fit or an explanation.
  static bool CommonToBoth(const TCounts& c, const int32_t (&totals)[3]);
  std::vector<int32_t> KnownDistinct(const std::vector<std::string>& words, size_t& distinct) const;

  std::unordered_map<std::string, int32_t> wordIds_;
  std::vector<std::string> words_;
  std::vector<TCounts> counts_;
  std::unordered_map<uint64_t, TArticle> articles_;
  int32_t articleCount_[3] = {0, 0, 0};
  double slope_ = 1;
  double intercept_ = 0;
};

}  // namespace fw
