// The small text rules of XML: prefixes, predefined entities, character references, white-space collapsing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// True when the zero-terminated text at p begins with prefix (never reads past the terminator).
inline bool StartsWith(const char* p, std::string_view prefix) {
  for (const char c : prefix) {
    if (*p++ != c) return false;
  }
  return true;
}

// The character of lt, gt, amp, apos or quot; zero for any other name.
char PredefinedEntity(std::string_view name);

// The code point of a character reference's text after "&#": "x" or "X" and hexadecimal digits, or decimal
// digits. -1 when that is not a number; values past Unicode are clamped to 0x110000.
int32_t CharReferenceCodePoint(std::string_view digits);

// True for a code point a document may contain as a character (not zero, not a surrogate, not past Unicode).
bool IsCharacter(int32_t codePoint);

// The Windows-1252 byte of a character reference: 0xBF for a character the code page lacks, a space when
// the reference is not a number.
char CharReferenceToCp1252(std::string_view digits);

// Trims white space at both ends and turns every run of it into one space, in place.
void CollapseSpaces(std::string& text);

}  // namespace fw
