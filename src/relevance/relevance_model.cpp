#include "relevance/relevance_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "core/app_state.h"
#include "core/article_files.h"
#include "core/article_list.h"
#include "core/errors.h"
#include "core/text.h"
#include "relevance/data_check.h"
#include "relevance/model_words.h"
#include "relevance/relationship_relevance.h"
#include "relevance/weight_scale.h"
#include "relevance/words.h"

namespace fw {
namespace {

constexpr const char* kFoundReason = "Article found, relevance=";
// A word is worth naming when it carries this share (percent) of an article's evidence: below it, naming
// the strongest words would list many that each moved the figure by a point or two.
constexpr double kStandsOutShare = 10;

bool ScoredByModel(const std::string& reason) {
  return reason.rfind(kFoundReason, 0) == 0 || reason == kLearningReason;
}

// Splits signed contributions into the raised and lowered lists, as shares of their summed size.
void FillEntries(std::vector<TExplanationEntry> entries, size_t limit, TExplanation& out) {
  double total = 0;
  for (const TExplanationEntry& e : entries) total += std::fabs(e.share);
  if (total <= 0) return;
  for (TExplanationEntry& e : entries) e.share = 100 * e.share / total;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TExplanationEntry& a, const TExplanationEntry& b) {
                     return std::fabs(a.share) > std::fabs(b.share);
                   });
  for (TExplanationEntry& e : entries) {
    if (std::lround(std::fabs(e.share)) == 0) continue;  // too small to show
    auto& list = e.share > 0 ? out.raised : out.lowered;
    if (list.size() < limit) list.push_back(std::move(e));
  }
}

void ExplainClassic(const TDataStore& data, const TSettings& settings, const std::vector<std::string>& words,
                    size_t limit, TExplanation& out) {
  const int32_t bound = WeightBound(settings);
  std::vector<TExplanationEntry> entries;
  // Simple relevance: each occurrence of a known word adds its weight in percent, and the sum is divided by
  // the number of words.
  std::map<std::string, int32_t> occurrences;
  for (const std::string& w : words) ++occurrences[w];
  const double wordCount = static_cast<double>(words.size());
  double simple = 0;
  std::vector<std::string> known;
  std::vector<int32_t> positions;
  for (const auto& [word, times] : occurrences) {
    const int32_t pos = data.wordWeights.IndexOf(word);
    if (pos < 0) continue;
    known.push_back(word);
    positions.push_back(pos);
    const double part = WeightPercent(data.wordWeights.ValueAt(pos), bound) * times / wordCount;
    simple += part;
    if (part != 0) entries.push_back(TExplanationEntry{word, {word}, part});
  }
  if (simple <= 0) {
    FillEntries(std::move(entries), limit, out);
    return;
  }
  // A positive simple relevance is averaged with the pairs: halve the words' parts and add each linked pair.
  for (TExplanationEntry& e : entries) e.share /= 2;
  const double k = static_cast<double>(known.size());
  if (known.size() >= 2) {
    for (size_t i = 0; i < known.size(); ++i) {
      for (size_t j = i + 1; j < known.size(); ++j) {
        const int32_t link = FindWordLink(data, positions[i], positions[j]);
        if (link < 0) continue;
        const int32_t h = WeightPercent(data.wordLinks[static_cast<size_t>(link)].strength, bound);
        if (h == 0) continue;
        entries.push_back(TExplanationEntry{
            known[i] + " + " + known[j], {known[i], known[j]}, 2.0 * h / ((k - 1) * k) / 2});
      }
    }
  }
  FillEntries(std::move(entries), limit, out);
}

