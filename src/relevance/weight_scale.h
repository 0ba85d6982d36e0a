// The scale of learned weights and link strengths: their bound, clamping into it, and their value in percent.
#pragma once

#include <algorithm>
#include <cstdint>

namespace fw {

struct TSettings;

// The largest weight or strength allowed, maxWordWeight, held to 1..127 because weights are 8-bit values
// and scores divide by it (the configuration load already keeps it there; this guards direct settings).
int32_t WeightBound(const TSettings& settings);

// A weight or strength clamped into -bound..+bound.
inline int8_t ClampToBound(int64_t value, int32_t bound) {
  return static_cast<int8_t>(std::clamp<int64_t>(value, -bound, bound));
}

// value * 100 / bound, truncated toward zero. A value stored before the bound was lowered counts as the
// bound, so a percentage never leaves -100..+100.
inline int32_t WeightPercent(int32_t value, int32_t bound) {
  return std::clamp(value, -bound, bound) * 100 / bound;
}

}  // namespace fw
