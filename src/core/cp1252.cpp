#include "core/cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace fw {
namespace {

// 0x80..0x9F; the rest of the code page is identical to Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The same block sorted by code point, for a binary search from Unicode back to the byte.
struct TReverse {
  char32_t cp;
  unsigned char byte;
};
constexpr std::array<TReverse, 32> kHighSorted = [] {
  std::array<TReverse, 32> sorted{};
  for (size_t i = 0; i < 32; ++i) sorted[i] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
  for (size_t i = 1; i < 32; ++i) {
    for (size_t j = i; j > 0 && sorted[j - 1].cp > sorted[j].cp; --j) std::swap(sorted[j - 1], sorted[j]);
  }
  return sorted;
}();

// U+2000..U+203F (dashes, quotes, ellipsis, bullets): the characters of that block the code page holds,
// 0 for the others. Feeds are full of them, so the converter looks them up directly.
constexpr std::array<unsigned char, 64> kPunctuation = [] {
  std::array<unsigned char, 64> table{};
  for (size_t i = 0; i < 32; ++i) {
    if (kHigh[i] >= 0x2000 && kHigh[i] < 0x2040) table[kHigh[i] - 0x2000] = static_cast<unsigned char>(0x80 + i);
  }
  return table;
}();

}  // namespace

char32_t Cp1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
  return c;
}

int UnicodeToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  size_t lo = 0;
  size_t hi = kHighSorted.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kHighSorted[mid].cp < cp) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < kHighSorted.size() && kHighSorted[lo].cp == cp ? kHighSorted[lo].byte : -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + len > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += len;
  return cp;
}

std::string Utf8ToCp1252(std::string_view text, char substitute) {
  std::string out;
  out.reserve(text.size());
  AppendUtf8AsCp1252(out, text, substitute);
  return out;
}

void AppendUtf8AsCp1252(std::string& out, std::string_view text, char substitute) {
  // The result is never longer than the UTF-8 text: write it in place and cut the string to size after.
  const size_t n = text.size();
  const size_t old = out.size();
  out.resize(old + n);
  char* w = out.data() + old;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t pos = 0;
  while (pos < n) {
    // Feed text is mostly ASCII: copy it eight bytes at a time. A word may be copied whole even when only
    // its start is ASCII; w never runs ahead of pos, so there is room, and the rest is overwritten.
    while (pos + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      std::memcpy(w, &word, 8);
      const uint64_t high = word & 0x8080808080808080ULL;
      if (high) {
        const size_t ascii = static_cast<size_t>(__builtin_ctzll(high)) / 8;
        w += ascii;
        pos += ascii;
        break;
      }
      w += 8;
      pos += 8;
    }
    if (pos >= n) break;
    const unsigned char b = byte(pos);
    if (b < 0x80) {
      *w++ = static_cast<char>(b);
      ++pos;
      continue;
    }
    int c;
    if (b >= 0xC2 && b <= 0xDF && pos + 1 < n && (byte(pos + 1) & 0xC0) == 0x80) {
      // Two bytes: Latin-1 letters map to themselves, the rest goes through the table.
      const char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | (byte(pos + 1) & 0x3F);
      pos += 2;
      c = cp >= 0xA0 && cp <= 0xFF ? static_cast<int>(cp) : UnicodeToCp1252(cp);
    } else if (b == 0xE2 && pos + 2 < n && byte(pos + 1) == 0x80 && (byte(pos + 2) & 0xC0) == 0x80) {
      const unsigned char mapped = kPunctuation[byte(pos + 2) & 0x3F];
      pos += 3;
      c = mapped ? mapped : -1;
    } else {
      c = UnicodeToCp1252(DecodeUtf8(text, pos));
    }
    *w++ = c < 0 ? substitute : static_cast<char>(c);
  }
  out.resize(static_cast<size_t>(w - out.data()));
}

}  // namespace fw
