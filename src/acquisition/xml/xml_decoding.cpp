#include "acquisition/xml/xml_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/cp1252.h"
#include "core/text.h"

namespace fw {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kWindows1252 = "WINDOWS-1252";

bool StartsWithBytes(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The name iconv is asked for: upper case, with the supersets publishers mean by some labels.
std::string CanonicalEncoding(std::string_view label) {
  std::string name = UpperCase(Trim(label));
  struct TAlias {
    std::string_view label;
    std::string_view name;
  };
  static constexpr TAlias kAliases[] = {
      {"UTF8", kUtf8},
      {"UNICODE-1-1-UTF-8", kUtf8},
      {"US-ASCII", kWindows1252},
      {"ASCII", kWindows1252},
      {"ISO-8859-1", kWindows1252},
      {"ISO8859-1", kWindows1252},
      {"ISO_8859-1", kWindows1252},
      {"LATIN1", kWindows1252},
      {"L1", kWindows1252},
      {"CP1252", kWindows1252},
      {"X-CP1252", kWindows1252},
      {"GB2312", "GB18030"},
      {"GBK", "GB18030"},
      {"X-GBK", "GB18030"},
      {"EUC-CN", "GB18030"},
      {"SHIFT_JIS", "CP932"},
      {"SHIFT-JIS", "CP932"},
      {"SJIS", "CP932"},
      {"X-SJIS", "CP932"},
      {"MS_KANJI", "CP932"},
      {"EUC-KR", "CP949"},
      {"KS_C_5601-1987", "CP949"},
      {"BIG5", "BIG5-HKSCS"},
      {"X-MAC-ROMAN", "MACINTOSH"},
      {"TIS-620", "CP874"},
      {"WINDOWS-874", "CP874"},
      {"ISO-8859-11", "CP874"},
  };
  for (const TAlias& alias : kAliases) {
    if (name == alias.label) return std::string(alias.name);
  }
  return name;
}

// The encoding named by the XML declaration at the start of an ASCII-compatible document; empty when none.
// A blank or line break some publishers leave before the declaration does not hide it.
std::string DeclaredEncoding(std::string_view bytes) {
  const size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  bytes.remove_prefix(start);
  if (!StartsWithBytes(bytes, "<?xml")) return {};
  const std::string_view head = bytes.substr(0, std::min<size_t>(bytes.size(), 1024));
  const size_t close = head.find("?>");
  const std::string_view declaration = head.substr(0, close);
  const size_t key = declaration.find("encoding");
  if (key == std::string_view::npos) return {};
  size_t i = key + 8;
  while (i < declaration.size() &&
         (declaration[i] == ' ' || declaration[i] == '\t' || declaration[i] == '\r' ||
          declaration[i] == '\n' || declaration[i] == '=')) {
    ++i;
  }
  if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
  const char quote = declaration[i];
  const size_t end = declaration.find(quote, i + 1);
  if (end == std::string_view::npos) return {};
  // The name comes from the document: it may reach the log in a message.
  return TextFromOutside(declaration.substr(i + 1, end - i - 1));
}

// How an encoding writes "<": in one byte, or in a code unit of two or four bytes (UTF-16, UTF-32 and
// whatever other names iconv knows them by: UCS-2LE, UNICODELITTLE, WCHAR_T, ...), in which byte order, and
// whether it begins with a byte order mark when it writes.
struct TCodeUnits {
  size_t size = 1;
  bool bigEndian = false;
  bool marked = false;
};

// Asked of iconv itself, so that every alias it knows is covered; an encoding it does not know has units of
// one byte.
TCodeUnits CodeUnitsOf(const std::string& encoding) {
  TCodeUnits units;
  iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return units;
  // The second "<" shows the unit alone: a mark, if any, comes with the first.
  char written[2][16];
  size_t lengths[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    char lessThan[] = "<";
    char* in = lessThan;
    size_t inLeft = 1;
    char* out = written[i];
    size_t outLeft = sizeof written[i];
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) break;
    lengths[i] = sizeof written[i] - outLeft;
  }
  iconv_close(cd);
  const std::string_view unit(written[1], lengths[1]);
  for (const size_t size : {size_t{2}, size_t{4}}) {
    const std::string little = std::string(1, '<') + std::string(size - 1, '\0');
    const std::string big = std::string(size - 1, '\0') + '<';
    if (unit != little && unit != big) continue;
    units.size = size;
    units.bigEndian = unit == big;
    units.marked = lengths[0] > lengths[1];
  }
  return units;
}

// A UTF-16 or UTF-32 document without a byte order mark, as its first character shows it (as XML's
// appendix F does with "<"): an ASCII character with its zero bytes after it is little-endian, before it
// big-endian. Empty when the document is not written in units of that size (an ASCII declaration).
std::string WideEncodingByItsBytes(std::string_view bytes, size_t unitSize) {
  if (bytes.size() < unitSize) return {};
  const auto zeros = [&](size_t from, size_t count) {
    return bytes.substr(from, count).find_first_not_of('\0') == std::string_view::npos;
  };
  const std::string family = unitSize == 2 ? "UTF-16" : "UTF-32";
  if (bytes[0] != '\0' && zeros(1, unitSize - 1)) return family + "LE";
  if (zeros(0, unitSize - 1) && bytes[unitSize - 1] != '\0') return family + "BE";
  return {};
}

// Converts with iconv; false when iconv does not know the encoding. A code unit iconv cannot read becomes
// U+FFFD: in UTF-16 and UTF-32 the whole unit is passed over, never one byte of it, or every later character
// would be read out of step.
bool ConvertWithIconv(std::string_view bytes, const std::string& encoding, std::string& out,
                      size_t& invalid) {
  iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  const size_t unitSize = CodeUnitsOf(encoding).size;
  out.clear();
  out.resize(bytes.size() * 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  size_t written = 0;
  invalid = 0;
  while (inLeft > 0) {
    char* outPtr = out.data() + written;
    size_t outLeft = out.size() - written;
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    written = static_cast<size_t>(outPtr - out.data());
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ: a byte that is not in the encoding; EINVAL: the document ends inside a character.
    out.resize(std::max(out.size(), written + 3));
    out.replace(written, 3, "\xEF\xBF\xBD");
    written += 3;
    ++invalid;
    if (errno == EINVAL) break;
    const size_t skip = std::min(unitSize, inLeft);
    in += skip;
    inLeft -= skip;
    if (out.size() - written < 16) out.resize(out.size() * 2);
  }
  iconv_close(cd);
  out.resize(written);
  return true;
}

// iconv writes what the source encoding holds, even a number past Unicode that UTF-8 cannot stand for
// (glibc then writes an old five- or six-byte form): every malformed byte becomes U+FFFD.
size_t ReplaceMalformedUtf8(std::string& text) {
  if (IsValidUtf8(text)) return 0;
  std::string out;
  out.reserve(text.size());
  size_t replaced = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t cp = DecodeUtf8(text, pos);
    if (cp == 0xFFFD && pos - start == 1) {
      out += "\xEF\xBF\xBD";
      ++replaced;
    } else {
      out.append(text, start, pos - start);
    }
  }
  text = std::move(out);
  return replaced;
}

}  // namespace

