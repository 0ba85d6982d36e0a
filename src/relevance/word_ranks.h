// TWordRanks: which place in an article's sorted word list a word position holds, for walking word links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

// Built from the positions (in wordWeights) of a sorted list of distinct words, -1 for an unknown word.
// RankOf answers, for any position, its place in that list or -1, with one probe into a table small enough
// to stay in cache; that is what lets a walk over the links leaving a word test each target cheaply.
class TWordRanks {
 public:
  explicit TWordRanks(const std::vector<int32_t>& positions);
  int32_t RankOf(int32_t position) const;

 private:
  struct TEntry {
    int32_t position;  // -1 = empty
    int32_t rank;
  };
  std::vector<TEntry> table_;  // a power of two, at most half full
};

}  // namespace fw
