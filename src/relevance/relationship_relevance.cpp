/*
 * Scores a word list by how strongly its known words are linked in pairs, and blends that with the
 * simple relevance. Link look-ups go through UsableIndex, which uses the stored index when it
 * covers wordLinks and otherwise builds a scratch one that the caller owns.
 */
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

// The data's link index, or, should it not cover wordLinks (they were replaced without a rebuild), one
// built for this call: slow, but never a wrong answer.
const TWordLinkIndex& UsableIndex(const TDataStore& data, TWordLinkIndex& scratch) {
  // The reference returned may be to scratch, so scratch must outlive every use of the result.
  if (data.wordLinkIndex.Covers(data.wordLinks)) return data.wordLinkIndex;
  scratch.Rebuild(data.wordLinks);
  return scratch;
}

}  // namespace

int32_t FindWordLink(const TDataStore& data, int32_t a, int32_t b) {
  // Scratch lives in this frame so that the index returned by UsableIndex stays valid through
  // Find.
  TWordLinkIndex scratch;
  return UsableIndex(data, scratch).Find(data.wordLinks, a, b);
}

int32_t RelationshipRelevance(const TDataStore& data, const TSettings& settings, const TLog& log,
                              std::vector<std::string>& words) {
  // ForEachLinkToLaterWords needs a sorted list of distinct words; the caller's vector is
  // reordered in place.
  SortUnique(words);
  const size_t n = words.size();
  if (n < 2) return 0;
  log("Checking " + std::to_string(n) + " words against word relationship table", true);
  const TMsTime start = MsTimeNow();

  std::vector<int32_t> positions(n);
  int64_t known = 0;
  for (size_t i = 0; i < n; ++i) {
    // An unknown word gets -1; the walk skips it, and it does not count towards known.
    positions[i] = data.wordWeights.IndexOf(words[i]);
    if (positions[i] >= 0) ++known;
  }
  const int32_t bound = WeightBound(settings);
  TWordLinkIndex scratch;
  const TWordLinkIndex& index = UsableIndex(data, scratch);
  TWordRanks ranks(positions);
  // 64 bits: an article of 20000 known words has 2 * 10^8 pairs of up to 200 each.
  int64_t pairSum = 0;
  for (size_t i = 0; i < n; ++i) {
    // Unlisting word i before its walk leaves only later words listed, so each pair is counted
    // once, from the earlier word to the later.
    ranks.Unlist(positions[i]);  // only the later words stay listed
    ForEachLinkToLaterWords<false>(
        data.wordLinks, index, ranks, positions, i, i + 1, [&](size_t, int32_t link) {
          // The 2 and the divisor (known - 1) * known give the mean over unordered pairs: three
          // known words with links of 50 and 30 give 160 / 6 = 26.
          pairSum += 2 * WeightPercent(data.wordLinks[static_cast<size_t>(link)].strength, bound);
        });
  }

  log("Word relationship scan of " + std::to_string(n) + " words took " + std::to_string(MsTimeNow() - start),
      true);
  if (known < 2) return 0;
  // Since known is at least 2 here, the divisor is never zero.
  return static_cast<int32_t>(pairSum / ((known - 1) * known));
}

int32_t OverallRelevance(const TDataStore& data, const TSettings& settings, const TLog& log,
                         std::string_view text) {
  log("Checking relevance", true);
  std::vector<std::string> words = ExtractWords(text, data.commonWords, settings);
  if (words.empty()) return 0;
  const int32_t simple = SimpleRelevance(data, settings, log, words);
  // A zero or negative simple figure is returned as it is, and the pair scan is skipped.
  if (simple <= 0) return simple;
  const int32_t result = (simple + RelationshipRelevance(data, settings, log, words)) / 2;
  log("Relationship relevance=" + std::to_string(result) + "%", true);
  return result;
}

}  // namespace fw