std::string CharsetOfContentType(std::string_view contentType) {
  const std::string lower = LowerCase(contentType);
  const size_t key = lower.find("charset=");
  if (key == std::string::npos) return {};
  std::string_view value = std::string_view(contentType).substr(key + 8);
  value = value.substr(0, value.find(';'));
  std::string charset(Trim(value));
  if (charset.size() >= 2 && (charset.front() == '"' || charset.front() == '\'') &&
      charset.back() == charset.front()) {
    charset = charset.substr(1, charset.size() - 2);
  }
  return TextFromOutside(charset);
}

namespace {

// Converts the body (after any byte order mark) from encoding; an empty encoding means UTF-8 when the
// bytes are valid UTF-8 and Windows-1252 when they are not.
TDecodedDocument DecodeAs(std::string bytes, size_t skip, const std::string& encoding, std::string problem) {
  TDecodedDocument result;
  result.problem = std::move(problem);
  const std::string_view body = std::string_view(bytes).substr(skip);
  if (encoding.empty() || encoding == kUtf8) {
    if (IsValidUtf8(body)) {
      result.encoding = kUtf8;
      result.text = skip == 0 ? std::move(bytes) : std::string(body);
    } else if (encoding.empty()) {
      result.encoding = kWindows1252;
      result.text = Cp1252ToUtf8(body);
    } else {
      result.encoding = kUtf8;
      result.text = RepairUtf8(body);
      if (result.problem.empty())
        result.problem = "not valid UTF-8 throughout; the stray bytes were read as Windows-1252";
    }
    return result;
  }
  size_t invalid = 0;
  if (!ConvertWithIconv(body, encoding, result.text, invalid)) {
    // An encoding nobody knows: read as if none had been named.
    TDecodedDocument fallback = DecodeAs(std::move(bytes), skip, {}, {});
    fallback.problem = "unknown encoding " + encoding + ", read as " + fallback.encoding;
    return fallback;
  }
  result.encoding = encoding;
  invalid += ReplaceMalformedUtf8(result.text);
  if (invalid > 0 && result.problem.empty()) {
    result.problem = std::to_string(invalid) + " bytes not valid in " + encoding;
  }
  return result;
}

}  // namespace

