// The home folder that holds all of the program's state: choosing it, creating it and seeding it.
#pragma once

#include <functional>
#include <string>

#include "core/app_state.h"

namespace fw {

using TGetEnv = std::function<const char*(const char*)>;

// FEEDWARDEN_HOME when set; otherwise the executable's folder when it holds feedwarden.conf (portable use);
// otherwise $XDG_DATA_HOME/feedwarden, by default ~/.local/share/feedwarden.
std::string ChooseHomeFolder(const std::string& exeDir, const TGetEnv& getEnv);

// The folder that holds the distributed feedwarden.conf and commonwords.dat: FEEDWARDEN_DATA_DIR when set,
// then <exeDir>/../share/feedwarden, the installation's data folder, and the source tree's data folder
// (a program run from its build folder). Empty when none holds them.
std::string FindInstalledDataDir(const std::string& exeDir, const TGetEnv& getEnv);

// Creates the home folder with temp, data, data/backup and articles, and seeds feedwarden.conf and
// data/commonwords.dat from the installed data folder when they are missing. Removes the temporaries that
// interrupted saves left in the home folder (the configuration's only), data, data/backup and articles.
TFolders PrepareHomeFolder(const std::string& home, const std::string& installedDataDir);

// The folder of the running executable.
std::string ExecutableFolder();

}  // namespace fw
