// TWindowConfigView: where the configuration load and saves show settings in the desktop program's windows.
#pragma once

#include "core/config_view.h"

namespace fw {

class TfrmMain;

// The main window's share (the text size of the grid and the article, whether pictures are shown) and the
// configuration window's (its feed list, relevance model and slider, check boxes and interval picker).
class TWindowConfigView : public TConfigView {
 public:
  explicit TWindowConfigView(TfrmMain& window) : window_(window) {}
  void SetFontSize(int points) override;
  void SetShowImages(bool on) override;
  void AddFeedToList(const std::string& url) override;
  void SelectFirstFeed() override;
  void SetShowRelevance(int position) override;
  void SetRelevanceModel(TRelevanceModel model) override;
  void SetContinuousScan(bool on) override;
  void SetResetUnreadArticlesOnExit(bool on) override;
  void HideIntervalPicker() override;

 private:
  TfrmMain& window_;
};

}  // namespace fw
