/*
 * Passes each setting from the configuration load to the window that shows it. The font size goes
 * to the main window and the other settings go to its configuration window, while showing pictures
 * touches both windows.
 */
#include "ui/window_config_view.h"

#include "ui/feeds_window.h"
#include "ui/main_window.h"

namespace fw {

void TWindowConfigView::SetFontSize(int points) {
  window_.SetFontSize(points);
}
void TWindowConfigView::SetShowImages(bool on) {
  // The configuration window's setting is changed first, then the main window applies pictures on
  // or off to what it shows.
  window_.ConfigWindow().SetShowImages(on);
  window_.ApplyShowImages();
}
void TWindowConfigView::AddFeedToList(const std::string& url) {
  window_.ConfigWindow().AddFeedToList(url);
}
void TWindowConfigView::SelectFirstFeed() {
  window_.ConfigWindow().SelectFirstFeed();
}
void TWindowConfigView::SetShowRelevance(int position) {
  window_.ConfigWindow().SetShowRelevance(position);
}
void TWindowConfigView::SetRelevanceModel(TRelevanceModel model) {
  window_.ConfigWindow().SetRelevanceModel(model);
}
void TWindowConfigView::SetContinuousScan(bool on) {
  window_.ConfigWindow().SetContinuousScan(on);
}
void TWindowConfigView::SetResetUnreadArticlesOnExit(bool on) {
  window_.ConfigWindow().SetResetUnreadArticlesOnExit(on);
}
void TWindowConfigView::HideIntervalPicker() {
  window_.ConfigWindow().HideIntervalPicker();
}

}  // namespace fw
