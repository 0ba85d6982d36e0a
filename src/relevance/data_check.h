// The data check: removes learned words that the current word rules would no longer produce, and their links.
#pragma once

#include <vector>

namespace fw {

class TFrontend;
struct TDataStore;
struct TSettings;

// A word of wordWeights stays when word extraction (with the current minWordLength, maxWordLength and
// commonWords) yields that very word (without regard to case) from it; otherwise it is removed, with every
// link that names it, and every link position above it moves down so that each remaining link still names
// the same two words. Each word is judged on its own text, so a stored word holding markup such as "<" can
// never hide the words stored after it. Shows stepped progress "Checking data..." and hides it at the end.
// Keeps wordLinkIndex true and marks wordWeightsChanged when anything was removed. Holds data.lock.
void CheckData(TDataStore& data, const TSettings& settings, TFrontend& frontend);

// Removes the words of wordWeights whose positions keep marks false (keep has one entry per word), with every
// link that names one; the other links are renumbered so that each still names the same two words. Keeps
// wordLinkIndex true and marks wordWeightsChanged when anything was removed. The caller holds data.lock.
void RemoveWords(TDataStore& data, const std::vector<bool>& keep);

}  // namespace fw
