// TWordRanks: which place in an article's sorted word list a word position holds, for walking word links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

// Built from the positions (in wordWeights) of a sorted list of distinct words, -1 for an unknown word.
// RankOf answers, for any position, its place in that list or -1: a bit per stored word answers most
// questions (a word not in the list) with one load, and a small table, which stays in cache, the rest.
// That is what lets a walk over the links leaving a word test each target cheaply.
class TWordRanks {
 public:
  explicit TWordRanks(const std::vector<int32_t>& positions);
  // Whether the position is in the list (and not unlisted since).
  bool Listed(int32_t position) const {
    const size_t word = static_cast<uint32_t>(position) / 64;  // a negative position lands past the end
    return word < listed_.size() && (listed_[word] >> (position & 63) & 1) != 0;
  }
  // Its place in the list, or -1 when it is not listed.
  int32_t RankOf(int32_t position) const { return Listed(position) ? ListedRankOf(position) : -1; }
  // Takes a position out of the list: a walk that handles the words in list order unlists each word it has
  // done, so that only later words are still listed.
  void Unlist(int32_t position) {
    if (Listed(position)) listed_[static_cast<uint32_t>(position) / 64] &= ~(uint64_t{1} << (position & 63));
  }

 private:
  int32_t ListedRankOf(int32_t position) const;

  struct TEntry {
    int32_t position;  // -1 = empty
    int32_t rank;
  };
  std::vector<TEntry> table_;     // a power of two, at most half full
  std::vector<uint64_t> listed_;  // bit p: position p is in the list
};

}  // namespace fw
