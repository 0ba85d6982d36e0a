// ExtractWords composed step by step from the word helpers, to check the one-sweep form against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common_words.h"

namespace fwtest {

// HtmlToText, upper-casing, Trim, removing "'S" then "'", LettersOnly, SplitText on " ", then the pieces
// from the last to the first: trim, length bounds, plural S, common words. Only for tests and fuzzing.
std::vector<std::string> LiteralExtractWords(std::string_view text, const fw::TCommonWords& commonWords,
                                             int32_t minWordLength, int32_t maxWordLength);

}  // namespace fwtest