// The calibrated model's explanation in whole percents that add up to 100: the words that carry at least
// one percent are named, spelt as the article first spells them, and the rest are counted together.
void ExplainCalibrated(const TModelExplanation& explained, const std::vector<std::string>& words,
                       const std::vector<std::string>& spelt, TExplanation& out) {
  out.countedWords = explained.counted;
  if (explained.words.empty()) return;
  if (std::fabs(explained.words.front().share) < kStandsOutShare) {
    out.noneStandsOut = true;
    return;
  }
  std::vector<const TWordShare*> named;
  double other = explained.otherShare;
  for (const TWordShare& s : explained.words) {
    if (std::fabs(s.share) >= 1) {
      named.push_back(&s);
    } else {
      other += std::fabs(s.share);
    }
  }
  // Largest remainders: each part gets its whole percents, and the points left go to the largest
  // fractions, so the parts shown add up to 100 exactly.
  std::vector<double> parts;
  for (const TWordShare* s : named) parts.push_back(std::fabs(s->share));
  parts.push_back(other);
  std::vector<int32_t> rounded(parts.size());
  int32_t left = 100;
  for (size_t i = 0; i < parts.size(); ++i) {
    rounded[i] = static_cast<int32_t>(std::floor(parts[i]));
    left -= rounded[i];
  }
  std::vector<size_t> order(parts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return parts[a] - std::floor(parts[a]) > parts[b] - std::floor(parts[b]);
  });
  for (size_t i = 0; left > 0 && i < order.size(); ++i, --left) ++rounded[order[i]];
  for (size_t i = 0; i < named.size(); ++i) {
    const TWordShare& s = *named[i];
    const size_t at = static_cast<size_t>(std::find(words.begin(), words.end(), s.word) - words.begin());
    const std::string& shown = at < spelt.size() ? spelt[at] : s.word;
    const double share = s.share > 0 ? rounded[i] : -rounded[i];
    (share > 0 ? out.raised : out.lowered).push_back(TExplanationEntry{shown, {shown}, share});
  }
  out.otherShare = rounded.back();
  out.otherWords = explained.counted - static_cast<int32_t>(named.size());
}

}  // namespace

std::string LearningText(const TItem& article) {
  return article.title + " " + article.description;
}

uint64_t ArticleKey(const TItem& article) {
  // The link, a line break and the title, as the reading list and the kept-article files give them back:
  // an article whose title arrived with line breaks is the same article after a restart.
  return HashBytes(StoredLine(article.link) + "\n" + StoredLine(article.title));
}

TModelScore ScoreText(const TDataStore& data, const TSettings& settings, const TLog& log,
                      std::string_view text, std::string_view link) {
  TModelScore score;
  if (settings.relevanceModel == TRelevanceModel::Calibrated) {
    const TCalibratedModel& model = data.calibratedModel;
    if (model.Cold()) {
      score.relevance = TCalibratedModel::kNeutralFigure;
      score.reason = kLearningReason;
      score.learning = true;
      return score;
    }
    score.relevance = model.Figure(ArticleModelWords(text, link));
  } else {
    score.relevance = OverallRelevance(data, settings, log, text);
  }
  score.reason = kFoundReason + std::to_string(score.relevance) + "%";
  return score;
}

TModelScore ScoreArticle(const TDataStore& data, const TSettings& settings, const TLog& log,
                         const TItem& article) {
  return ScoreText(data, settings, log, LearningText(article), article.link);
}

int32_t RescoreArticles(TAppState& state) {
  const TSettings settings = state.config.SettingsCopy();
  const TLog log = state.Logger();
  int32_t changed = 0;
  for (TItem& article : state.articleList.articles) {
    // Only this thread adds articles or changes their text, so reading them needs no lock; the grid reads
    // relevance and reason, so those are written under the list lock.
    if (!ScoredByModel(article.reason)) continue;
    TModelScore score = ScoreArticle(state.data, settings, log, article);
    if (score.relevance == article.relevance && score.reason == article.reason) continue;
    TLock lock(state.articleList.lock);
    article.relevance = score.relevance;
    article.reason = std::move(score.reason);
    ++changed;
  }
  if (changed > 0) SortArticlesByRelevance(state.articleList.articles, state.articleList.lock);
  return changed;
}

