/*
 * Clamps maxWordWeight into the range weights and divisions can use.
 */
#include "relevance/weight_scale.h"

#include "core/app_state.h"

namespace fw {

int32_t WeightBound(const TSettings& settings) {
  return std::clamp(settings.maxWordWeight, 1, 127);
}

}  // namespace fw
