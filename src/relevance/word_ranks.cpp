/*
 * Builds the bit set and the open-addressed table behind TWordRanks, and finds ranks by linear
 * probing from a hashed home slot.
 */
#include "relevance/word_ranks.h"

#include <algorithm>

namespace fw {
namespace {

size_t Home(int32_t position, size_t mask) {
  return (static_cast<uint32_t>(position) * 0x9E3779B1u) & mask;  // Fibonacci hashing spreads near positions
}

}  // namespace

TWordRanks::TWordRanks(const std::vector<int32_t>& positions) {
  size_t size = 16;
  while (size < positions.size() * 2) size *= 2;
  // Empty slots hold position -1, which ends every probe; the table is at least twice the list, so
  // an empty slot always exists.
  table_.assign(size, TEntry{-1, -1});
  const size_t mask = size - 1;
  int32_t highest = -1;
  for (const int32_t position : positions) highest = std::max(highest, position);
  listed_.assign(highest < 0 ? 0 : static_cast<size_t>(highest) / 64 + 1, 0);
  for (size_t rank = 0; rank < positions.size(); ++rank) {
    const int32_t position = positions[rank];
    // An unknown word uses up its rank number but is neither listed nor stored.
    if (position < 0) continue;
    listed_[static_cast<size_t>(position) / 64] |= uint64_t{1} << (position % 64);
    size_t i = Home(position, mask);
    while (table_[i].position >= 0 && table_[i].position != position) i = (i + 1) & mask;
    // A repeated position keeps the rank of its first occurrence.
    if (table_[i].position < 0) table_[i] = TEntry{position, static_cast<int32_t>(rank)};
  }
}

int32_t TWordRanks::ListedRankOf(int32_t position) const {
  const size_t mask = table_.size() - 1;
  for (size_t i = Home(position, mask);; i = (i + 1) & mask) {
    if (table_[i].position == position) return table_[i].rank;
    if (table_[i].position < 0) return -1;
  }
}

}  // namespace fw
