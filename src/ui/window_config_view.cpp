#include "ui/window_config_view.h"

#include "ui/main_window.h"

namespace fw {

void TWindowConfigView::SetFontSize(int points) { window_.SetFontSize(points); }
void TWindowConfigView::SetShowImages(bool /*on*/) { window_.ApplyShowImages(); }

}  // namespace fw
