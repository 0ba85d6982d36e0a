/*
 * Removes from the learned word list every word that word extraction no longer yields from its own
 * text, together with the links that name it by position. CheckData judges each word under
 * data.lock and passes the verdicts to RemoveWords. RemoveWords builds the new word map and link
 * list in one pass each, then rebuilds wordLinkIndex, because link positions change.
 */
#include "relevance/data_check.h"

#include <algorithm>
#include <mutex>

#include "core/app_state.h"
#include "core/text.h"
#include "relevance/words.h"

namespace fw {
namespace {

// A word stays when ExtractWords, run on the word alone with the current commonWords and settings,
// yields a token equal to it under SameText; an empty result removes it.
bool StillAWord(const std::string& word, const TDataStore& data, const TSettings& settings) {
  const std::vector<std::string> produced = ExtractWords(word, data.commonWords, settings);
  return std::any_of(produced.begin(), produced.end(),
                     [&](const std::string& w) { return SameText(w, word); });
}

}  // namespace

void CheckData(TDataStore& data, const TSettings& settings, TFrontend& frontend) {
  TLock lock(data.lock);
  const TShortIntMap& weights = data.wordWeights;
  const int32_t count = weights.Count();
  // Judged from the last word to the first, as removing them one by one would, but the lists are rebuilt
  // once instead of shifted per word.
  std::vector<bool> keep(static_cast<size_t>(count));
  for (int32_t p = count - 1; p >= 0; --p) {
    // The step counts up while p counts down, so p = count - 1 is step 0.
    SteppedProgress(frontend, "Checking data...", count - 1 - p, 10, count);
    keep[static_cast<size_t>(p)] = StillAWord(weights.KeyAt(p), data, settings);
  }
  RemoveWords(data, keep);
  frontend.HideProgress();
}

void RemoveWords(TDataStore& data, const std::vector<bool>& keep) {
  TLock lock(data.lock);
  TShortIntMap& weights = data.wordWeights;
  const int32_t count = weights.Count();
  // newPosition[p]: where the word at p ends up, or -1 when it goes.
  std::vector<int32_t> newPosition(static_cast<size_t>(count), -1);
  int32_t kept = 0;
  for (int32_t p = 0; p < count; ++p) {
    if (keep[static_cast<size_t>(p)]) newPosition[static_cast<size_t>(p)] = kept++;
  }
  // When every word is kept, the map and the links are left untouched.
  if (kept < count) {
    TShortIntMap remaining;
    for (int32_t p = 0; p < count; ++p) {
      if (keep[static_cast<size_t>(p)]) remaining.Add(weights.KeyAt(p), weights.ValueAt(p));
    }
    weights = std::move(remaining);
    // Maps an old position to its new one; a position outside 0..count-1 counts as removed, so any
    // link naming it is dropped too. With keep = {true, false, true}, newPosition is {0, -1, 1}: a
    // link 2->0 becomes 1->0, and a link 1->2 is dropped.
    const auto moved = [&](int32_t position) {
      return position >= 0 && position < count ? newPosition[static_cast<size_t>(position)] : -1;
    };
    TWordLinks remainingLinks;
    remainingLinks.reserve(data.wordLinks.size());
    for (const TWordLink& link : data.wordLinks) {
      const int32_t a = moved(link.wordA);
      const int32_t b = moved(link.wordB);
      if (a >= 0 && b >= 0) remainingLinks.push_back(TWordLink{a, b, link.strength});
    }
    data.wordLinks = std::move(remainingLinks);
    data.wordWeightsChanged = true;
  }
  // Runs even when nothing was removed, so the index covers the array on return.
  data.wordLinkIndex.Rebuild(data.wordLinks);
}

}  // namespace fw
