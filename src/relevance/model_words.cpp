#include "relevance/model_words.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <algorithm>
#include <unordered_set>

#include "core/calibrated_model.h"
#include "core/cp1252.h"
#include "core/html_to_text.h"

namespace fw {
namespace {

// What a run of letters is written in, as far as words go: a script of its own for each script written
// without spaces, one kind for all the others (a word may mix Latin and Greek letters, as names do).
constexpr int32_t kSpaced = -1;
// A letter every script uses (the Japanese long-vowel mark, for one) goes with the run it stands in.
constexpr int32_t kAnyScript = -2;

int32_t RunKindOf(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(c, &status);
  switch (script) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_THAI:
      return script;
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
      return kAnyScript;
    default:
      return kSpaced;
  }
}

bool IsAsciiLetter(unsigned char b) {
  return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}

// The buffers folding goes through, kept for the whole text so that a word costs no allocation but its own.
struct TFoldBuffers {
  std::u16string wide;
  std::u16string folded;
};

// Folds valid UTF-8 into out (replacing it).
void Fold(std::string_view bytes, bool ascii, TFoldBuffers& buffers, std::string& out) {
  if (ascii) {
    out.assign(bytes);
    for (char& c : out) c = static_cast<char>(c | (IsAsciiLetter(static_cast<unsigned char>(c)) ? 0x20 : 0));
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t wideLength = 0;
  buffers.wide.resize(bytes.size());  // never more UTF-16 units than UTF-8 bytes
  u_strFromUTF8(buffers.wide.data(), static_cast<int32_t>(buffers.wide.size()), &wideLength, bytes.data(),
                static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) {
    out.clear();
    return;
  }
  // Full folding can make a character three (ß gives ss, ΐ gives three).
  buffers.folded.resize(static_cast<size_t>(wideLength) * 3);
  const int32_t foldedLength =
      u_strFoldCase(buffers.folded.data(), static_cast<int32_t>(buffers.folded.size()), buffers.wide.data(),
                    wideLength, U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) {
    out.clear();
    return;
  }
  out.resize(static_cast<size_t>(foldedLength) * 3);
  int32_t length = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, buffers.folded.data(), foldedLength,
              &status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
}

class TWordScanner {
 public:
  TWordScanner(std::string_view text, std::vector<std::string>& words, std::vector<std::string>* spelt)
      : text_(text), words_(words), spelt_(spelt) {}

  void Scan() {
    size_t pos = 0;
    while (pos < text_.size()) {
      const size_t at = pos;
      const auto b = static_cast<unsigned char>(text_[pos]);
      if (b < 0x80) {
        ++pos;
        if (IsAsciiLetter(b)) {
          Letter(at, kSpaced, true);
        } else {
          Close(at);
        }
        continue;
      }
      // A malformed sequence decodes as U+FFFD one byte on, which is no letter: it separates words.
      const auto c = static_cast<UChar32>(DecodeUtf8(text_, pos));
      const uint32_t category = U_GET_GC_MASK(c);
      if (category & U_GC_L_MASK) {
        Letter(at, RunKindOf(c), false);
      } else if ((category & U_GC_M_MASK) && open_) {
        ascii_ = false;  // a mark belongs to the letter before it
      } else {
        Close(at);
      }
    }
    Close(text_.size());
  }

 private:
  void Letter(size_t at, int32_t kind, bool ascii) {
    if (kind == kAnyScript) kind = open_ ? kind_ : kSpaced;
    if (open_ && kind != kind_) Close(at);
    if (!open_) {
      open_ = true;
      kind_ = kind;
      start_ = at;
      letters_ = 0;
      ascii_ = true;
    }
    ascii_ = ascii_ && ascii;
    ++letters_;
    if (kind_ == kSpaced) return;
    // Each new character of a run without spaces completes the pair of the two before it.
    if (letters_ > 2) Emit(pairStart_, at, false);
    if (letters_ > 1) pairStart_ = secondStart_;
    if (letters_ == 1) pairStart_ = at;
    secondStart_ = at;
  }

  void Close(size_t end) {
    if (!open_) return;
    open_ = false;
    if (kind_ != kSpaced) {
      Emit(pairStart_, end, false);  // the last pair, or a lone character
    } else if (letters_ > 1) {
      Emit(start_, end, ascii_);
    }
  }

  void Emit(size_t from, size_t to, bool ascii) {
    const std::string_view bytes = text_.substr(from, to - from);
    std::string& word = words_.emplace_back();
    Fold(bytes, ascii, buffers_, word);
    if (word.empty() || word.size() > static_cast<size_t>(kLongestWordLength)) {
      words_.pop_back();
      return;
    }
    if (spelt_) spelt_->emplace_back(bytes);
  }

  std::string_view text_;
  std::vector<std::string>& words_;
  std::vector<std::string>* spelt_;
  TFoldBuffers buffers_;
  bool open_ = false;
  int32_t kind_ = kSpaced;
  size_t start_ = 0;
  size_t letters_ = 0;
  bool ascii_ = true;
  size_t pairStart_ = 0;    // the pair to be completed next (runs without spaces)
  size_t secondStart_ = 0;  // the last character's start
};

// The longest host name DNS allows.
constexpr size_t kLongestSite = 253;
// The sites an article is known by at most: the first few say where it comes from; a text that names
// thousands (a link list, or a feed written to hold the scan) says no more by the rest.
constexpr size_t kMostSites = 16;

// The site of the address that starts at url (just after its "://"), or "" when it names none.
std::string SiteAt(std::string_view url) {
  size_t end = 0;
  while (end < url.size() && std::string_view("/?#\\\"'<> \t\r\n").find(url[end]) == std::string_view::npos) {
    ++end;
  }
  std::string_view host = url.substr(0, end);
  if (host.size() > 2 * kLongestSite) return {};  // no site, however much of it is a user or a port
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (const size_t colon = host.find(':'); colon != std::string_view::npos) host = host.substr(0, colon);
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string site;
  for (const char c : host) {
    const bool allowed =
        IsAsciiLetter(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!allowed) return {};
    site += static_cast<char>(IsAsciiLetter(static_cast<unsigned char>(c)) ? (c | 0x20) : c);
  }
  if (site.rfind("www.", 0) == 0) site.erase(0, 4);
  if (site.find('.') == std::string::npos || site.size() > kLongestSite || site.front() == '.') return {};
  return site;
}

// Whether text holds "http://" or "https://" (any case) ending at the "://" found at colon.
bool WebSchemeBefore(std::string_view text, size_t colon) {
  const auto endsWith = [&](std::string_view scheme) {
    if (colon < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      if ((text[colon - scheme.size() + i] | 0x20) != scheme[i]) return false;
    }
    return true;
  };
  return endsWith("http") || endsWith("https");
}

}  // namespace

std::vector<std::string> SiteWords(std::string_view text, std::string_view link) {
  std::vector<std::string> sites;
  std::unordered_set<std::string> seen;
  // A site and the domains above it down to two labels: news.example.co.uk gives example.co.uk and co.uk
  // too, so that the pages of one publisher's many hosts have a word in common.
  const auto add = [&](const std::string& site) {
    // An address of numbers (192.0.2.7) has no domains above it.
    const bool numeric = site.find_first_not_of("0123456789", site.rfind('.') + 1) == std::string::npos;
    for (size_t from = 0; from != std::string::npos && sites.size() < kMostSites;) {
      const std::string_view domain = std::string_view(site).substr(from);
      if (domain.find('.') == std::string_view::npos) break;
      if (seen.emplace(domain).second) sites.emplace_back(domain);
      if (numeric) break;
      from = site.find('.', from);
      if (from != std::string::npos) ++from;
    }
  };
  // The link's own site: an address in its query is the text's business.
  if (const size_t at = link.find("://"); (at == 4 || at == 5) && WebSchemeBefore(link, at)) {
    add(SiteAt(link.substr(at + 3)));
  }
  for (size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 3)) {
    if (WebSchemeBefore(text, at)) add(SiteAt(text.substr(at + 3)));
  }
  return sites;
}

std::vector<std::string> ArticleModelWords(std::string_view text, std::string_view link,
                                           std::vector<std::string>* spelt) {
  std::vector<std::string> words = ExtractModelWords(text, spelt);
  for (std::string& site : SiteWords(text, link)) {
    if (spelt) spelt->push_back(site);
    words.push_back(std::move(site));
  }
  return words;
}

std::vector<std::string> ModelWordsOfPlainText(std::string_view plain, std::vector<std::string>* spelt) {
  std::vector<std::string> words;
  // About one word in seven bytes of running text: one allocation instead of a dozen growing copies.
  words.reserve(plain.size() / 7);
  if (spelt) {
    spelt->clear();
    spelt->reserve(plain.size() / 7);
  }
  TWordScanner(plain, words, spelt).Scan();
  return words;
}

std::vector<std::string> ExtractModelWords(std::string_view text, std::vector<std::string>* spelt) {
  return ModelWordsOfPlainText(HtmlToText(text, false), spelt);
}

std::string FoldModelWord(std::string_view word) {
  if (!IsValidUtf8(word)) return std::string(word);
  const bool ascii =
      std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  TFoldBuffers buffers;
  std::string folded;
  Fold(word, ascii, buffers, folded);
  return folded;
}

}  // namespace fw
