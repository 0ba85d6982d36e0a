#include "ui/startup.h"

#include "acquisition/download.h"
#include "acquisition/version_check.h"
#include "core/article_files.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/errors.h"
#include "core/home_folder.h"
#include "core/ini_profile.h"
#include "core/reading_list.h"
#include "ui/drop_target.h"
#include "ui/feeds_window.h"
#include "ui/main_window.h"

namespace fw {

bool RunStartupSequence(TfrmMain& window, TAppState& state, const TStartupOptions& options,
                        const QString& commandLineText) {
  TFrontend& ui = *state.frontend;
  state.startupComplete = false;
  {
    TLock lock(state.articleList.lock);
    state.articleList.articles.clear();
  }
  state.config.lastEdit = MsTimeNow();
  state.folders = PrepareHomeFolder(options.home, options.installedDataDir);
  window.RestoreLayout();
  state.data.shownUrlsChanged = false;
  state.data.wordWeightsChanged = false;

  try {
    TIniProfile profile;
    profile.Load(state.folders.configFile);
    // A configured proxy is tried on a known page (proxyTestUrl) before any feed goes through it.
    LoadConfiguration(state, profile, window.ConfigView(), [&state](const TProxyInfo& proxy) {
      try {
        FetchText(state.config.settings.proxyTestUrl, proxy, 1 << 20, &state.terminating);
        return true;
      } catch (const EError&) {
        return false;
      }
    });
    LoadDataFiles(state);
  } catch (const EError& e) {
    ui.HideProgress();
    ui.ShowMessage(ErrorKindName(e) + ": " + e.what());
    return false;
  }
  // Told to end while starting (state.terminating, set by the signal itself): whatever was loaded stays as
  // it is on disk, and the start-up stops before anything could change it. The caller ends the program
  // without the close, which would save and clean up after a list that was never loaded.
  if (state.terminating) return true;
  RunVersionCheck(state.config.settings, *state.frontend, &state.terminating);
  if (state.terminating) return true;
  LoadKeptArticles(state);
  LoadReadingList(state);
  if (state.terminating) return true;

  if (options.startScanThread) window.ScanThread().Start(state);

  auto* dropTarget =
      new TDropTarget([&window](const QString& text) { window.AddFeedHandOver(text); }, &window);
  dropTarget->Register(&window);
  window.ConfigWindow().RegisterDropTarget(*dropTarget);

  state.startupComplete = true;
  ui.HideProgress();
  if (!commandLineText.isEmpty()) window.AddFeedHandOver(commandLineText);
  window.StartupFinished();
  return true;
}

}  // namespace fw
