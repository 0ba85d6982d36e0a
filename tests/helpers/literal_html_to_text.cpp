#include "helpers/literal_html_to_text.h"

#include <algorithm>
#include <cstring>

#include "core/cp1252.h"
#include "core/html_entities.h"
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

// Tags are first replaced by one of these bytes, which valid UTF-8 never holds, and the breaks are
// worked out afterwards on the whole text.
constexpr char kCellMark = '\xF8';
constexpr char kLineMark = '\xF9';
constexpr char kParagraphMark = '\xFA';
constexpr char kBreakMark = '\xFB';

bool IsMark(char c) {
  return c == kCellMark || c == kLineMark || c == kParagraphMark || c == kBreakMark;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The mark a tag's text (between "<" and ">") leaves, or nothing.
std::string MarkOfTag(std::string tag) {
  if (!tag.empty() && tag[0] == '/') tag.erase(0, 1);
  size_t end = 0;
  while (end < tag.size() && ((tag[end] >= 'a' && tag[end] <= 'z') || (tag[end] >= 'A' && tag[end] <= 'Z') ||
                              (tag[end] >= '0' && tag[end] <= '9'))) {
    ++end;
  }
  if (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\r' && tag[end] != '\n' &&
      tag[end] != '\f' && tag[end] != '/') {
    return "";
  }
  const std::string name = fw::LowerCase(tag.substr(0, end));
  static const char* const kParagraphs[] = {"p",  "h1",         "h2",  "h3", "h4",    "h5",
                                            "h6", "blockquote", "pre", "hr", "table", "figure"};
  static const char* const kLines[] = {
      "div",     "li",     "tr",     "dt",         "dd",      "ul",       "ol",     "dl",   "section",
      "article", "header", "footer", "figcaption", "address", "aside",    "nav",    "main", "caption",
      "thead",   "tbody",  "tfoot",  "details",    "summary", "fieldset", "legend", "form", "center",
      "menu",    "dir",    "hgroup", "dialog",     "body",    "html"};
  if (name == "br") return std::string(1, kBreakMark);
  if (name == "td" || name == "th") return std::string(1, kCellMark);
  for (const char* p : kParagraphs) {
    if (name == p) return std::string(1, kParagraphMark);
  }
  for (const char* l : kLines) {
    if (name == l) return std::string(1, kLineMark);
  }
  return "";
}

// With line breaks kept: each run of marks and white space that starts with a mark becomes the breaks
// its marks ask for (at most two, counting the line breaks just before it), or a space for cells only;
// nothing at the start or the end of the text.
std::string ResolveMarks(std::string text) {
  while (true) {
    size_t start = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
      if (IsMark(text[i])) {
        start = i;
        break;
      }
    }
    if (start == std::string::npos) return text;
    size_t end = start;
    int lines = 0;
    bool space = false;
    for (; end < text.size() && (IsMark(text[end]) || IsBlank(text[end])); ++end) {
      if (text[end] == kBreakMark) lines = std::min(lines + 1, 2);
      if (text[end] == kLineMark) lines = std::max(lines, 1);
      if (text[end] == kParagraphMark) lines = 2;
      if (text[end] == kCellMark) space = true;
    }
    const std::string before = text.substr(0, start);
    const bool textBefore = before.find_first_not_of(" \t\r\n") != std::string::npos;
    std::string replacement;
    if (textBefore && end < text.size()) {
      int have = 0;
      while (have < 2 && have < static_cast<int>(before.size()) &&
             (before[before.size() - 1 - have] == '\r' || before[before.size() - 1 - have] == '\n')) {
        ++have;
      }
      if (lines > have) {
        replacement = std::string(static_cast<size_t>(lines - have), '\n');
      } else if (lines == 0 && space && !IsBlank(before.back())) {
        replacement = " ";
      }
    }
    text = before + replacement + text.substr(end);
  }
}

// A reference to a curly quote or the no-break space, as its ASCII form.
std::string PlainForm(const std::string& decoded) {
  if (decoded == "\xC2\xA0") return " ";
  if (decoded == "\xE2\x80\x98" || decoded == "\xE2\x80\x99") return "'";
  if (decoded == "\xE2\x80\x9C" || decoded == "\xE2\x80\x9D") return "\"";
  return decoded;
}

}  // namespace

std::string LiteralHtmlToText(std::string_view html, bool keepLineBreaks) {
  std::string text = fw::IsValidUtf8(html) ? std::string(html) : fw::RepairUtf8(html);

  // Angle brackets, judged once on the input, with 1-based positions and 0 for "absent".
  const size_t ltAt = text.find('<');
  const size_t gtAt = text.find('>');
  const size_t lt = ltAt == kNotFound ? 0 : ltAt + 1;
  const size_t gt = gtAt == kNotFound ? 0 : gtAt + 1;
  if (gt < lt || (gt > 0 && lt == 0)) text = "<" + text;
  if (lt > 0 && gt == 0) text = text + ">";

  // Scripts, then styles.
  text = RemoveBlocks(text, "<script", "/script>");
  text = RemoveBlocks(text, "<style", "/style>");

  // Tags, each leaving its mark.
  while (true) {
    const size_t start = text.find('<');
    if (start == kNotFound) break;
    const size_t end = text.find('>', start);
    if (end == kNotFound) {
      text = text.substr(0, start);
      break;
    }
    text = text.substr(0, start) + MarkOfTag(text.substr(start + 1, end - start - 1)) + text.substr(end + 1);
  }
  if (keepLineBreaks) {
    text = ResolveMarks(text);
  } else {
    for (const char mark : {kCellMark, kLineMark, kParagraphMark, kBreakMark}) {
      text = ReplaceEvery(text, std::string(1, mark), " ");
    }
  }

  // References: the first "&" from where the last replacement ended whose text up to the next ";" is a
  // number or a name HTML defines is replaced; the search goes on after what it was replaced by.
  size_t from = 0;
  while (true) {
    const size_t start = text.find('&', from);
    if (start == kNotFound) break;
    from = start + 1;
    const size_t end = text.find(';', start + 1);
    if (end == kNotFound) break;
    const std::string between = text.substr(start + 1, end - start - 1);
    std::string decoded;
    char32_t cp;
    if (!between.empty() && between[0] == '#') {
      if (!ReadCodePoint(between.substr(1), cp)) continue;
      decoded = CharacterOf(cp);
    } else {
      decoded = std::string(fw::HtmlEntityText(between));
      if (decoded.empty()) continue;
    }
    decoded = PlainForm(decoded);
    text = text.substr(0, start) + decoded + text.substr(end + 1);
    from = start + decoded.size();
  }

  if (!keepLineBreaks) {
    text = ReplaceEvery(text, "\r", " ");
    text = ReplaceEvery(text, "\n", " ");
    text = ReplaceEvery(text, "\t", " ");
    return fw::WithoutControlCharacters(text, false);
  }
  text = fw::WithoutControlCharacters(text, true);
  text = ReplaceEvery(text, "\n", "\r");
  text = ReplaceEvery(text, "\r", "\r\n");
  while (text.find("\r\n\r\n\r\n") != kNotFound) text = ReplaceEvery(text, "\r\n\r\n\r\n", "\r\n\r\n");
  text = ReplaceEvery(text, "\t", " ");
  while (!text.empty() && (text[0] == '\r' || text[0] == '\n')) text.erase(0, 1);
  return text;
}

}  // namespace fwtest
