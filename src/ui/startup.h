// The desktop program's start-up sequence: folders, configuration and learned data, kept articles, scan
// thread, drag and drop, and the program's own command line.
#pragma once

#include <QString>
#include <string>

#include "core/app_state.h"

namespace fw {

class TfrmMain;

struct TStartupOptions {
  std::string home;              // the home folder that holds feedwarden.conf
  std::string installedDataDir;  // where a new home folder is seeded from
  bool startScanThread = true;
};

// Runs the start-up in its fixed order, showing progress on the splash. Returns false when the program
// cannot run (the configuration could not be loaded); the user has been told why. When state.terminating
// becomes true before the scan thread starts, the start-up stops early, having changed nothing, and returns
// true with the scan thread not running: the program then ends without the close.
bool RunStartupSequence(TfrmMain& window, TAppState& state, const TStartupOptions& options,
                        const QString& commandLineText);

}  // namespace fw
