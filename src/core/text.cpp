/*
 * Implements the text helpers on byte strings that hold UTF-8. Letter case changes only for ASCII
 * letters, through two 256-entry tables built once, and the case-blind comparison, search and hash
 * all go through the upper-case table so that they agree with one another. Text from outside is
 * repaired to UTF-8 before control characters are stripped, and the cutting helpers step back over
 * continuation bytes so that no character is split. Numbers are read and written with from_chars
 * and to_chars, which ignore the locale, and the readers reject any trailing text.
 */
#include "core/text.h"

#include "core/cp1252.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

namespace fw {
namespace {

struct TCaseTables {
  std::array<char, 256> upper{};
  std::array<char, 256> lower{};
  TCaseTables() {
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<char>(i);
    const auto pair = [this](int up, int low) {
      upper[low] = static_cast<char>(up);
      lower[up] = static_cast<char>(low);
    };
    // ASCII letters only: the bytes of a UTF-8 sequence are never changed, so a text stays valid UTF-8.
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
  }
};

// Function-local static, so the tables are filled on first use by whichever helper comes first.
const TCaseTables& Tables() {
  static const TCaseTables tables;
  return tables;
}

// Skips the blanks that the number readers allow before a number.
std::string_view SkipLeadingBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i);
}

template <class Int>
bool ParseInteger(std::string_view text, Int& value) {
  text = SkipLeadingBlanks(text);
  bool negative = false;
  // The sign is read before the hex marker, so "-$10" gives -16, while "$-10" fails because
  // from_chars into an unsigned value takes no sign.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // A bare sign or marker, such as "-" or "0x", leaves nothing to parse and fails here.
  if (text.empty()) return false;
  // Parse as unsigned magnitude so that the most negative value fits.
  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, magnitude, base);
  // The whole remainder must be digits: "12a" stops at 'a' and fails, and a value too large for
  // uint64 returns an error code.
  if (ec != std::errc() || ptr != end) return false;
  using Limits = std::numeric_limits<Int>;
  if (negative) {
    // For int32, "-2147483648" has magnitude 2147483648, one above max, and is accepted;
    // subtracting 1 before negating keeps the arithmetic in range, giving -2147483647 - 1.
    if (magnitude > static_cast<uint64_t>(Limits::max()) + 1) return false;
    value = static_cast<Int>(-static_cast<int64_t>(magnitude - 1) - 1);
  } else {
    if (magnitude > static_cast<uint64_t>(Limits::max())) return false;
    value = static_cast<Int>(magnitude);
  }
  return true;
}

}  // namespace

