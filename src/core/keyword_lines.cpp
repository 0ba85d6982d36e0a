/*
 * Turns the text a user types into keyword lines, writes them back for the editor, and takes names
 * of deleted keyword sets off feeds. KeywordLinesFromText first splits the text into pieces, then
 * drops repeats and sorts, both with the same ASCII-only case-folding comparison.
 */
#include "core/keyword_lines.h"

#include <algorithm>

namespace fw {

namespace {
// Only ASCII letters are folded; other bytes are compared as unsigned values.
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(UpperAscii(x)) < static_cast<unsigned char>(UpperAscii(y));
  });
}

// Equality is defined through the sort's own order, so lines judged repeats are exactly those the
// sort would treat as equal.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return !LessIgnoringCase(a, b) && !LessIgnoringCase(b, a);
}
}  // namespace

std::vector<std::string> KeywordLinesFromText(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // A text ending in a line break leaves start at the end, finds no further break and adds
  // nothing: "a\n\n" gives "a" and "", while "a\r\nb" gives "a" and "b".
  while (start <= text.size()) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      if (start < text.size()) pieces.emplace_back(text.substr(start));
      break;
    }
    size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    pieces.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  std::vector<std::string> lines;
  for (std::string& piece : pieces) {
    // Each piece is compared with every line already kept, so the first spelling of a repeated
    // line survives.
    const bool seen = std::any_of(lines.begin(), lines.end(), [&piece](const std::string& line) {
      return SameIgnoringCase(line, piece);
    });
    if (!seen) lines.push_back(std::move(piece));
  }
  std::stable_sort(lines.begin(), lines.end(), LessIgnoringCase);
  return lines;
}

std::string KeywordLinesText(const std::vector<std::string>& lines, std::string_view lineBreak) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += lineBreak;
  }
  return text;
}

void DropMissingKeywordSets(std::vector<TFeed>& feeds, const std::vector<TKeywordSet>& sets) {
  for (TFeed& feed : feeds) {
    // Names are compared exactly, so a feed's name that differs from a set's only in letter case
    // is removed.
    std::erase_if(feed.keywordSets, [&sets](const std::string& name) {
      return std::none_of(sets.begin(), sets.end(),
                          [&name](const TKeywordSet& set) { return set.name == name; });
    });
  }
}

}  // namespace fw
