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

// True for a code point a document may contain as a character (not zero, not a surrogate, not past Unicode).
bool IsCharacter(int32_t codePoint);

// Appends the character of a reference's text after "&#" (CharReferenceCodePoint) in UTF-8
// (AppendReferencedCharacter), or a space when the reference is not a number.
void AppendCharReference(std::string& out, std::string_view digits);

// Trims white space at both ends and turns every run of it into one space, in place.
void CollapseSpaces(std::string& text);

}  // namespace fw
