/*
 * Moves the splash bar at evenly spaced points of a long loop.
 */
#include "core/frontend.h"

namespace fw {

void SteppedProgress(TFrontend& frontend, const std::string& message, int64_t i, int64_t steps,
                     int64_t total) {
  // These checks also keep total / steps at one or more below.
  if (steps <= 0 || total < steps) return;
  if ((i + 1) % (total / steps) == 0) frontend.ShowProgress(message, static_cast<int>(i * 100 / total));
}

}  // namespace fw
