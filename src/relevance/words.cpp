#include "relevance/words.h"

#include <algorithm>

#include "core/app_state.h"
#include "core/common_words.h"
#include "core/html_to_text.h"
#include "core/text.h"

namespace fw {
namespace {

inline bool IsUpperLetter(char c) {
  return c >= 'A' && c <= 'Z';
}
inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// IsCommonWord for a word of the letters A to Z, without the calls into the case table that
// dominate word extraction otherwise. The same binary search in the same order: against such a word only
// ASCII letters can compare equal, and a byte above 127 stays above 127 in upper case, so it compares
// greater than any letter A to Z.
bool IsCommonCapitalWord(std::string_view word, const TCommonWords& commonWords) {
  const auto less = [](const std::string& entry, std::string_view capitals) {
    const size_t n = std::min(entry.size(), capitals.size());
    for (size_t i = 0; i < n; ++i) {
      const char e = entry[i];
      if (static_cast<unsigned char>(e) >= 0x80) return false;
      const char up = AsciiUpper(e);
      if (up != capitals[i]) return up < capitals[i];
    }
    return entry.size() < capitals.size();
  };
  const std::vector<std::string>& sorted = commonWords.Words();
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), word, less);
  return it != sorted.end() && it->size() == word.size() &&
         std::equal(word.begin(), word.end(), it->begin(), [](char w, char e) { return w == AsciiUpper(e); });
}

}  // namespace

// One sweep does what upper-casing, trimming, dropping "'S" and "'", LettersOnly and SplitText on " "
// would do one after the other: trimming and LettersOnly only turn separators into other separators,
// and the pieces between spaces are exactly the runs of letters, the empty ones dropped.
std::vector<std::string> ExtractWords(std::string_view text, const TCommonWords& commonWords,
                                      int32_t minWordLength, int32_t maxWordLength) {
  const std::string plain = HtmlToText(text, false);
  std::vector<std::string> words;
  words.reserve(plain.size() / 8);
  // The letters of the current word up to the longest length kept; past that only the length counts.
  const int64_t keepable = std::clamp<int64_t>(maxWordLength, 0, static_cast<int64_t>(plain.size()));
  std::string letters(static_cast<size_t>(keepable), ' ');
  int64_t length = 0;
  const auto finishWord = [&] {
    if (length > 0 && length >= minWordLength && length <= keepable) {
      std::string_view word(letters.data(), static_cast<size_t>(length));
      // A plural S goes only when the word stays at least minWordLength long, and never from "S" alone.
      if (length > minWordLength && length >= 2 && word[length - 1] == 'S' && word[length - 2] != 'S') {
        word.remove_suffix(1);
      }
      if (!IsCommonCapitalWord(word, commonWords)) words.emplace_back(word);
    }
    length = 0;
  };
  const size_t n = plain.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = AsciiUpper(plain[i]);
    if (IsUpperLetter(c)) {
      if (length < keepable) letters[length] = c;
      ++length;
    } else if (c == '\'') {
      // "'S" goes whole; any other apostrophe goes alone and joins the letters around it.
      if (i + 1 < n && AsciiUpper(plain[i + 1]) == 'S') ++i;
    } else if (length > 0) {
      finishWord();
    }
  }
  finishWord();
  return words;
}

std::vector<std::string> ExtractWords(std::string_view text, const TCommonWords& commonWords,
                                      const TSettings& settings) {
  return ExtractWords(text, commonWords, settings.minWordLength, settings.maxWordLength);
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces = SplitString(text, separator);
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

std::string LettersOnly(std::string_view text) {
  std::string letters(text);
  for (char& c : letters) {
    if (c != ' ' && !IsUpperLetter(c)) c = ' ';
  }
  return letters;
}

void SortUnique(std::vector<std::string>& list) {
  // A stable sort keeps equal entries in the order met, so unique keeps the first of them.
  std::stable_sort(list.begin(), list.end(),
                   [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  list.erase(std::unique(list.begin(), list.end(),
                         [](const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }),
             list.end());
}

bool IsCommonWord(std::string_view word, const TCommonWords& commonWords) {
  return commonWords.Contains(word);
}

}  // namespace fw
