#include "core/html_to_text.h"

#include <algorithm>

#include "core/cp1252.h"
#include "core/html_entities.h"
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

inline bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

inline bool IsLineBreak(char c) {
  return c == '\r' || c == '\n';
}

// The white space that HTML collapses around the edges of blocks.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || IsLineBreak(c);
}

// What a tag leaves between the texts on either side of it.
enum class TTagBreak {
  None,       // inline markup: the texts join
  Cell,       // a table cell: a space
  Line,       // a block: a line of its own
  Paragraph,  // a block set apart by an empty line, as "<p>" always was
  LineBreak,  // "<br>": one more line break, so "<br><br>" leaves an empty line
};

struct TBlockTag {
  std::string_view name;  // lower case
  TTagBreak kind;
};

constexpr TBlockTag kBlockTags[] = {
    {"p", TTagBreak::Paragraph},     {"br", TTagBreak::LineBreak},
    {"div", TTagBreak::Line},        {"li", TTagBreak::Line},
    {"td", TTagBreak::Cell},         {"th", TTagBreak::Cell},
    {"tr", TTagBreak::Line},         {"dt", TTagBreak::Line},
    {"dd", TTagBreak::Line},         {"h1", TTagBreak::Paragraph},
    {"h2", TTagBreak::Paragraph},    {"h3", TTagBreak::Paragraph},
    {"h4", TTagBreak::Paragraph},    {"h5", TTagBreak::Paragraph},
    {"h6", TTagBreak::Paragraph},    {"blockquote", TTagBreak::Paragraph},
    {"pre", TTagBreak::Paragraph},   {"hr", TTagBreak::Paragraph},
    {"table", TTagBreak::Paragraph}, {"figure", TTagBreak::Paragraph},
    {"ul", TTagBreak::Line},         {"ol", TTagBreak::Line},
    {"dl", TTagBreak::Line},         {"section", TTagBreak::Line},
    {"article", TTagBreak::Line},    {"header", TTagBreak::Line},
    {"footer", TTagBreak::Line},     {"figcaption", TTagBreak::Line},
    {"address", TTagBreak::Line},    {"aside", TTagBreak::Line},
    {"nav", TTagBreak::Line},        {"main", TTagBreak::Line},
    {"caption", TTagBreak::Line},    {"thead", TTagBreak::Line},
    {"tbody", TTagBreak::Line},      {"tfoot", TTagBreak::Line},
    {"details", TTagBreak::Line},    {"summary", TTagBreak::Line},
    {"fieldset", TTagBreak::Line},   {"legend", TTagBreak::Line},
    {"form", TTagBreak::Line},       {"center", TTagBreak::Line},
    {"menu", TTagBreak::Line},       {"dir", TTagBreak::Line},
    {"hgroup", TTagBreak::Line},     {"dialog", TTagBreak::Line},
    {"body", TTagBreak::Line},       {"html", TTagBreak::Line},
};

// The break of a tag, from its text between "<" and ">": an opening, closing or empty tag ("<p class=x>",
// "</P>", "<br/>") whose name is one of the block tags.
TTagBreak BreakOfTag(std::string_view tag) {
  size_t start = tag.empty() || tag[0] != '/' ? 0 : 1;
  size_t end = start;
  while (end < tag.size() && IsAsciiAlnum(tag[end])) ++end;
  if (end == start || (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '/' && tag[end] != '\f')) {
    return TTagBreak::None;
  }
  const std::string_view name = tag.substr(start, end - start);
  for (const TBlockTag& block : kBlockTags) {
    if (MatchesAt(name, 0, block.name) && name.size() == block.name.size()) return block.kind;
  }
  return TTagBreak::None;
}

