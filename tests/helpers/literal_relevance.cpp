/*
 * Scores texts against learned word weights and word links, and updates both from ratings; every
 * link is found by a linear scan. Weights and link strengths are int8 values clamped to plus or
 * minus Bound, and scores are percentages of that bound. LiteralApplyPendingRatings drives the
 * rest: it unlearns an article's previous rating, learns the new one, then rescores the article
 * with LiteralOverallRelevance.
 */
#include "helpers/literal_relevance.h"

#include <algorithm>

#include "relevance/words.h"

namespace fwtest {
namespace {

// Keeping the bound within 1..127 makes clamped values fit int8 and keeps Percent from dividing by
// zero.
int32_t Bound(const fw::TAppState& state) {
  return std::clamp(state.config.settings.maxWordWeight, 1, 127);
}
int8_t Clamp(int64_t v, int32_t bound) {
  return static_cast<int8_t>(std::clamp<int64_t>(v, -bound, bound));
}
// With bound 10, a value of 7 gives 70, and -15 is clamped to -10 and gives -100.
int32_t Percent(int32_t v, int32_t bound) {
  return std::clamp(v, -bound, bound) * 100 / bound;
}

int32_t LiteralSimpleRelevance(fw::TAppState& state, const std::vector<std::string>& words) {
  if (words.empty()) return 0;
  int64_t sum = 0;
  for (const std::string& w : words) {
    const int32_t pos = state.data.wordWeights.IndexOf(w);
    if (pos >= 0) sum += Percent(state.data.wordWeights.ValueAt(pos), Bound(state));
  }
  // Unknown words count as zero in the average. For three words with percents 50 and 20 plus one
  // unknown word, the result is 70 / 3 = 23.
  return static_cast<int32_t>(sum / static_cast<int64_t>(words.size()));
}

}  // namespace

int32_t LiteralFindWordLink(const fw::TWordLinks& links, int32_t a, int32_t b) {
  for (size_t i = 0; i < links.size(); ++i) {
    if (links[i].wordA == a && links[i].wordB == b) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t LiteralRelationshipRelevance(fw::TAppState& state, std::vector<std::string> words) {
  // Duplicates are removed first, so a repeated word is never paired with itself.
  fw::SortUnique(words);
  if (words.size() < 2) return 0;
  std::vector<int32_t> positions;
  for (const std::string& w : words) positions.push_back(state.data.wordWeights.IndexOf(w));
  int64_t sum = 0;
  int64_t known = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    if (positions[i] < 0) continue;
    ++known;
    // Only pairs with i < j in sorted order are looked up. LiteralLearnFromText stores both
    // directions, so one direction per pair is enough.
    for (size_t j = i + 1; j < positions.size(); ++j) {
      if (positions[j] < 0) continue;
      const int32_t link = LiteralFindWordLink(state.data.wordLinks, positions[i], positions[j]);
      if (link >= 0)
        sum += 2 * Percent(state.data.wordLinks[static_cast<size_t>(link)].strength, Bound(state));
    }
  }
  // The divisor is twice the number of known pairs, which cancels the factor 2. With three known
  // words each linked at 50, the sum is 300 and the divisor 6, giving 50.
  return known < 2 ? 0 : static_cast<int32_t>(sum / ((known - 1) * known));
}

int32_t LiteralOverallRelevance(fw::TAppState& state, std::string_view text) {
  std::vector<std::string> words = fw::ExtractWords(text, state.data.commonWords, state.config.settings);
  if (words.empty()) return 0;
  const int32_t simple = LiteralSimpleRelevance(state, words);
  // A zero or negative simple score is returned alone, without the relationship score.
  if (simple <= 0) return simple;
  return (simple + LiteralRelationshipRelevance(state, words)) / 2;
}

void LiteralLearnFromText(fw::TAppState& state, int32_t rating, std::string_view text) {
  if (rating == 0) return;
  const int32_t bound = Bound(state);
  std::vector<std::string> words = fw::ExtractWords(text, state.data.commonWords, state.config.settings);
  // Duplicates are still present here, so each occurrence adds the rating again: a word appearing
  // twice with rating 3 gains 6.
  for (const std::string& w : words) {
    const int32_t pos = state.data.wordWeights.IndexOf(w);
    if (pos < 0) {
      state.data.wordWeights.Add(w, Clamp(rating, bound));
    } else {
      state.data.wordWeights.SetValueAt(pos,
                                        Clamp(int64_t{state.data.wordWeights.ValueAt(pos)} + rating, bound));
    }
  }
  fw::SortUnique(words);
  for (const std::string& a : words) {
    // Links are made for every ordered pair of distinct words. pa and pb are never negative here
    // because the loop above added every word.
    for (const std::string& b : words) {
      if (&a == &b) continue;
      const int32_t pa = state.data.wordWeights.IndexOf(a);
      const int32_t pb = state.data.wordWeights.IndexOf(b);
      const int32_t link = LiteralFindWordLink(state.data.wordLinks, pa, pb);
      if (link < 0) {
        state.data.wordLinks.push_back(fw::TWordLink{pa, pb, Clamp(rating, bound)});
      } else {
        int8_t& s = state.data.wordLinks[static_cast<size_t>(link)].strength;
        s = Clamp(int64_t{s} + rating, bound);
      }
    }
  }
}

void LiteralApplyPendingRatings(fw::TAppState& state) {
  for (fw::TItem& a : state.articleList.articles) {
    if (!a.ratingChanged) continue;
    const std::string text = a.title + " " + a.description;
    // The old rating is undone by learning its negative, so the net change is the difference
    // between the ratings, except where clamping cut a step.
    if (a.previousRating != 0) LiteralLearnFromText(state, -a.previousRating, text);
    LiteralLearnFromText(state, a.rating, text);
    a.ratingChanged = false;
    a.relevance = LiteralOverallRelevance(state, text);
    a.reason = "Article found, relevance=" + std::to_string(a.relevance) + "%";
  }
}

}  // namespace fwtest
