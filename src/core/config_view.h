// TConfigView: what loading the configuration shows in the windows (feed list, slider, check boxes, font).
#pragma once

#include <string>

#include "core/records.h"

namespace fw {

// The configuration load and saves reach the windows only through this. The base class shows nothing, which
// is what the headless front end and most tests want; the desktop program overrides it.
class TConfigView {
 public:
  virtual ~TConfigView() = default;
  // The configuration window's feed list: a line appended per feed, in order.
  virtual void AddFeedToList(const std::string& /*url*/) {}
  // Selects the first feed of the list and shows its settings.
  virtual void SelectFirstFeed() {}
  // Font size of the article grid and the article text.
  virtual void SetFontSize(int /*points*/) {}
  // The slider: the threshold of the model in use.
  virtual void SetShowRelevance(int /*position*/) {}
  virtual void SetRelevanceModel(TRelevanceModel /*model*/) {}
  virtual void SetShowImages(bool /*on*/) {}
  virtual void SetContinuousScan(bool /*on*/) {}
  virtual void SetResetUnreadArticlesOnExit(bool /*on*/) {}
  // Hides the configuration window's common-interval picker.
  virtual void HideIntervalPicker() {}
};

}  // namespace fw
