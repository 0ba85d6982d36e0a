// Where the news ticker's two labels stand: both scroll left a pixel a step and take turns, so that one
// text follows the other.
#pragma once

namespace fw {

struct TTickerLabels {
  int left1 = 0;  // left edge of the first label, in window pixels
  int left2 = 0;
};

// One step: both labels move a pixel left. A label whose left edge reaches the window's left edge sends
// the other one to just behind its own text (its text width), or, when its text is narrower than the
// window, to one pixel past the right edge, from where it scrolls in.
TTickerLabels StepTickerLabels(TTickerLabels labels, int textWidth1, int textWidth2, int windowWidth);

}  // namespace fw
