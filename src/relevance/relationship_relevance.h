// Relationship relevance and the overall relevance by which articles are admitted, listed and sorted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class TLog;
struct TDataStore;
struct TSettings;

// The index in wordLinks of the FIRST link added from word position a to word position b, or -1.
int32_t FindWordLink(const TDataStore& data, int32_t a, int32_t b);

// Sorts words and drops repeats (SortUnique; the caller sees it). With fewer than 2 words the result is 0
// and nothing is logged. Otherwise: the average, over every pair of distinct known words, of the percentage
// (strength * 100 / maxWordWeight, truncated) of the link from the alphabetically earlier word to the later,
// a missing link counting 0; 0 when fewer than 2 words are known. Logs (verbose only) "Checking <n> words
// against word relationship table" and "Word relationship scan of <n> words took <ms>".
int32_t RelationshipRelevance(const TDataStore& data, const TSettings& settings, const TLog& log,
                              std::vector<std::string>& words);

// Logs "Checking relevance" (verbose only). The simple relevance S of the text's words; when S > 0, the
// result is (S + relationship relevance) / 2, truncated, logged as "Relationship relevance=<result>%"
// (verbose only); otherwise S. A text without words gives 0.
int32_t OverallRelevance(const TDataStore& data, const TSettings& settings, const TLog& log,
                         std::string_view text);

// All three read wordWeights and wordLinks: the caller holds data.lock unless it is the thread that learns.

}  // namespace fw