TDecodedDocument DecodeDocument(std::string bytes, std::string_view httpCharset) {
  std::string encoding;
  std::string problem;
  size_t skip = 0;
  // Byte order marks; UTF-32 is tested before UTF-16, whose mark begins UTF-32 LE's.
  if (StartsWithBytes(bytes, "\xEF\xBB\xBF")) {
    encoding = kUtf8;
    skip = 3;
  } else if (StartsWithBytes(bytes, std::string_view("\xFF\xFE\x00\x00", 4))) {
    encoding = "UTF-32LE";
    skip = 4;
  } else if (StartsWithBytes(bytes, std::string_view("\x00\x00\xFE\xFF", 4))) {
    encoding = "UTF-32BE";
    skip = 4;
  } else if (StartsWithBytes(bytes, "\xFF\xFE")) {
    encoding = "UTF-16LE";
    skip = 2;
  } else if (StartsWithBytes(bytes, "\xFE\xFF")) {
    encoding = "UTF-16BE";
    skip = 2;
  } else if (StartsWithBytes(bytes, std::string_view("<\0?\0", 4))) {
    encoding = "UTF-16LE";
  } else if (StartsWithBytes(bytes, std::string_view("\0<\0?", 4))) {
    encoding = "UTF-16BE";
  } else {
    std::string declared = DeclaredEncoding(bytes);
    if (declared.empty()) declared = std::string(httpCharset);
    if (!declared.empty()) {
      encoding = CanonicalEncoding(declared);
      if (const TCodeUnits units = CodeUnitsOf(encoding); units.size > 1) {
        // Without a mark, the bytes tell the order; the name's own order counts when it agrees. A document
        // with an ASCII declaration is written in single bytes whatever it declares.
        const std::string byItsBytes = WideEncodingByItsBytes(bytes, units.size);
        const bool bigEndian = byItsBytes.ends_with("BE");
        if (byItsBytes.empty()) {
          problem = "declares " + declared + " but is written in single bytes";
          encoding.clear();
        } else if (units.marked || units.bigEndian != bigEndian) {
          encoding = byItsBytes;
        }
      }
    }
  }
  return DecodeAs(std::move(bytes), skip, encoding, std::move(problem));
}

}  // namespace fw
