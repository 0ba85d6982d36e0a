#include "core/calibrated_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/cp1252.h"
#include "core/errors.h"
#include "core/text.h"

namespace fw {
namespace {
// A word's rate in liked and in not-liked articles is drawn towards its rate among all rated articles, with
// the weight of this many articles. A word met once only among the few liked articles is then good
// evidence but not proof, and a word met once elsewhere does not count for "liked" merely because the liked
// class is small (plain add-one smoothing does that).
constexpr double kSmoothing = 1.5;
// An article the reader rated 0 says "not liked" more softly than a dislike: it counts as this much of a
// disliked article when word rates are taken...
constexpr double kNeutralWeight = 0.5;
// ...and this much of one when the calibration is fitted.
constexpr double kNeutralFitWeight = 0.5;
// The evidence of an article's words is damped by (distinct words + this), so that a handful of liked
// words in a five-word item does not outweigh a long article full of them.
constexpr double kDamping = 4;
// Ridge on the calibration's slope: with a few dozen ratings the fit would otherwise trust a lucky
// separation and push many figures to 0 or 100.
constexpr double kRidge = 0.5;

// Version 3 holds words of every script, folded, endings kept. Versions 1 and 2 held upper-case ASCII words
// with their endings cut (version 1 also learned articles that were only opened).
constexpr const char* kModelHeader = "Feedwarden calibrated model 3";
constexpr const char* kOutdatedModelHeaders[] = {"Feedwarden calibrated model 1",
                                                 "Feedwarden calibrated model 2"};
// A word is held by a fifth of the articles of a kind, or more, for it to be common to that kind.
constexpr int32_t kCommonShareDivisor = 5;

uint64_t ParseKey(std::string_view text, bool& ok) {
  ok = text.size() == 16;
  uint64_t key = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      ok = false;
      return 0;
    }
    key = key << 4 | static_cast<uint64_t>(digit);
  }
  return key;
}

// Any word the file form can hold: it is split at spaces and lines, and carries no control character.
bool IsModelWord(std::string_view word) {
  if (word.empty() || word.size() > static_cast<size_t>(kLongestWordLength) || !IsValidUtf8(word))
    return false;
  size_t pos = 0;
  while (pos < word.size()) {
    const char32_t c = DecodeUtf8(word, pos);
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return false;
  }
  return true;
}

double Sigmoid(double x) {
  return 1 / (1 + std::exp(-x));
}

// Logistic regression of one input by Newton's method, with Platt's targets (so a perfectly separated set
// of ratings still gives a finite slope) and a ridge on the slope.
void FitLogistic(const std::vector<double>& x, const std::vector<bool>& positive,
                 const std::vector<double>& weight, double& slope, double& intercept) {
  double positives = 0;
  double negatives = 0;
  for (size_t i = 0; i < x.size(); ++i) (positive[i] ? positives : negatives) += weight[i];
  const double hi = (positives + 1) / (positives + 2);
  const double lo = 1 / (negatives + 2);
  double a = 1;
  double b = 0;
  for (int iteration = 0; iteration < 50; ++iteration) {
    double ga = kRidge * a;
    double gb = 0;
    double haa = kRidge;
    double hab = 0;
    double hbb = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double p = Sigmoid(a * x[i] + b);
      const double t = positive[i] ? hi : lo;
      const double w = weight[i] * std::max(p * (1 - p), 1e-12);
      ga += weight[i] * (p - t) * x[i];
      gb += weight[i] * (p - t);
      haa += w * x[i] * x[i];
      hab += w * x[i];
      hbb += w;
    }
    const double det = haa * hbb - hab * hab;
    if (!(std::fabs(det) > 1e-18)) break;
    const double da = (hbb * ga - hab * gb) / det;
    const double db = (haa * gb - hab * ga) / det;
    a -= da;
    b -= db;
    if (!std::isfinite(a) || !std::isfinite(b)) {
      a = 1;
      b = 0;
      break;
    }
    if (std::fabs(da) + std::fabs(db) < 1e-9) break;
  }
  slope = a;
  intercept = b;
}

}  // namespace

int32_t TCalibratedModel::FindWord(std::string_view word) const {
  const auto it = wordIds_.find(std::string(word));
  return it == wordIds_.end() ? -1 : it->second;
}

