// Scoring and learning done the plain way, every link found by a search from the start of wordLinks: the
// reference that tests compare the indexed engine with, and that benchmarks measure it against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"

namespace fwtest {

int32_t LiteralFindWordLink(const fw::TWordLinks& links, int32_t a, int32_t b);
// The same results as the engine's functions; no log lines, no locks, wordLinkIndex neither used nor kept.
int32_t LiteralRelationshipRelevance(fw::TAppState& state, std::vector<std::string> words);
int32_t LiteralOverallRelevance(fw::TAppState& state, std::string_view text);
void LiteralLearnFromText(fw::TAppState& state, int32_t rating, std::string_view text);
void LiteralApplyPendingRatings(fw::TAppState& state);

}  // namespace fwtest
