#include "core/html_to_text.h"

#include <iterator>

#include "core/cp1252.h"
#include "core/text.h"

// Each pass is one sweep from the input buffer into the output buffer. The passes keep the results of
// repeated search-and-replace over the whole text (find the first occurrence, replace it, search the new
// text again), which would be quadratic on a long description; the comments say why a sweep gives the
// same text. tests/helpers/literal_html_to_text.cpp holds the repeated form, and the tests and the fuzz
// target compare the two.

namespace fw {
namespace {

constexpr size_t kNotFound = std::string_view::npos;

// Every pattern here is ASCII, and letter case is ASCII only (UTF-8 bytes never fold), so folding the
// ASCII letters matches exactly what the program's letter case would match.
inline char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether text holds the lower-case pattern at pos, ignoring letter case.
inline bool MatchesAt(std::string_view text, size_t pos, std::string_view lowerPattern) {
  if (pos > text.size() || text.size() - pos < lowerPattern.size()) return false;
  for (size_t j = 0; j < lowerPattern.size(); ++j) {
    if (FoldAscii(text[pos + j]) != lowerPattern[j]) return false;
  }
  return true;
}

// The next occurrence of a lower-case pattern that begins with a character other than a letter.
size_t FindFolded(std::string_view text, std::string_view lowerPattern, size_t from) {
  while (from < text.size()) {
    const size_t pos = text.find(lowerPattern[0], from);
    if (pos == kNotFound) return kNotFound;
    if (MatchesAt(text, pos, lowerPattern)) return pos;
    from = pos + 1;
  }
  return kNotFound;
}

// A "<" in front when the first ">" comes before the first "<" or there is no "<"; a ">" at the end
// when there is a "<" but no ">". So "<" without ">" gets both, and the tag pass then drops it all.
void BalanceBrackets(std::string_view in, std::string& out) {
  const size_t lt = in.find('<');
  const size_t gt = in.find('>');
  const bool hasLt = lt != kNotFound;
  const bool hasGt = gt != kNotFound;
  out.clear();
  out.reserve(in.size() + 2);
  if (hasLt != hasGt || (hasLt && gt < lt)) out += '<';
  out.append(in);
  if (hasLt && !hasGt) out += '>';
}

// "<BR>" and "<P>" can neither overlap nor be formed by a replacement (both become white space), so
// replacing them in one sweep equals replacing one pattern after the other.
void ReplaceBreakTags(std::string_view in, bool keepLineBreaks, std::string& out) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (true) {
    const size_t lt = in.find('<', i);
    if (lt == kNotFound) break;
    out.append(in, i, lt - i);
    if (MatchesAt(in, lt, "<br>")) {
      out += keepLineBreaks ? '\n' : ' ';
      i = lt + 4;
    } else if (MatchesAt(in, lt, "<p>")) {
      out.append(keepLineBreaks ? "\n\n" : " ");
      i = lt + 3;
    } else {
      out += '<';
      i = lt + 1;
    }
  }
  out.append(in, i);
  if (!keepLineBreaks) {
    // Written without a branch so that the compiler can vectorise it.
    for (char& c : out) c = ((c == '\r') | (c == '\n') | (c == '\t')) ? ' ' : c;
  }
}

// How many characters at the end of out, completed by the start of rest, form the opening pattern.
// The pattern begins with its only "<", so at most one split can match.
size_t OpeningAcrossJoin(std::string_view out, std::string_view rest, std::string_view open) {
  for (size_t k = open.size() - 1; k > 0; --k) {
    if (k <= out.size() && MatchesAt(out, out.size() - k, open.substr(0, k)) &&
        MatchesAt(rest, 0, open.substr(k))) {
      return k;
    }
  }
  return 0;
}

// Removes blocks from the first open ("<script") through the first close ("/script>") after it, again
// and again, until an open has no close after it. The kept text in out never holds an open: the first
// open of the whole text is therefore either one that straddles the join of out and the rest (a removal
// can form one, as in "<scr<script></script>ipt>") or the first one in the rest. A close cannot begin
// inside an open, so it is always found in the rest.
void RemoveBlocks(std::string_view in, std::string_view open, std::string_view close, std::string& out) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;  // where the rest of the text begins in the input
  while (true) {
    const std::string_view rest = in.substr(i);
    size_t blockStart;  // in out
    size_t afterOpen;   // in the input
    const size_t straddle = OpeningAcrossJoin(out, rest, open);
    if (straddle > 0) {
      blockStart = out.size() - straddle;
      afterOpen = i + open.size() - straddle;
    } else {
      const size_t hit = FindFolded(in, open, i);
      if (hit == kNotFound) break;
      out.append(in, i, hit - i);
      i = hit;
      blockStart = out.size();
      afterOpen = hit + open.size();
    }
    const size_t end = FindFolded(in, close, afterOpen);
    if (end == kNotFound) break;
    out.resize(blockStart);
    i = end + close.size();
  }
  out.append(in, i);
}

// Removing "<...>" joins a text without "<" to the rest, so the next "<" is always further on.
void RemoveTags(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (true) {
    const size_t lt = in.find('<', i);
    if (lt == kNotFound) {
      out.append(in, i);
      return;
    }
    out.append(in, i, lt - i);
    const size_t gt = in.find('>', lt + 1);
    if (gt == kNotFound) return;  // an unclosed tag ends the text
    i = gt + 1;
  }
}

// The quotes are decoded before the numeric references so that they become plain ASCII quotes. The
// three patterns cannot overlap and their results cannot form one, so one sweep does all three.
void ReplaceTypographicQuotes(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (true) {
    const size_t amp = in.find('&', i);
    if (amp == kNotFound) break;
    out.append(in, i, amp - i);
    if (MatchesAt(in, amp, "&#8217;")) {
      out += '\'';
      i = amp + 7;
    } else if (MatchesAt(in, amp, "&#8220;") || MatchesAt(in, amp, "&#8221;")) {
      out += '"';
      i = amp + 7;
    } else {
      out += '&';
      i = amp + 1;
    }
  }
  out.append(in, i);
}