int32_t TCalibratedModel::WordId(std::string_view word) {
  const auto [it, added] = wordIds_.try_emplace(std::string(word), static_cast<int32_t>(words_.size()));
  if (added) {
    words_.emplace_back(word);
    counts_.emplace_back();
  }
  return it->second;
}

void TCalibratedModel::Count(const TArticle& article, int32_t sign) {
  const int slot = Slot(article.label);
  articleCount_[slot] += sign;
  for (const int32_t id : article.words) counts_[static_cast<size_t>(id)].in[slot] += sign;
}

void TCalibratedModel::Learn(uint64_t key, TTasteLabel label, const std::vector<std::string>& words) {
  Unlearn(key);
  TArticle article;
  article.label = label;
  article.words.reserve(words.size());
  for (const std::string& word : words) article.words.push_back(WordId(word));
  std::sort(article.words.begin(), article.words.end());
  article.words.erase(std::unique(article.words.begin(), article.words.end()), article.words.end());
  Count(article, +1);
  articles_.emplace(key, std::move(article));
}

bool TCalibratedModel::Unlearn(uint64_t key) {
  const auto it = articles_.find(key);
  if (it == articles_.end()) return false;
  Count(it->second, -1);
  articles_.erase(it);
  return true;
}

std::optional<TTasteLabel> TCalibratedModel::LabelOf(uint64_t key) const {
  const auto it = articles_.find(key);
  if (it == articles_.end()) return std::nullopt;
  return it->second.label;
}

bool TCalibratedModel::ForgetWord(std::string_view word) {
  const int32_t id = FindWord(word);
  if (id < 0) return false;
  bool known = false;
  for (auto& [key, article] : articles_) {
    const auto at = std::lower_bound(article.words.begin(), article.words.end(), id);
    if (at != article.words.end() && *at == id) {
      article.words.erase(at);
      known = true;
    }
  }
  counts_[static_cast<size_t>(id)] = TCounts{};
  return known;
}

void TCalibratedModel::Clear() {
  *this = TCalibratedModel();
}

int32_t TCalibratedModel::WordCount() const {
  return static_cast<int32_t>(std::count_if(
      counts_.begin(), counts_.end(), [](const TCounts& c) { return c.in[0] + c.in[1] + c.in[2] > 0; }));
}

bool TCalibratedModel::Cold() const {
  return LikedCount() < kWarmLiked || DislikedCount() + NeutralCount() < kWarmNotLiked;
}

double TCalibratedModel::WordLogOdds(const TCounts& c, const int32_t (&totals)[3]) const {
  const double liked = c.in[kLikedSlot];
  const double notLiked = c.in[kDislikedSlot] + kNeutralWeight * c.in[kNeutralSlot];
  const double likedTotal = totals[kLikedSlot];
  const double notLikedTotal = totals[kDislikedSlot] + kNeutralWeight * totals[kNeutralSlot];
  const double overall = (liked + notLiked + 1) / (likedTotal + notLikedTotal + 2);
  return std::log((liked + kSmoothing * overall) / (likedTotal + kSmoothing)) -
         std::log((notLiked + kSmoothing * overall) / (notLikedTotal + kSmoothing));
}

bool TCalibratedModel::CommonToBoth(const TCounts& c, const int32_t (&totals)[3]) {
  const int32_t liked = c.in[kLikedSlot];
  const int32_t notLiked = c.in[kDislikedSlot] + c.in[kNeutralSlot];
  return liked > 0 && notLiked > 0 && int64_t{liked} * kCommonShareDivisor >= totals[kLikedSlot] &&
         int64_t{notLiked} * kCommonShareDivisor >= int64_t{totals[kDislikedSlot]} + totals[kNeutralSlot];
}

