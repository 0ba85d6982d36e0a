// Simple relevance: the average learned weight of an article's words, in percent of the largest weight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

class TLog;
struct TDataStore;
struct TSettings;

// words as ExtractWords gives them (text order, repeats included). Each word adds its weight * 100 /
// maxWordWeight (truncated toward zero, word by word; unknown words add 0); the sum is divided by the number
// of words, truncated toward zero. Empty list: 0. Otherwise logs "Relevance=<result>%" (verbose only).
// Reads wordWeights: the caller holds data.lock unless it is the thread that learns (the scan thread).
int32_t SimpleRelevance(const TDataStore& data, const TSettings& settings, const TLog& log,
                        const std::vector<std::string>& words);

}  // namespace fw