// When out ends with a numeric reference ("&#" digits ";" or "&#x" hex digits ";"), replaces it by its
// character and returns true. Only the ";" that ends out is looked at: a ";" that did not end a reference
// when it came stays in the text and bounds every later look back, so the sweep stays linear.
bool DecodeTrailingReference(std::string& out) {
  if (out.empty() || out.back() != ';') return false;
  const size_t semicolon = out.size() - 1;
  size_t first = semicolon;
  while (first > 0 && HexDigitValue(out[first - 1]) >= 0) --first;
  if (first == semicolon) return false;
  // The reference's text after "&#", with its "x" when hexadecimal.
  size_t refStart;
  size_t digits;
  if (first >= 3 && FoldAscii(out[first - 1]) == 'x' && out[first - 2] == '#' && out[first - 3] == '&') {
    refStart = first - 3;
    digits = first - 1;
  } else if (first >= 2 && out[first - 1] == '#' && out[first - 2] == '&') {
    refStart = first - 2;
    digits = first;
  } else {
    return false;
  }
  const int32_t cp = CharReferenceCodePoint(std::string_view(out.data() + digits, semicolon - digits));
  if (cp < 0) return false;
  out.resize(refStart);
  AppendReferencedCharacter(out, static_cast<char32_t>(cp));
  return true;
}

// Repeatedly decoding the first reference of the whole text equals decoding each reference as soon as
// its ";" is reached: references cannot overlap, so the first one to start is the first one to end, and
// the text before it (already swept) holds none. A decoded character is looked at again, since it may
// end or begin a reference with the text around it ("&#38;#233;", "&#5&#51;;").
void DecodeNumericReferences(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (true) {
    const size_t semicolon = in.find(';', i);
    if (semicolon == kNotFound) break;
    out.append(in, i, semicolon + 1 - i);
    i = semicolon + 1;
    while (DecodeTrailingReference(out)) {
    }
  }
  out.append(in, i);
}

struct TNamedReference {
  std::string_view name;  // lower case
  std::string_view text;
};

// Decoded one after the other in this order.
constexpr TNamedReference kNamedReferences[] = {
    {"&lt;", "<"},           {"&gt;", ">"},       {"&nbsp;", " "},    {"&quot;", "\""},  {"&ldquo;", "\""},
    {"&rdquo;", "\""},       {"&lsquo;", "'"},    {"&rsquo;", "'"},   {"&raquo;", ">>"}, {"&laquo;", "<<"},
    {"&amp;", "&"},          {"&copy;", "(c)"},   {"&mdash;", "---"}, {"&ndash;", "--"}, {"&euro;", "EURO"},
    {"&pound;", "\xC2\xA3"}, {"&hellip;", "..."}, {"&bull;", "* "},
};
constexpr size_t kAmpIndex = 10;

// The references all run from "&" to ";" with neither inside, so they cannot overlap, and no result
// holds "&" except that of "&amp;". The "&" it leaves can start one of the references decoded after
// it, which the passes in turn would then decode ("&amp;copy;" gives "(c)"); the sweep looks for that.
void DecodeNamedReferences(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (true) {
    const size_t amp = in.find('&', i);
    if (amp == kNotFound) break;
    out.append(in, i, amp - i);
    i = amp + 1;
    size_t found = std::size(kNamedReferences);
    for (size_t r = 0; r < std::size(kNamedReferences); ++r) {
      if (MatchesAt(in, amp, kNamedReferences[r].name)) {
        found = r;
        break;
      }
    }
    if (found == std::size(kNamedReferences)) {
      out += '&';
      continue;
    }
    i = amp + kNamedReferences[found].name.size();
    if (found == kAmpIndex) {
      for (size_t r = kAmpIndex + 1; r < std::size(kNamedReferences); ++r) {
        const std::string_view rest = kNamedReferences[r].name.substr(1);
        if (MatchesAt(in, i, rest)) {
          found = r;
          i += rest.size();
          break;
        }
      }
    }
    out.append(kNamedReferences[found].text);
  }
  out.append(in, i);
}

inline bool IsLineBreak(char c) {
  return c == '\r' || c == '\n';
}

// Every CR and LF becomes a CR LF pair; a run of more than two pairs ends as two; tabs become spaces;
// the pairs at the start go.
void ShapeLineBreaks(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size() + in.size() / 8);
  size_t i = 0;
  while (i < in.size() && IsLineBreak(in[i])) ++i;
  while (i < in.size()) {
    const char c = in[i];
    if (IsLineBreak(c)) {
      size_t run = 0;
      for (; i < in.size() && IsLineBreak(in[i]); ++i) ++run;
      out.append(run >= 2 ? "\r\n\r\n" : "\r\n");
    } else {
      out += c == '\t' ? ' ' : c;
      ++i;
    }
  }
}

}  // namespace

std::string HtmlToText(std::string_view html, bool keepLineBreaks) {
  std::string a;
  std::string b;
  BalanceBrackets(html, a);
  ReplaceBreakTags(a, keepLineBreaks, b);
  RemoveBlocks(b, "<script", "/script>", a);
  RemoveBlocks(a, "<style", "/style>", b);
  RemoveTags(b, a);
  ReplaceTypographicQuotes(a, b);
  DecodeNumericReferences(b, a);
  DecodeNamedReferences(a, b);
  if (!keepLineBreaks) return b;
  ShapeLineBreaks(b, a);
  return a;
}

}  // namespace fw
