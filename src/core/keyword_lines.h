// The keyword lines of a keyword set as the user types them, and keeping feeds' set names in step with the
// sets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace fw {

// The lines of a typed text (lines end in CR LF or LF): every line before a line break counts, empty ones
// too, and the text after the last break only when it is not empty. A line equal to an earlier one when
// ASCII letter case is ignored is dropped (the first typed survives); the rest are sorted ignoring case.
std::vector<std::string> KeywordLinesFromText(std::string_view text);

// The keyword lines as the editor shows them: each followed by a line break.
std::string KeywordLinesText(const std::vector<std::string>& lines, std::string_view lineBreak);

// Takes off every feed the names of keyword sets that no longer exist (names compared exactly). The caller
// holds the lock that guards feeds and keywordSets.
void DropMissingKeywordSets(std::vector<TFeed>& feeds, const std::vector<TKeywordSet>& sets);

}  // namespace fw