std::vector<int32_t> TCalibratedModel::KnownDistinct(const std::vector<std::string>& words,
                                                     size_t& distinct) const {
  std::vector<std::string_view> sorted(words.begin(), words.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  distinct = sorted.size();
  std::vector<int32_t> ids;
  ids.reserve(sorted.size());
  for (const std::string_view word : sorted) {
    const int32_t id = FindWord(word);
    if (id < 0) continue;
    const TCounts& c = counts_[static_cast<size_t>(id)];
    if (c.in[0] + c.in[1] + c.in[2] > 0 && !CommonToBoth(c, articleCount_)) ids.push_back(id);
  }
  return ids;
}

double TCalibratedModel::Evidence(const std::vector<std::string>& words) const {
  size_t distinct = 0;
  const std::vector<int32_t> ids = KnownDistinct(words, distinct);
  double sum = 0;
  for (const int32_t id : ids) sum += WordLogOdds(counts_[static_cast<size_t>(id)], articleCount_);
  return sum / (static_cast<double>(distinct) + kDamping);
}

int32_t TCalibratedModel::Figure(const std::vector<std::string>& words) const {
  if (Cold()) return kNeutralFigure;
  const double p = Sigmoid(slope_ * Evidence(words) + intercept_);
  return std::clamp(static_cast<int32_t>(std::lround(100 * p)), 0, 100);
}

TModelExplanation TCalibratedModel::Explain(const std::vector<std::string>& words, size_t limit) const {
  size_t distinct = 0;
  const std::vector<int32_t> ids = KnownDistinct(words, distinct);
  TModelExplanation out;
  double total = 0;
  for (const int32_t id : ids) {
    const double logOdds = WordLogOdds(counts_[static_cast<size_t>(id)], articleCount_);
    if (logOdds == 0) continue;
    total += std::fabs(logOdds);
    out.words.push_back(TWordShare{words_[static_cast<size_t>(id)], logOdds});
  }
  if (total <= 0) return {};
  out.counted = static_cast<int32_t>(out.words.size());
  for (TWordShare& s : out.words) s.share = 100 * s.share / total;
  std::stable_sort(out.words.begin(), out.words.end(), [](const TWordShare& a, const TWordShare& b) {
    return std::fabs(a.share) > std::fabs(b.share);
  });
  if (out.words.size() > limit) {
    for (size_t i = limit; i < out.words.size(); ++i) out.otherShare += std::fabs(out.words[i].share);
    out.words.resize(limit);
  }
  return out;
}

void TCalibratedModel::Recalibrate() {
  slope_ = 1;
  intercept_ = 0;
  if (Cold()) return;
  // Each article is scored as if it had not been learned: its own words and its own count taken out. Its
  // words' counts then hold exactly what the other articles say.
  std::vector<double> evidence;
  std::vector<bool> liked;
  std::vector<double> weights;
  evidence.reserve(articles_.size());
  liked.reserve(articles_.size());
  for (const auto& [key, article] : articles_) {
    const int slot = Slot(article.label);
    int32_t totals[3] = {articleCount_[0], articleCount_[1], articleCount_[2]};
    --totals[slot];
    double sum = 0;
    for (const int32_t id : article.words) {
      TCounts c = counts_[static_cast<size_t>(id)];
      --c.in[slot];
      if (c.in[0] + c.in[1] + c.in[2] == 0) continue;  // only this article knew the word
      if (CommonToBoth(c, totals)) continue;
      sum += WordLogOdds(c, totals);
    }
    evidence.push_back(sum / (static_cast<double>(article.words.size()) + kDamping));
    liked.push_back(article.label == TTasteLabel::Liked);
    weights.push_back(article.label == TTasteLabel::Neutral ? kNeutralFitWeight : 1.0);
  }
  // Both kinds weigh the same in the fit, whatever this reader's balance of likes and dislikes: the figure
  // then reads alike for every reader, and one threshold serves them all.
  double likedWeight = 0;
  double otherWeight = 0;
  for (size_t i = 0; i < weights.size(); ++i) (liked[i] ? likedWeight : otherWeight) += weights[i];
  const double half = static_cast<double>(weights.size()) / 2;
  for (size_t i = 0; i < weights.size(); ++i) weights[i] *= half / (liked[i] ? likedWeight : otherWeight);
  FitLogistic(evidence, liked, weights, slope_, intercept_);
}

std::string TCalibratedModel::ToText() const {
  // Sorted by key, so the same learning always writes the same file.
  std::vector<uint64_t> keys;
  keys.reserve(articles_.size());
  for (const auto& [key, article] : articles_) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  std::string text = kModelHeader;
  text += "\r\n";
  char head[40];
  for (const uint64_t key : keys) {
    const TArticle& article = articles_.at(key);
    std::snprintf(head, sizeof head, "%016llx %d", static_cast<unsigned long long>(key),
                  static_cast<int>(article.label));
    text += head;
    // Word ids follow the order words were first met, so the words are written in alphabetical order.
    std::vector<std::string_view> words;
    words.reserve(article.words.size());
    for (const int32_t id : article.words) words.emplace_back(words_[static_cast<size_t>(id)]);
    std::sort(words.begin(), words.end());
    for (const std::string_view word : words) {
      text += ' ';
      text += word;
    }
    text += "\r\n";
  }
  text += "end " + std::to_string(keys.size()) + "\r\n";
  return text;
}

TCalibratedModel TCalibratedModel::FromText(std::string_view text, bool* outdated) {
  TCalibratedModel model;
  if (outdated) *outdated = false;
  size_t lineNumber = 0;
  bool ended = false;
  bool old = false;
  const auto fail = [&](const std::string& what) {
    throw EConvertError("line " + std::to_string(lineNumber) + ": " + what);
  };
  ForEachLine(text, [&](std::string_view line) {
    ++lineNumber;
    if (lineNumber == 1) {
      old = std::find(std::begin(kOutdatedModelHeaders), std::end(kOutdatedModelHeaders), line) !=
            std::end(kOutdatedModelHeaders);
      if (line != kModelHeader && !old) fail("not a Feedwarden calibrated model");
      return;
    }
    if (old) return;
    if (ended) {
      if (!line.empty()) fail("text after the end of the model");
      return;
    }
    if (line.substr(0, 4) == "end ") {
      if (line.substr(4) != std::to_string(model.articles_.size())) fail("the model is incomplete");
      ended = true;
      return;
    }
    bool ok = false;
    const uint64_t key = ParseKey(line.substr(0, 16), ok);
    if (!ok || line.size() < 18 || line[16] != ' ')
      fail("'" + std::string(line.substr(0, 40)) + "' is not a learned article");
    std::string_view rest = line.substr(17);
    const size_t space = rest.find(' ');
    const std::string_view label = rest.substr(0, space);
    TTasteLabel taste = TTasteLabel::Neutral;
    if (label == "1") {
      taste = TTasteLabel::Liked;
    } else if (label == "0") {
      taste = TTasteLabel::Neutral;
    } else if (label == "-1") {
      taste = TTasteLabel::Disliked;
    } else {
      fail("'" + std::string(label.substr(0, 20)) + "' is not a label");
    }
    std::vector<std::string> words;
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    while (!rest.empty()) {
      const size_t next = rest.find(' ');
      const std::string_view word = rest.substr(0, next);
      if (!IsModelWord(word)) fail("'" + std::string(word.substr(0, 40)) + "' is not a word");
      words.emplace_back(word);
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    if (model.articles_.count(key) != 0) fail("an article appears twice");
    model.Learn(key, taste, words);
  });
  if (lineNumber == 0) throw EConvertError("the model is empty");
  if (old) {
    if (outdated) *outdated = true;
    return TCalibratedModel();
  }
  if (!ended) throw EConvertError("the model is incomplete (cut short)");
  model.Recalibrate();
  return model;
}

bool TCalibratedModel::SameLearning(const TCalibratedModel& other) const {
  // The file text lists every article with its label and its words in a fixed order.
  if (ToText() != other.ToText()) return false;
  // Every word's counts follow from the articles; compare them too, both ways, so a fault in un-learning
  // shows.
  const auto countsAgree = [](const TCalibratedModel& a, const TCalibratedModel& b) {
    for (size_t id = 0; id < a.words_.size(); ++id) {
      const int32_t theirs = b.FindWord(a.words_[id]);
      const TCounts none;
      const TCounts& o = theirs < 0 ? none : b.counts_[static_cast<size_t>(theirs)];
      for (int slot = 0; slot < 3; ++slot) {
        if (a.counts_[id].in[slot] != o.in[slot]) return false;
      }
    }
    return true;
  };
  return countsAgree(*this, other) && countsAgree(other, *this);
}

}  // namespace fw