char UpCase(char c) {
  return Tables().upper[static_cast<unsigned char>(c)];
}
char LowCase(char c) {
  return Tables().lower[static_cast<unsigned char>(c)];
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCase(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowCase(c);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto& up = Tables().upper;
  for (size_t i = 0; i < a.size(); ++i) {
    // The raw bytes are compared first, so the table is consulted only where they differ.
    if (a[i] != b[i] && up[static_cast<unsigned char>(a[i])] != up[static_cast<unsigned char>(b[i])]) {
      return false;
    }
  }
  return true;
}

int CompareText(std::string_view a, std::string_view b) {
  const auto& up = Tables().upper;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Bytes are compared unsigned after upper-casing, so "abc" against "ABD" gives -1, and any
    // byte from 0x80 up sorts after ASCII.
    const auto ca = static_cast<unsigned char>(up[static_cast<unsigned char>(a[i])]);
    const auto cb = static_cast<unsigned char>(up[static_cast<unsigned char>(b[i])]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter one sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsText(std::string_view prefix, std::string_view text) {
  return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

size_t FindText(std::string_view text, std::string_view needle, size_t from) {
  // An empty needle matches at from itself, as long as from lies within the text.
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  if (needle.size() > text.size()) return std::string_view::npos;
  // The upper-cased first byte serves as a cheap filter before the full SameText at each candidate
  // position.
  const char first = UpCase(needle[0]);
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (UpCase(text[i]) == first && SameText(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

uint64_t HashBytes(std::string_view text) {
  uint64_t h = 14695981039346656037ULL;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

uint64_t HashText(std::string_view text) {
  // FNV-1a over the upper-case bytes, finished with a mixer so that short keys spread well.
  const auto& up = Tables().upper;
  uint64_t h = 1469598103934665603ULL;
  for (char c : text) {
    h ^= static_cast<unsigned char>(up[static_cast<unsigned char>(c)]);
    h *= 1099511628211ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

std::string Trim(std::string_view text) {
  // Bytes at or below the space count as blanks; read unsigned, UTF-8 bytes lie above it and are
  // never trimmed.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty from would match at every position without advancing, so the text comes back
  // unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos)).append(to);
    // The search resumes after the match it replaced, so replacement text is never scanned again:
    // ReplaceAll("aa", "a", "aa") gives "aaaa".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = FindText(text, from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos)).append(to);
    // Matches are found without regard to case, but the text between them is copied as it was:
    // ReplaceText("A-a", "a", "x") gives "x-x".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string WithoutControlCharacters(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    const bool lineBreak = c == '\t' || c == '\r' || c == '\n';
    // Tab, CR and LF pass only when keepLineBreaks is set; "a\x1Bb" becomes "ab" in either case.
    if ((u < 32 || u == 127) && !(keepLineBreaks && lineBreak)) continue;
    // C1 controls, U+0080 to U+009F (U+009D is the terminal's OSC, U+0090 DCS, U+009B CSI): C2 80 to C2 9F.
    if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      // Drops the C2 lead byte and the byte after it together, so no stray continuation byte is
      // left behind.
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

std::string TextFromOutside(std::string_view raw, bool keepLineBreaks) {
  // Repair runs first, so the stripping works on valid UTF-8 and its two-byte C1 check only sees
  // real sequences.
  return WithoutControlCharacters(IsValidUtf8(raw) ? std::string(raw) : RepairUtf8(raw), keepLineBreaks);
}

std::string_view CutAtCharacter(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t cut = maxBytes;
  // Back to the first byte of the character the cut would split: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string_view FirstCharacters(std::string_view text, size_t maxCharacters) {
  if (text.size() <= maxCharacters) return text;  // fewer bytes than the limit: fewer characters too
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // A lead byte seen after maxCharacters characters starts the first character to drop: "héllo"
    // with 2 is cut at the 'l' at byte 3 and gives "hé".
    if (characters == maxCharacters) return text.substr(0, i);
    ++characters;
  }
  return text;
}

std::vector<std::string> SplitString(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(separator, pos);
    if (hit == std::string_view::npos) break;
    pieces.emplace_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  // The piece after the last separator is always added, so "a,,b" split at "," gives "a", "" and
  // "b", and an empty text gives one empty piece.
  pieces.emplace_back(text.substr(pos));
  return pieces;
}

bool TryStrToInt(std::string_view text, int32_t& value) {
  return ParseInteger(text, value);
}
bool TryStrToInt64(std::string_view text, int64_t& value) {
  return ParseInteger(text, value);
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  int32_t value;
  return TryStrToInt(text, value) ? value : fallback;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool TryStrToFloat(std::string_view text, double& value) {
  text = SkipLeadingBlanks(text);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  // from_chars does not take a leading '+'.
  if (text[0] == '+') {
    text.remove_prefix(1);
    // from_chars reads a leading '-' itself, so "+-1" would otherwise be read as a negative
    // number; a second sign is refused instead.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  }
  const char* end = text.data() + text.size();
  double parsed = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), end, parsed, std::chars_format::general);
  // from_chars also accepts texts such as "inf" and "nan", and the finiteness check refuses those.
  if (ec != std::errc() || ptr != end || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::string FormatGeneralFloat(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Whole values below 10^15 in size print as integers, so 42.0 gives "42"; the bound also keeps
  // the int64 cast in range.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    char buf[32];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
    (void)ec;
    return std::string(buf, ptr);
  }
  // 15 significant digits; choose plain or exponent form as a general format does. to_chars, unlike
  // printf, ignores the locale (the desktop program runs under the user's).
  char buf[64];
  // Fourteen digits after the point make 15 significant digits, and the exponent read back from
  // this form chooses the layout.
  const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
  const std::string_view s(buf, static_cast<size_t>(end - buf));
  const size_t e = s.find('e');
  std::string mantissa(s.substr(0, e));
  const char* power = buf + e + 1;
  if (*power == '+') ++power;
  int exponent = 0;
  std::from_chars(power, end, exponent);
  // Example: 0.125 has exponent -1, so it is printed fixed with 15 decimals as "0.125000000000000"
  // and then trimmed to "0.125".
  if (exponent >= -5 && exponent < 15) {
    end =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(0, 14 - exponent)).ptr;
    std::string plain(buf, static_cast<size_t>(end - buf));
    if (plain.find('.') != std::string::npos) {
      while (plain.back() == '0') plain.pop_back();
      if (plain.back() == '.') plain.pop_back();
    }
    return plain;
  }
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  // Example: 1.5e20 has exponent 20, so the mantissa "1.50000000000000" is trimmed to "1.5" and
  // the result is "1.5E20"; 1e-7 gives "1E-7".
  return mantissa + "E" + std::to_string(exponent);
}

int64_t RoundToInt64(double value) {
  // nearbyint follows the current rounding mode, which by default rounds halves to even, so 2.5
  // gives 2. Values at or beyond 2^63 in size are clamped, because the cast would be out of range.
  const double r = std::nearbyint(value);
  if (r >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

}  // namespace fw
