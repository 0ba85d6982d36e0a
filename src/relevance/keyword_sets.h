// Keyword set matching: which keyword lines of a feed's sets an article's text satisfies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace fw {

class TLog;

struct TKeywordScanResult {
  std::string matchedKeywords;  // the matching lines, upper-cased, joined by " & " in the order they matched
  int32_t matchCount = 0;       // how many lines matchedKeywords holds
};

// The first set whose name equals name exactly (with case), or nullptr.
const TKeywordSet* FindKeywordSet(const std::vector<TKeywordSet>& keywordSets, std::string_view name);

// Empties result and checks the text against every line of every set the feed names, in the feed's order
// and then each set's; a name that names no set is skipped. A line is terms separated by ","; every term
// must occur in the text as a substring, or, when it begins with "!", the rest must not occur. Line and
// text are compared upper-cased (a to z only), terms exactly as written, spaces included. An empty term
// never occurs, so "A,,B" never matches, while "!" alone always holds. A matching line is listed unless
// matchedKeywords already contains its text (so a line repeated in two sets, or inside a longer listed
// line, counts once). Logs (verbose only) "Scanning keyword set <name>", "No keywords" for an empty line,
// "Searching for <line>" and "No match found for <line>".
// The caller passes its own consistent copy of the sets; nothing else shared is read except the settings
// that log consults.
void ScanKeywordSets(const TLog& log, const TFeed& feed, const std::vector<TKeywordSet>& keywordSets,
                     std::string_view text, TKeywordScanResult& result);

}  // namespace fw
