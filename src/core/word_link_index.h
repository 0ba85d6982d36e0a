// TWordLinkIndex: finds the first word link of a pair, and the links leaving a word, without scanning
// wordLinks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/records.h"

namespace fw {

// The links leaving one word: words[k] is the word that link links[k] (an index in wordLinks) leads to.
// Two parallel lists, so that a walk testing only the words reads half the memory.
struct TLinksFrom {
  std::span<const int32_t> words;
  std::span<const int32_t> links;
};

// An index over a TWordLinks array, kept beside it (TAppState::wordLinkIndex beside wordLinks).
//
// Only the FIRST link added for a pair (wordA, wordB) is indexed: a later duplicate (only loaded data can
// hold one) is never found, exactly as a search from the start of the array would not find it. Two
// structures:
// - a hash table from the pair to that first link, for single look-ups (Find);
// - for every wordA, the first links leaving it in the order they were added (From), so that scoring and
//   learning can walk the links of an article's words instead of probing every pair of them.
// The index holds link positions, never strengths, so changing a link's strength needs no update.
//
// Keeping it true is the writer's duty: whoever appends links calls Sync afterwards; whoever replaces,
// reorders or shrinks the array calls Rebuild. Both run under the lock that guards the array (data.lock);
// the const members may then be used by any number of readers at once.
class TWordLinkIndex {
 public:
  // Indexes the whole array afresh.
  void Rebuild(const TWordLinks& links);
  // Indexes the links appended since the last Sync or Rebuild; rebuilds when the array has shrunk.
  void Sync(const TWordLinks& links);
  void Clear();

  // Whether every link of the array, and nothing else, is indexed. Cheap; readers use it to refuse a stale
  // index.
  bool Covers(const TWordLinks& links) const { return indexed_ == links.size(); }

  // The index in links of the first link from a to b, or -1.
  int32_t Find(const TWordLinks& links, int32_t a, int32_t b) const;
  // The first link to every word that a leads to, in the order the links were added.
  TLinksFrom From(int32_t a) const;

 private:
  struct TSlot {
    uint32_t tag;  // high half of the pair's hash
    int32_t link;  // -1 = empty
  };
  void Add(const TWordLinks& links, int32_t link);
  void Grow(const TWordLinks& links);

  std::vector<TSlot>
      slots_;  // open addressing, linear probing; size zero or a power of two, at most half full
  size_t used_ = 0;
  std::vector<std::vector<int32_t>> fromWords_;  // by wordA
  std::vector<std::vector<int32_t>> fromLinks_;  // by wordA, parallel to fromWords_
  size_t indexed_ = 0;                           // links[0 .. indexed_) are indexed
};

}  // namespace fw
