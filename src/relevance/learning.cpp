#include "relevance/learning.h"

#include <algorithm>
#include <mutex>

#include "core/app_state.h"
#include "core/article_list.h"
#include "core/html_to_text.h"
#include "relevance/list_links.h"
#include "relevance/model_words.h"
#include "relevance/relationship_relevance.h"
#include "relevance/relevance_model.h"
#include "relevance/weight_scale.h"
#include "relevance/word_ranks.h"
#include "relevance/words.h"

namespace fw {
namespace {

// The pending rating of one article, taken from it in one step.
struct TPendingRating {
  int32_t rating = 0;
  int32_t previousRating = 0;
  std::string title;
  std::string text;  // title + " " + description
  std::string link;
  uint64_t key = 0;  // the article to the calibrated model
};

bool TakePendingRating(TArticleStore& articleList, TItem& article, TPendingRating& pending) {
  TLock lock(articleList.lock);
  if (!article.ratingChanged) return false;
  pending.rating = article.rating;
  pending.previousRating = article.previousRating;
  pending.title = article.title;
  pending.text = LearningText(article);
  pending.link = article.link;
  pending.key = ArticleKey(article);
  article.ratingChanged = false;
  return true;
}

// A rated article with nothing pending that the calibrated model has not learned, while the model catches up
// with the classic one (it was rated before the model existed). Outside a catch-up such an article was rated
// before an import, and stays out of the imported data. Reading an article teaches nothing: only a rating
// does. Fills pending with its rating, key and text.
bool TakeUnlearned(TArticleStore& articleList, const TItem& article, const TCalibratedModel& model,
                   bool catchUp, TPendingRating& pending) {
  if (!catchUp) return false;
  TLock lock(articleList.lock);
  if (article.ratingChanged || article.rating == 0) return false;
  pending.key = ArticleKey(article);
  if (model.LabelOf(pending.key)) return false;
  pending.rating = article.rating;
  pending.text = LearningText(article);
  pending.link = article.link;
  return true;
}

// Whether learning a word or pair the learned data lacks adds it (learning a rating) or leaves it out
// (withdrawing one: a word or link forgotten since stays forgotten).
enum class TNewEntries { Added, Skipped };
void MoveWords(TDataStore& data, const TSettings& settings, const TLog& log, int32_t rating,
               std::vector<std::string> words, TNewEntries newEntries);
void MoveLinks(TDataStore& data, const TSettings& settings, const TLog& log, std::vector<std::string>& words,
               int32_t rating, TNewEntries newEntries);

TTasteLabel TasteOf(int32_t rating) {
  return rating > 0 ? TTasteLabel::Liked : rating < 0 ? TTasteLabel::Disliked : TTasteLabel::Neutral;
}

}  // namespace

void RecordRating(TArticleStore& articleList, TItem& article, int32_t rating) {
  TLock lock(articleList.lock);
  if (!article.ratingChanged) article.previousRating = article.rating;
  article.rating = std::clamp(rating, kLowestRating, kHighestRating);
  article.ratingChanged = true;
  if (article.kept) article.saved = false;
}

bool ApplyPendingRatings(TAppState& state) {
  TLock dataLock(state.data.lock);
  bool resorted = ApplyLearnedDataRequests(state);
  const TSettings settings = state.config.SettingsCopy();
  const TLog log = state.Logger();
  const bool calibrated = settings.relevanceModel == TRelevanceModel::Calibrated;
  TCalibratedModel& model = state.data.calibratedModel;
  bool modelChanged = false;
  std::vector<TItem*> rerated;  // under the calibrated model, scored once it is refitted
  TPendingRating pending;
  for (TItem& article : state.articleList.articles) {
    if (!TakePendingRating(state.articleList, article, pending)) {
      if (TakeUnlearned(state.articleList, article, model, state.data.calibratedCatchUp, pending)) {
        model.Learn(pending.key, TasteOf(pending.rating), ArticleModelWords(pending.text, pending.link));
        modelChanged = true;
      }
      continue;
    }
    // The classic words are extracted once for the un-learning and the learning.
    const std::vector<std::string> words = ExtractWords(pending.text, state.data.commonWords, settings);
    // Both models learn every rating together, so the rating last learned is in the learned data only when
    // the calibrated model knows the article; after an import it is not, and there is nothing to withdraw.
    const bool previousLearned =
        pending.previousRating != 0 && (state.data.calibratedCatchUp || model.LabelOf(pending.key));
    if (previousLearned) {
      state.Log("Updating relevance for article: " + pending.title + " from " +
                std::to_string(pending.previousRating) + " to " + std::to_string(pending.rating));
      WithdrawWords(state.data, settings, log, pending.previousRating, words);
    } else {
      state.Log("Setting relevance for article: " + pending.title + " to " + std::to_string(pending.rating));
    }
    LearnWords(state.data, settings, log, pending.rating, words);
    model.Learn(pending.key, TasteOf(pending.rating), ArticleModelWords(pending.text, pending.link));
    modelChanged = true;
    // Scored from the text that was learned, so every learned word counts. The calibrated figures are
    // given below, once the model is refitted.
    if (calibrated) {
      rerated.push_back(&article);
      continue;
    }
    const int32_t relevance = OverallRelevance(state.data, settings, log, pending.text);
    TLock listLock(state.articleList.lock);
    if (relevance != article.relevance) state.articleList.outOfOrder = true;
    article.relevance = relevance;
    article.reason = "Article found, relevance=" + std::to_string(relevance) + "%";
  }
  if (!modelChanged) return resorted;
  model.Recalibrate();
  state.data.calibratedChanged = true;
  if (!calibrated) return resorted;
  // A re-rated article takes the model's figure and reason, whatever admitted it (as with the classic
  // model); then the refit moves every figure of the calibrated model, so the whole list follows it.
  for (TItem* article : rerated) {
    TModelScore score = ScoreArticle(state.data, settings, log, *article);
    TLock listLock(state.articleList.lock);
    article->relevance = score.relevance;
    article->reason = std::move(score.reason);
  }
  if (RescoreArticles(state) > 0 || !rerated.empty()) {
    SortArticlesByRelevance(state.articleList.articles, state.articleList.lock);
    resorted = true;
  }
  return resorted;
}

void LearnFromText(TDataStore& data, const TSettings& settings, const TLog& log, int32_t rating,
                   std::string_view text) {
  if (rating == 0) return;
  TLock lock(data.lock);
  LearnWords(data, settings, log, rating, ExtractWords(text, data.commonWords, settings));
}

void LearnWords(TDataStore& data, const TSettings& settings, const TLog& log, int32_t rating,
                std::vector<std::string> words) {
  MoveWords(data, settings, log, rating, std::move(words), TNewEntries::Added);
}

void WithdrawWords(TDataStore& data, const TSettings& settings, const TLog& log, int32_t learnedRating,
                   std::vector<std::string> words) {
  MoveWords(data, settings, log, -learnedRating, std::move(words), TNewEntries::Skipped);
}

void ReinforceWordLinks(TDataStore& data, const TSettings& settings, const TLog& log,
                        std::vector<std::string>& words, int32_t rating) {
  MoveLinks(data, settings, log, words, rating, TNewEntries::Added);
}

namespace {

void MoveWords(TDataStore& data, const TSettings& settings, const TLog& log, int32_t rating,
               std::vector<std::string> words, TNewEntries newEntries) {
  if (rating == 0) return;
  TLock lock(data.lock);
  log("Updating relevance", true);
  const int32_t bound = WeightBound(settings);
  TShortIntMap& weights = data.wordWeights;
  for (const std::string& word : words) {
    const int32_t pos = weights.IndexOf(word);
    if (pos >= 0) {
      weights.SetValueAt(pos, ClampToBound(int64_t{weights.ValueAt(pos)} + rating, bound));
    } else if (newEntries == TNewEntries::Added) {
      weights.Add(word, ClampToBound(rating, bound));
    }
  }
  MoveLinks(data, settings, log, words, rating, newEntries);
  data.wordWeightsChanged = true;
}

void MoveLinks(TDataStore& data, const TSettings& settings, const TLog& log, std::vector<std::string>& words,
               int32_t rating, TNewEntries newEntries) {
  TLock lock(data.lock);
  log("Updating rel table", true);
  SortUnique(words);
  const size_t n = words.size();
  std::vector<int32_t> positions(n);
  for (size_t i = 0; i < n; ++i) positions[i] = data.wordWeights.IndexOf(words[i]);

  TWordLinks& links = data.wordLinks;
  TWordLinkIndex& index = data.wordLinkIndex;
  index.Sync(links);
  const int32_t bound = WeightBound(settings);
  const TWordRanks ranks(positions);
  std::vector<int32_t> row(n);  // the first link from word i to word j, or -1
  for (size_t i = 0; i < n; ++i) {
    if (positions[i] < 0) continue;
    // Find the whole row before appending: appending grows the list being walked.
    std::fill(row.begin(), row.end(), -1);
    ForEachLinkToLaterWords(links, index, ranks, positions, i, 0,
                            [&](size_t j, int32_t link) { row[j] = link; });
    for (size_t j = 0; j < n; ++j) {
      if (j == i || positions[j] < 0) continue;
      if (row[j] < 0) {
        if (newEntries == TNewEntries::Skipped) continue;
        links.push_back(TWordLink{positions[i], positions[j], ClampToBound(rating, bound)});
        index.Sync(links);
      } else {
        int8_t& strength = links[static_cast<size_t>(row[j])].strength;
        strength = ClampToBound(int64_t{strength} + rating, bound);
      }
    }
  }
  data.wordWeightsChanged = true;
}

}  // namespace

}  // namespace fw
