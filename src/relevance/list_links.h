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
inline constexpr size_t kWalkStepsPerProbe = 64;

// Calls visit(j, link) for every j in [from, positions.size()) whose word the word at rank i links to, with
// the index of the first link of that pair. positions are those of a sorted list of distinct words (-1 for
// an unknown word, never visited); ranks is built from them, and must no longer list the words of ranks
// below from. Each j is visited at most once; the order of j is not fixed. With kWantRank false, the walk
// does not look ranks up and visit receives 0 for j.
template <bool kWantRank = true, class Visit>
void ForEachLinkToLaterWords(const TWordLinks& links, const TWordLinkIndex& index, const TWordRanks& ranks,
                             const std::vector<int32_t>& positions, size_t i, size_t from, Visit&& visit) {
  const int32_t a = positions[i];
  if (a < 0 || from >= positions.size()) return;
  const TLinksFrom out = index.From(a);
  if (out.words.size() <= kWalkStepsPerProbe * (positions.size() - from)) {
    for (size_t k = 0; k < out.words.size(); ++k) {
      if (!ranks.Listed(out.words[k])) continue;
      if constexpr (kWantRank) {
        visit(static_cast<size_t>(ranks.RankOf(out.words[k])), out.links[k]);
      } else {
        visit(size_t{0}, out.links[k]);
      }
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
