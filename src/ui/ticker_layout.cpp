/*
 * Moves the ticker's two labels one pixel left for each call and hands the lead from one to the
 * other.
 */
#include "ui/ticker_layout.h"

#include <algorithm>

namespace fw {

TTickerLabels StepTickerLabels(TTickerLabels labels, int textWidth1, int textWidth2, int windowWidth) {
  labels.left1 -= 1;
  labels.left2 -= 1;
  // With text 300 px wide and a window 500 px wide, left2 goes to 501; with text 800 px wide it
  // goes to 800.
  if (labels.left1 == 0) labels.left2 = std::max(labels.left1 + textWidth1, windowWidth + 1);
  if (labels.left2 == 0) labels.left1 = std::max(labels.left2 + textWidth2, windowWidth + 1);
  return labels;
}

}  // namespace fw
