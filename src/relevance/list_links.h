// The word links between one word of a list and the later words of the same list, found the cheaper way.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records.h"
#include "core/word_link_index.h"
#include "relevance/word_ranks.h"

namespace fw {

// A walk over the links leaving a word reads them one after the other; a pair look-up is a probe into a
// table of millions of slots, usually a cache miss. Walking wins until a word has this many links per pair.
inline constexpr size_t kWalkStepsPerProbe = 16;

// Calls visit(j, link) for every j in [from, positions.size()) whose word the word at rank i links to, with
// the index of the first link of that pair. positions are those of a sorted list of distinct words (-1 for
// an unknown word, never visited); ranks is built from them. Each j is visited at most once; the order of j
// is not fixed.
template <class Visit>
void ForEachLinkToLaterWords(const TWordLinks& links, const TWordLinkIndex& index, const TWordRanks& ranks,
                             const std::vector<int32_t>& positions, size_t i, size_t from, Visit&& visit) {
  const int32_t a = positions[i];
  if (a < 0 || from >= positions.size()) return;
  const auto targets = index.From(a);
  if (targets.size() <= kWalkStepsPerProbe * (positions.size() - from)) {
    for (const TLinkTarget& t : targets) {
      const int32_t j = ranks.RankOf(t.wordB);
      if (j >= 0 && static_cast<size_t>(j) >= from) visit(static_cast<size_t>(j), t.link);
    }
  } else {
    for (size_t j = from; j < positions.size(); ++j) {
      if (positions[j] < 0) continue;
      const int32_t link = index.Find(links, a, positions[j]);
      if (link >= 0) visit(j, link);
    }
  }
}

}  // namespace fw
