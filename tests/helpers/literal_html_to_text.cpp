#include "helpers/literal_html_to_text.h"

#include <cstring>

#include "core/cp1252.h"
#include "core/text.h"

namespace fwtest {
namespace {

constexpr size_t kNotFound = std::string::npos;

// Every occurrence from left to right, ignoring case; the replacement itself is not searched again.
std::string ReplaceEvery(std::string text, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = fw::FindText(text, from, pos)) != kNotFound) {
    text = text.substr(0, pos) + std::string(to) + text.substr(pos + from.size());
    pos += to.size();
  }
  return text;
}

// Repeat: in a lower-cased copy find the first open and, from there on, the first close; remove the
// block through the close.
std::string RemoveBlocks(std::string text, const char* open, const char* close) {
  while (true) {
    const std::string lower = fw::LowerCase(text);
    const size_t start = lower.find(open);
    if (start == kNotFound) break;
    const size_t end = lower.find(close, start);
    if (end == kNotFound) break;
    text = text.substr(0, start) + text.substr(end + std::strlen(close));
  }
  return text;
}

// The code point written between "&#" and ";": decimal digits, or "x" and hexadecimal digits.
bool ReadCodePoint(const std::string& between, char32_t& cp) {
  std::string digits = between;
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.erase(0, 1);
  }
  if (digits.empty()) return false;
  unsigned long long value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    value = value * base + d;
    if (value > 0x10FFFF) value = 0x110000;  // no character; keeps the sum from overflowing
  }
  cp = static_cast<char32_t>(value);
  return true;
}

std::string CharacterOf(char32_t cp) {
  std::string text;
  fw::AppendReferencedCharacter(text, cp);
  return text;
}

}  // namespace

std::string LiteralHtmlToText(std::string_view html, bool keepLineBreaks) {
  std::string text(html);

  // 1. Angle brackets, judged once on the input, with 1-based positions and 0 for "absent".
  const size_t ltAt = text.find('<');
  const size_t gtAt = text.find('>');
  const size_t lt = ltAt == kNotFound ? 0 : ltAt + 1;
  const size_t gt = gtAt == kNotFound ? 0 : gtAt + 1;
  if (gt < lt || (gt > 0 && lt == 0)) text = "<" + text;
  if (lt > 0 && gt == 0) text = text + ">";

  // 2. Break tags and white space.
  if (keepLineBreaks) {
    text = ReplaceEvery(text, "<BR>", "\n");
    text = ReplaceEvery(text, "<P>", "\n\n");
  } else {
    text = ReplaceEvery(text, "<BR>", " ");
    text = ReplaceEvery(text, "<P>", " ");
    text = ReplaceEvery(text, "\r", " ");
    text = ReplaceEvery(text, "\n", " ");
    text = ReplaceEvery(text, "\t", " ");
  }

  // 3. and 4. Scripts, then styles.
  text = RemoveBlocks(text, "<script", "/script>");
  text = RemoveBlocks(text, "<style", "/style>");

  // 5. Tags.
  while (true) {
    const size_t start = text.find('<');
    if (start == kNotFound) break;
    const size_t end = text.find('>', start);
    if (end == kNotFound) {
      text = text.substr(0, start);
      break;
    }
    text = text.substr(0, start) + text.substr(end + 1);
  }

  // 6. Typographic quotes.
  text = ReplaceEvery(text, "&#8217;", "'");
  text = ReplaceEvery(text, "&#8220;", "\"");
  text = ReplaceEvery(text, "&#8221;", "\"");

  // 7. Numeric references: repeat: the first "&#" whose text up to the next ";" is a number is
  // replaced by its character; an "&#" without a number is left as it is.
  while (true) {
    bool replaced = false;
    for (size_t start = text.find("&#"); start != kNotFound; start = text.find("&#", start + 1)) {
      const size_t end = text.find(';', start + 2);
      if (end == kNotFound) break;
      char32_t cp;
      if (ReadCodePoint(text.substr(start + 2, end - start - 2), cp)) {
        text = text.substr(0, start) + CharacterOf(cp) + text.substr(end + 1);
        replaced = true;
        break;
      }
    }
    if (!replaced) break;
  }

  // 8. Named references, in this order.
  static const char* const kNamed[][2] = {
      {"&lt;", "<"},           {"&gt;", ">"},       {"&nbsp;", " "},    {"&quot;", "\""},  {"&ldquo;", "\""},
      {"&rdquo;", "\""},       {"&lsquo;", "'"},    {"&rsquo;", "'"},   {"&raquo;", ">>"}, {"&laquo;", "<<"},
      {"&amp;", "&"},          {"&copy;", "(c)"},   {"&mdash;", "---"}, {"&ndash;", "--"}, {"&euro;", "EURO"},
      {"&pound;", "\xC2\xA3"}, {"&hellip;", "..."}, {"&bull;", "* "},
  };
  for (const auto& named : kNamed) text = ReplaceEvery(text, named[0], named[1]);

  // 9. Line breaks for display.
  if (keepLineBreaks) {
    text = ReplaceEvery(text, "\n", "\r");
    text = ReplaceEvery(text, "\r", "\r\n");
    while (text.find("\r\n\r\n\r\n") != kNotFound) text = ReplaceEvery(text, "\r\n\r\n\r\n", "\r\n\r\n");
    text = ReplaceEvery(text, "\t", " ");
    while (!text.empty() && (text[0] == '\r' || text[0] == '\n')) text.erase(0, 1);
  }
  return text;
}

}  // namespace fwtest
