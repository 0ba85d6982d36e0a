/*
 * Averages the percent values of an article's words under the learned weights.
 */
#include "relevance/simple_relevance.h"

#include "core/app_state.h"
#include "relevance/weight_scale.h"

namespace fw {

int32_t SimpleRelevance(const TDataStore& data, const TSettings& settings, const TLog& log,
                        const std::vector<std::string>& words) {
  if (words.empty()) return 0;
  const int32_t bound = WeightBound(settings);
  int64_t sum = 0;
  for (const std::string& word : words) {
    const int32_t pos = data.wordWeights.IndexOf(word);
    if (pos >= 0) sum += WeightPercent(data.wordWeights.ValueAt(pos), bound);
  }
  // Divides by all words, unknown ones included: RIVER at 18 plus an unknown word at bound 50 give
  // (36 + 0) / 2 = 18.
  const auto result = static_cast<int32_t>(sum / static_cast<int64_t>(words.size()));
  log("Relevance=" + std::to_string(result) + "%", true);
  return result;
}

}  // namespace fw
