#include "core/html_entities.h"

#include <algorithm>
#include <iterator>

#include "core/cp1252.h"
#include "core/text.h"

namespace fw {
namespace {

// The longest name in the table has 31 characters; no reference is looked for past this.
constexpr size_t kLongestName = 32;

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string_view HtmlEntityText(std::string_view name) {
  struct TNamed {
    std::string_view name;
    std::string_view text;
  };
  static constexpr TNamed kNamed[] = {
#include "core/html_entities.inc"
  };
  const auto* it = std::lower_bound(std::begin(kNamed), std::end(kNamed), name,
                                    [](const TNamed& e, std::string_view n) { return e.name < n; });
  return it != std::end(kNamed) && it->name == name ? it->text : std::string_view();
}

size_t ReadCharacterReference(std::string_view text, size_t amp, std::string& out) {
  size_t i = amp + 1;
  if (i < text.size() && text[i] == '#') {
    // The digits are passed over once here; when they end in anything but ";" the caller copies them as
    // text, and text without "&" is never looked at again, so a long run of digits costs linear time.
    const size_t digits = ++i;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
      ++i;
      while (i < text.size() && HexDigitValue(text[i]) >= 0) ++i;
    } else {
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
    if (i >= text.size() || text[i] != ';') return 0;
    const int32_t cp = CharReferenceCodePoint(text.substr(digits, i - digits));
    if (cp < 0) return 0;  // "&#;" or "&#x;"
    AppendReferencedCharacter(out, static_cast<char32_t>(cp));
    return i + 1 - amp;
  }
  while (i < text.size() && i - amp <= kLongestName && IsAsciiAlnum(text[i])) ++i;
  if (i >= text.size() || text[i] != ';' || i == amp + 1) return 0;
  const std::string_view decoded = HtmlEntityText(text.substr(amp + 1, i - amp - 1));
  if (decoded.empty()) return 0;
  out.append(decoded);
  return i + 1 - amp;
}

std::string DecodeCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (true) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text, i, amp - i);
    const size_t length = ReadCharacterReference(text, amp, out);
    if (length == 0) out += '&';
    i = amp + std::max<size_t>(length, 1);
  }
  out.append(text, i);
  return out;
}

}  // namespace fw
