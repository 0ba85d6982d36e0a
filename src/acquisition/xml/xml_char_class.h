// Byte classes of the XML scanner: white space, name starts and the bytes that end each kind of name.
#pragma once

#include <array>
#include <cstdint>

namespace fw::xmlchar {

enum : uint8_t {
  kSpace = 1,         // tab, line feed, carriage return, space
  kNameStart = 2,     // may begin an element, attribute or entity name
  kTagNameEnd = 4,    // white space, '/', '>', zero
  kAttrNameEnd = 8,   // white space, '/', '=', '>', zero
  kPiTargetEnd = 16,  // white space, '>', '?', zero
  kRootNameEnd = 32,  // white space, '>', '[', zero
};

inline constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned char c : {'\t', '\n', '\r', ' '}) {
    t[c] |= kSpace | kTagNameEnd | kAttrNameEnd | kPiTargetEnd | kRootNameEnd;
  }
  t[0] |= kTagNameEnd | kAttrNameEnd | kPiTargetEnd | kRootNameEnd;
  t['/'] |= kTagNameEnd | kAttrNameEnd;
  t['>'] |= kTagNameEnd | kAttrNameEnd | kPiTargetEnd | kRootNameEnd;
  t['='] |= kAttrNameEnd;
  t['?'] |= kPiTargetEnd;
  t['['] |= kRootNameEnd;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kNameStart;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kNameStart;
  t[':'] |= kNameStart;
  t['_'] |= kNameStart;
  for (int c = 0xC0; c <= 0xFF; ++c) {
    if (c != 0xD7 && c != 0xF7) t[c] |= kNameStart;
  }
  return t;
}();

inline bool Is(char c, uint8_t cls) {
  return (kClass[static_cast<unsigned char>(c)] & cls) != 0;
}
inline bool IsSpace(char c) {
  return Is(c, kSpace);
}
inline bool IsNameStart(char c) {
  return Is(c, kNameStart);
}

}  // namespace fw::xmlchar
