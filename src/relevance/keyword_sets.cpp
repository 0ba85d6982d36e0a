/*
 * Matches an article's text against the keyword lines of the sets a feed names. ScanKeywordSets
 * looks up each set with FindKeywordSet, upper-cases each line and, once only, the text. It then
 * tests each line with LineMatches, which splits the line on commas. Each line that matches is
 * appended to result.
 */
#include "relevance/keyword_sets.h"

#include "core/app_state.h"
#include "relevance/words.h"

namespace fw {
namespace {

// Keyword lines and the text meet in one case: the letters a to z upper-cased, every other byte as it is.
std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return upper;
}

bool Occurs(std::string_view text, std::string_view term) {
  // An empty term counts as absent, so in "A,,B" the middle term fails the whole line, while "!"
  // alone, negating an empty rest, always holds.
  return !term.empty() && text.find(term) != std::string_view::npos;
}

bool LineMatches(std::string_view text, const std::string& line) {
  const std::vector<std::string> terms = SplitText(line, ",");
  for (const std::string& term : terms) {
    const bool negated = !term.empty() && term[0] == '!';
    if (negated ? Occurs(text, std::string_view(term).substr(1)) : !Occurs(text, term)) return false;
  }
  return true;
}

}  // namespace

const TKeywordSet* FindKeywordSet(const std::vector<TKeywordSet>& keywordSets, std::string_view name) {
  for (const TKeywordSet& set : keywordSets) {
    if (set.name == name) return &set;
  }
  return nullptr;
}

void ScanKeywordSets(const TLog& log, const TFeed& feed, const std::vector<TKeywordSet>& keywordSets,
                     std::string_view text, TKeywordScanResult& result) {
  result = TKeywordScanResult{};
  std::string upperText;  // upper-cased on the first line that needs it
  bool textReady = false;
  for (const std::string& name : feed.keywordSets) {
    const TKeywordSet* set = FindKeywordSet(keywordSets, name);
    if (!set) continue;
    log("Scanning keyword set " + set->name, true);
    for (const std::string& keyword : set->keywords) {
      const std::string line = AsciiUpperCase(keyword);
      if (line.empty()) {
        log("No keywords", true);
        continue;
      }
      log("Searching for " + line, true);
      // The text is upper-cased at most once, and not at all when no named set has a non-empty
      // line.
      if (!textReady) {
        upperText = AsciiUpperCase(text);
        textReady = true;
      }
      if (!LineMatches(upperText, line)) {
        log("No match found for " + line, true);
        continue;
      }
      // This is a substring search on the joined string, so a line contained in a longer line
      // already listed is skipped as well.
      if (result.matchedKeywords.find(line) != std::string::npos) continue;
      if (!result.matchedKeywords.empty()) result.matchedKeywords += " & ";
      result.matchedKeywords += line;
      ++result.matchCount;
    }
  }
}

}  // namespace fw
