/*
 * Converts between Windows-1252 bytes, Unicode code points and UTF-8. DecodeUtf8 reads one
 * sequence and, on any malformed input, returns U+FFFD while moving exactly one byte on.
 * IsValidUtf8 and RepairUtf8 use that step size to tell an error from a real encoded U+FFFD. Both
 * skip ASCII runs through AsciiPrefix before decoding. TextFromFile combines IsValidUtf8 and
 * Cp1252ToUtf8, and numeric references go from CharReferenceCodePoint through
 * AppendReferencedCharacter to AppendUtf8.
 */
#include "core/cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/text.h"

namespace fw {
namespace {

// 0x80..0x9F; the rest of the code page is identical to Latin-1.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t Cp1252ToUnicode(unsigned char c) {
  // Only 0x80..0x9F differ from Latin-1, so the table is indexed from 0x80, and every other byte
  // is its own code point.
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
  return c;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values past U+10FFFF have no UTF-8 form, so they are replaced before the length
  // is chosen.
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

int32_t CharReferenceCodePoint(std::string_view digits) {
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return -1;
  int32_t value = 0;
  for (const char c : digits) {
    const int d = HexDigitValue(c);
    // Example: "x1F" gives 1*16+15 = 31, and a digit at or above the base returns -1. After
    // clamping, the next step is at most 0x110000*16+15, well inside int32_t.
    if (d < 0 || d >= base) return -1;
    value = value * base + d;
    if (value > 0x10FFFF) value = 0x110000;  // keeps going to check the remaining digits without overflow
  }
  return value;
}

void AppendReferencedCharacter(std::string& out, char32_t cp) {
  if (cp >= 0x80 && cp <= 0x9F) cp = Cp1252ToUnicode(static_cast<unsigned char>(cp));
  if (cp == 0) cp = 0xFFFD;
  AppendUtf8(out, cp);  // surrogates and numbers past Unicode become U+FFFD there
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // pos must be below text.size(), because text[pos] is read unchecked.
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len;
  char32_t cp;
  char32_t min;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only code points
  // past U+10FFFF, so both fall to the error branch.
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
  // min catches overlong forms the lead byte allows. E0 80 80 builds 0, which is below 0x800, so
  // it gives U+FFFD.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += len;
  return cp;
}

namespace {

// The length of the ASCII run at the start of text, eight bytes at a time.
size_t AsciiPrefix(std::string_view text) {
  size_t pos = 0;
  while (pos + 8 <= text.size()) {
    uint64_t word;
    std::memcpy(&word, text.data() + pos, 8);
    const uint64_t high = word & 0x8080808080808080ULL;
    // The lowest set top bit, divided by 8, is the offset of the first non-ASCII byte in the word.
    // For example, bit 23 means byte 2.
    if (high) return pos + static_cast<size_t>(__builtin_ctzll(high)) / 8;
    pos += 8;
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    pos += AsciiPrefix(text.substr(pos));
    if (pos >= text.size()) break;
    const size_t start = pos;
    // A U+FFFD that consumed three bytes was really EF BF BD in the text, so it is not an error.
    if (DecodeUtf8(text, pos) == 0xFFFD && !(pos - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD")) {
      return false;
    }
  }
  return true;
}

std::string RepairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t ascii = AsciiPrefix(text.substr(pos));
    out.append(text.substr(pos, ascii));
    pos += ascii;
    if (pos >= text.size()) break;
    const size_t start = pos;
    const char32_t cp = DecodeUtf8(text, pos);
    // A real encoded U+FFFD advances three bytes and is copied. A lone 0xE9 without continuation
    // bytes advances one and becomes C3 A9.
    if (cp == 0xFFFD && pos - start == 1) {
      AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(text[start])));
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

std::string TextFromFile(std::string content) {
  // When the whole file is UTF-8, it is returned as it is.
  if (IsValidUtf8(content)) return content;
  // Line by line: one stray line (a value written by a faulty version, a line pasted in by hand) must not
  // turn the rest of the file, which is UTF-8, into Windows-1252 text.
  std::string out;
  out.reserve(content.size() + content.size() / 8);
  std::string_view rest = content;
  while (!rest.empty()) {
    const size_t eol = rest.find('\n');
    // Each line keeps its '\n', so the line breaks survive, and a last line without one runs to
    // the end.
    const std::string_view line = rest.substr(0, eol == std::string_view::npos ? rest.size() : eol + 1);
    rest.remove_prefix(line.size());
    if (IsValidUtf8(line)) {
      out.append(line);
    } else {
      out.append(Cp1252ToUtf8(line));
    }
  }
  return out;
}

}  // namespace fw
