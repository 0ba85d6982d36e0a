/*
 * Keeps words_ sorted by CompareText, with no two words equal under it, which Contains needs for
 * its binary search; Add inserts at the lower bound and Assign sorts and deduplicates in one go.
 */
#include "core/common_words.h"

#include <algorithm>

#include "core/text.h"

namespace fw {
namespace {

bool Less(const std::string& a, std::string_view b) {
  return CompareText(a, b) < 0;
}

}  // namespace

void TCommonWords::Add(std::string_view word) {
  const auto it = std::lower_bound(words_.begin(), words_.end(), word, Less);
  // A word equal under CompareText counts as present, so the stored spelling stays.
  if (it != words_.end() && CompareText(*it, word) == 0) return;
  words_.emplace(it, word);
}

void TCommonWords::Assign(std::vector<std::string> words) {
  // A stable sort keeps the first of equal words, as adding them one by one would.
  std::stable_sort(words.begin(), words.end(),
                   [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  // std::unique keeps the first of each run of equal neighbours.
  words.erase(std::unique(words.begin(), words.end(),
                          [](const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }),
              words.end());
  words_ = std::move(words);
}

bool TCommonWords::Contains(std::string_view word) const {
  return std::binary_search(words_.begin(), words_.end(), word,
                            [](const auto& a, const auto& b) { return CompareText(a, b) < 0; });
}

}  // namespace fw
