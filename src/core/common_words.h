// The common words: a sorted word list, compared without regard to case, without duplicates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fw {

class TCommonWords {
 public:
  // Adds a word at its sorted place; a word already present (in any case) is ignored.
  void Add(std::string_view word);
  // Replaces the whole list; sorts and drops duplicates.
  void Assign(std::vector<std::string> words);
  // Binary search, without regard to case.
  bool Contains(std::string_view word) const;
  void Clear() { words_.clear(); }
  int32_t Count() const { return static_cast<int32_t>(words_.size()); }
  const std::vector<std::string>& Words() const { return words_; }

 private:
  std::vector<std::string> words_;
};

}  // namespace fw