TExplanation ExplainArticle(TAppState& state, const TItem& article, size_t limit) {
  const TSettings settings = state.config.SettingsCopy();
  TLock lock(state.data.lock);
  TExplanation out;
  out.model = settings.relevanceModel;
  const std::string text = LearningText(article);
  const std::string threshold = " (threshold " + std::to_string(settings.ActiveThreshold()) + ")";
  if (out.model == TRelevanceModel::Calibrated) {
    const TCalibratedModel& model = state.data.calibratedModel;
    std::vector<std::string> spelt;
    const std::vector<std::string> words = ArticleModelWords(text, article.link, &spelt);
    out.learning = model.Cold();
    out.figure = model.Figure(words);
    if (out.learning) {
      out.summary = "Calibrated: still learning (" + std::to_string(model.LikedCount()) + " of " +
                    std::to_string(TCalibratedModel::kWarmLiked) + " liked and " +
                    std::to_string(model.DislikedCount() + model.NeutralCount()) + " of " +
                    std::to_string(TCalibratedModel::kWarmNotLiked) + " other ratings)";
    } else {
      out.summary = "Calibrated: " + std::to_string(out.figure) + " of 100" + threshold;
    }
    ExplainCalibrated(model.Explain(words, limit), words, spelt, out);
  } else {
    out.figure = OverallRelevance(state.data, settings, state.Logger(), text);
    out.summary = "Classic: " + std::to_string(out.figure) + "%" + threshold;
    ExplainClassic(state.data, settings, ExtractWords(text, state.data.commonWords, settings), limit, out);
  }
  return out;
}

bool ForgetWord(TDataStore& data, std::string_view word) {
  TLock lock(data.lock);
  const std::string upper = UpperCase(word);
  bool known = false;
  // The word leaves the classic model altogether, with its links: a rating withdrawn later then finds
  // nothing of it to move, where a weight of 0 would be moved past neutral.
  std::vector<bool> keep(static_cast<size_t>(data.wordWeights.Count()), true);
  for (int32_t pos = 0; pos < data.wordWeights.Count(); ++pos) {
    if (SameText(data.wordWeights.KeyAt(pos), upper)) {
      keep[static_cast<size_t>(pos)] = false;
      known = true;
    }
  }
  if (known) RemoveWords(data, keep);
  if (data.calibratedModel.ForgetWord(FoldModelWord(word))) {
    known = true;
    data.calibratedModel.Recalibrate();
    data.calibratedChanged = true;
  }
  return known;
}

void RequestForgetWord(TDataStore& data, std::string word) {
  TLearnedDataRequests& requests = data.requests;
  {
    TLock lock(requests.lock);
    requests.forgetWords.push_back(std::move(word));
  }
  data.learnRequested = true;
}

void RequestReplaceLearnedData(TDataStore& data, TLearnedData learned, std::string source) {
  TLearnedDataRequests& requests = data.requests;
  {
    TLock lock(requests.lock);
    requests.replacement = std::make_shared<TLearnedData>(std::move(learned));
    requests.replacementSource = std::move(source);
  }
  data.learnRequested = true;
}

void RequestRescore(TDataStore& data) {
  TLearnedDataRequests& requests = data.requests;
  {
    TLock lock(requests.lock);
    requests.rescore = true;
  }
  data.learnRequested = true;
}

bool ApplyLearnedDataRequests(TAppState& state) {
  if (!state.data.learnRequested.exchange(false)) return false;
  std::vector<std::string> forget;
  std::shared_ptr<TLearnedData> replacement;
  std::string source;
  bool rescore = false;
  {
    TLearnedDataRequests& requests = state.data.requests;
    TLock lock(requests.lock);
    forget.swap(requests.forgetWords);
    replacement.swap(requests.replacement);
    source.swap(requests.replacementSource);
    rescore = requests.rescore;
    requests.rescore = false;
  }
  if (replacement) {
    try {
      const std::string backup = ReplaceLearnedData(state, std::move(*replacement));
      state.Log("Learned data imported from " + source + "; what was learned before is kept in " + backup);
      rescore = true;
    } catch (const EError& e) {
      state.Log("The learned data could not be imported from " + source + ": " + e.what() +
                "; nothing was changed");
    }
  }
  for (const std::string& word : forget) {
    if (ForgetWord(state.data, word)) {
      state.Log("The word " + word + " is now neutral");
      rescore = true;
    } else {
      state.Log("The word " + word + " was not learned, so there is nothing to forget");
    }
  }
  if (rescore) RescoreArticles(state);
  return true;
}

}  // namespace fw
