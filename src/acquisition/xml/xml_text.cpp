#include "acquisition/xml/xml_text.h"

#include <cstring>

#include "acquisition/xml/xml_char_class.h"
#include "core/cp1252.h"

namespace fw {

char PredefinedEntity(std::string_view name) {
  switch (name.size()) {
    case 2:
      if (name == "lt") return '<';
      if (name == "gt") return '>';
      break;
    case 3:
      if (name == "amp") return '&';
      break;
    case 4:
      if (name == "quot") return '"';
      if (name == "apos") return '\'';
      break;
    default:
      break;
  }
  return '\0';
}

bool IsCharacter(int32_t codePoint) {
  return codePoint > 0 && codePoint <= 0x10FFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
}

void AppendCharReference(std::string& out, std::string_view digits) {
  const int32_t cp = CharReferenceCodePoint(digits);
  if (cp < 0) {
    out += ' ';
  } else {
    AppendReferencedCharacter(out, static_cast<char32_t>(cp));
  }
}

void CollapseSpaces(std::string& text) {
  char* s = text.data();
  const size_t n = text.size();
  if (n == 0) return;
  // Most text needs no change: words with single spaces between them. Look for the first place that does
  // (a control byte such as a tab or line break, two spaces in a row) eight bytes at a time, without writing.
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
  size_t i = 0;
  uint64_t spaceBefore = 0;  // bit 7 set when the byte before the word is a space
  if (s[0] != ' ' && !xmlchar::IsSpace(s[0])) {
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word - kOnes * 0x20) & ~word & kHigh) break;  // a byte below the space
      const uint64_t t = word ^ (kOnes * 0x20);
      const uint64_t spaces = ~(((t & kLow) + kLow) | t | kLow);  // bit 7 of every byte that is a space
      if (spaces & ((spaces << 8) | spaceBefore)) break;
      spaceBefore = spaces >> 56;
      i += 8;
    }
    // Back to the last non-space byte, so that s[0, i) is in its final form and does not end in white space.
    while (i > 0 && s[i - 1] == ' ') --i;
  }
  size_t w = i;
  bool gap = false;
  for (; i < n; ++i) {
    const char c = s[i];
    if (xmlchar::IsSpace(c)) {
      gap = w > 0;
      continue;
    }
    if (gap) {
      s[w++] = ' ';
      gap = false;
    }
    s[w++] = c;
  }
  text.resize(w);
}

}  // namespace fw
