#include "relevance/relationship_relevance.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "relevance/list_links.h"
#include "relevance/simple_relevance.h"
#include "relevance/weight_scale.h"
#include "relevance/word_ranks.h"
#include "relevance/words.h"

namespace fw {
namespace {

// The state's link index, or, should it not cover wordLinks (they were replaced without a rebuild), one
// built for this call: slow, but never a wrong answer.
const TWordLinkIndex& UsableIndex(const TAppState& state, TWordLinkIndex& scratch) {
  if (state.data.wordLinkIndex.Covers(state.data.wordLinks)) return state.data.wordLinkIndex;
  scratch.Rebuild(state.data.wordLinks);
  return scratch;
}

}  // namespace

int32_t FindWordLink(const TAppState& state, int32_t a, int32_t b) {
  TWordLinkIndex scratch;
  return UsableIndex(state, scratch).Find(state.data.wordLinks, a, b);
}

int32_t RelationshipRelevance(TAppState& state, std::vector<std::string>& words) {
  SortUnique(words);
  const size_t n = words.size();
  if (n < 2) return 0;
  state.Log("Checking " + std::to_string(n) + " words against word relationship table", true);
  const TMsTime start = MsTimeNow();

  std::vector<int32_t> positions(n);
  int64_t known = 0;
  for (size_t i = 0; i < n; ++i) {
    positions[i] = state.data.wordWeights.IndexOf(words[i]);
    if (positions[i] >= 0) ++known;
  }
  const int32_t bound = WeightBound(state);
  TWordLinkIndex scratch;
  const TWordLinkIndex& index = UsableIndex(state, scratch);
  TWordRanks ranks(positions);
  // 64 bits: an article of 20000 known words has 2 * 10^8 pairs of up to 200 each.
  int64_t pairSum = 0;
  for (size_t i = 0; i < n; ++i) {
    ranks.Unlist(positions[i]);  // only the later words stay listed
    ForEachLinkToLaterWords<false>(
        state.data.wordLinks, index, ranks, positions, i, i + 1, [&](size_t, int32_t link) {
          pairSum += 2 * WeightPercent(state.data.wordLinks[static_cast<size_t>(link)].strength, bound);
        });
  }

  state.Log(
      "Word relationship scan of " + std::to_string(n) + " words took " + std::to_string(MsTimeNow() - start),
      true);
  if (known < 2) return 0;
  return static_cast<int32_t>(pairSum / ((known - 1) * known));
}

int32_t OverallRelevance(TAppState& state, std::string_view text) {
  state.Log("Checking relevance", true);
  std::vector<std::string> words = ExtractWords(text, state);
  if (words.empty()) return 0;
  const int32_t simple = SimpleRelevance(state, words);
  if (simple <= 0) return simple;
  const int32_t result = (simple + RelationshipRelevance(state, words)) / 2;
  state.Log("Relationship relevance=" + std::to_string(result) + "%", true);
  return result;
}

}  // namespace fw