// The breaks that the block tags since the last text ask for, written only when more text follows: a
// break stands between two texts, never before the first or after the last, and the white space around
// it is the break's own (HTML drops it too), so "</li>\n<li>" is one line break and not two.
class TPendingBreak {
 public:
  void Add(TTagBreak kind) {
    switch (kind) {
      case TTagBreak::None:
        break;
      case TTagBreak::Cell:
        space_ = true;
        break;
      case TTagBreak::Line:
        lines_ = std::max(lines_, 1);
        break;
      case TTagBreak::Paragraph:
        lines_ = 2;  // two are as many as the line shaping keeps
        break;
      case TTagBreak::LineBreak:
        lines_ = std::min(lines_ + 1, 2);
        break;
    }
  }
  bool Empty() const { return lines_ == 0 && !space_; }
  // Writes the break before the next text; line breaks already at the end of out count towards it.
  void WriteInto(std::string& out) {
    int have = 0;
    while (have < 2 && static_cast<size_t>(have) < out.size() && IsLineBreak(out[out.size() - 1 - have])) {
      ++have;
    }
    if (lines_ > have) {
      out.append(static_cast<size_t>(lines_ - have), '\n');
    } else if (lines_ == 0 && space_ && !IsBlank(out.back())) {
      out += ' ';
    }
    Clear();
  }
  void Clear() {
    lines_ = 0;
    space_ = false;
  }

 private:
  int lines_ = 0;
  bool space_ = false;
};

// Removing "<...>" joins a text without "<" to the rest, so the next "<" is always further on. A block
// tag leaves a space when scoring (as many spaces as tags: the words are what counts) and a break for
// display.
void RemoveTags(std::string_view in, bool keepLineBreaks, std::string& out) {
  out.clear();
  out.reserve(in.size());
  TPendingBreak pending;
  bool wroteText = false;  // out holds more than white space
  size_t i = 0;
  while (true) {
    const size_t lt = in.find('<', i);
    std::string_view text = in.substr(i, lt == kNotFound ? kNotFound : lt - i);
    if (!pending.Empty()) {
      while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
      if (!text.empty()) {
        if (wroteText) {
          pending.WriteInto(out);
        } else {
          pending.Clear();
        }
      }
    }
    if (!wroteText) {
      for (const char c : text) wroteText = wroteText || !IsBlank(c);
    }
    out.append(text);
    if (lt == kNotFound) return;
    const size_t gt = in.find('>', lt + 1);
    if (gt == kNotFound) return;  // an unclosed tag ends the text
    const TTagBreak kind = BreakOfTag(in.substr(lt + 1, gt - lt - 1));
    if (kind != TTagBreak::None) {
      if (keepLineBreaks) {
        pending.Add(kind);
      } else {
        out += ' ';
      }
    }
    i = gt + 1;
  }
}

// The curly quotes and the no-break space written as references become ASCII, as they always have: the
// word extraction reads "doesn&rsquo;t" as DOESNT only through the plain apostrophe.
std::string_view PlainForm(std::string_view decoded) {
  if (decoded == "\xC2\xA0") return " ";
  if (decoded == "\xE2\x80\x98" || decoded == "\xE2\x80\x99") return "'";
  if (decoded == "\xE2\x80\x9C" || decoded == "\xE2\x80\x9D") return "\"";
  return decoded;
}

// One sweep: what a reference decodes to is never read again, so "&amp;lt;" stays the text "&lt;" and
// "&amp;#27;" the text "&#27;".
void DecodeReferences(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  std::string decoded;
  size_t i = 0;
  while (true) {
    const size_t amp = in.find('&', i);
    if (amp == kNotFound) break;
    out.append(in, i, amp - i);
    decoded.clear();
    const size_t length = ReadCharacterReference(in, amp, decoded);
    if (length == 0) {
      out += '&';
      i = amp + 1;
    } else {
      out.append(PlainForm(decoded));
      i = amp + length;
    }
  }
  out.append(in, i);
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
  std::string repaired;
  if (!IsValidUtf8(html)) {
    repaired = RepairUtf8(html);
    html = repaired;
  }
  std::string a;
  std::string b;
  BalanceBrackets(html, a);
  RemoveBlocks(a, "<script", "/script>", b);
  RemoveBlocks(b, "<style", "/style>", a);
  RemoveTags(a, keepLineBreaks, b);
  DecodeReferences(b, a);
  if (!keepLineBreaks) {
    // Written without a branch so that the compiler can vectorise it.
    for (char& c : a) c = ((c == '\r') | (c == '\n') | (c == '\t')) ? ' ' : c;
    return WithoutControlCharacters(a, false);
  }
  ShapeLineBreaks(WithoutControlCharacters(a, true), b);
  return b;
}

}  // namespace fw
