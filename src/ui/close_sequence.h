// What the program does when its main window closes, once the scan thread has ended: learn, save, clean up.
#pragma once

#include <functional>

#include "core/app_state.h"
#include "core/config_view.h"

namespace fw {

// The configuration window's part of the close: whether it holds unsaved changes, and its save.
struct TConfigChanges {
  std::function<bool()> pending;
  std::function<void()> save;
  // Whether the user is asked first; at the end of the session nobody answers, and the changes are saved.
  bool ask = true;
};

// In order: the learning pass over re-rated articles; the kept articles are saved; unsaved configuration
// changes are offered for saving (saved without asking when config.ask is off); with
// resetUnreadArticlesOnExit the links of unread articles are forgotten; the updated configuration and the
// learned data are saved; the reading list is saved (without the unread articles when their links were
// forgotten, so that a later scan admits them again); unless saveXml, the files of the temp folder are
// deleted but for the pictures of the articles the reading list holds, which it shows again after a restart
// (a kept article's picture is not spared: its file does not name it, so it is fetched again); every article
// file whose article is not kept is deleted. Runs on the main thread with no other thread left. A failing
// step is reported and the later steps still run, so a failed configuration save never costs the learned
// data. Article files that could not be read at start-up, and files that are not article files (hidden ones),
// are left alone.
void RunCloseSequence(TAppState& state, TConfigView& view, const TConfigChanges& config);

}  // namespace fw
