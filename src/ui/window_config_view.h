// TWindowConfigView: where the configuration load and saves show settings in the desktop program's windows.
#pragma once

#include "core/config_view.h"

namespace fw {

class TfrmMain;

// The main window's share: the text size of the grid and the article, and whether pictures are shown. The
// configuration window adds its feed list, slider and check boxes when it comes.
class TWindowConfigView : public TConfigView {
 public:
  explicit TWindowConfigView(TfrmMain& window) : window_(window) {}
  void SetFontSize(int points) override;
  void SetShowImages(bool on) override;

 private:
  TfrmMain& window_;
};

}  // namespace fw
