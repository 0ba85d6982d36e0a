/*
 * Decides where the program keeps its state and gets that folder ready before anything loads.
 * ChooseHomeFolder picks the home, and FindInstalledDataDir finds the distributed defaults.
 * PrepareHomeFolder then creates the subfolders, removes temporaries left by interrupted saves and
 * copies in any missing default files. Both choosers take the executable folder and an environment
 * lookup as parameters, so tests can supply their own.
 */
#include "core/home_folder.h"

#include <unistd.h>

#include <filesystem>

#include "core/data_files.h"
#include "core/file_util.h"

namespace fw {
namespace fs = std::filesystem;

namespace {

// A candidate counts only when it holds both distributed files, so a folder holding just one is
// passed over.
bool HoldsDistributedData(const std::string& dir) {
  return FileExists(JoinPath(dir, "feedwarden.conf")) && FileExists(JoinPath(dir, kCommonWordsFile));
}

// Never overwrites, so an existing file, edited or not, stays. A source that cannot be read leaves
// the target missing.
void SeedFile(const std::string& from, const std::string& to, unsigned mode) {
  if (FileExists(to)) return;
  std::string content;
  if (ReadFileToString(from, content)) WriteFileAtomically(to, content, mode);
}

}  // namespace

std::string ChooseHomeFolder(const std::string& exeDir, const TGetEnv& getEnv) {
  // An empty FEEDWARDEN_HOME counts as unset.
  if (const char* home = getEnv("FEEDWARDEN_HOME"); home != nullptr && *home != '\0') return home;
  if (!exeDir.empty() && FileExists(JoinPath(exeDir, "feedwarden.conf"))) return exeDir;
  // Only an absolute XDG_DATA_HOME is used; a relative one falls through to HOME.
  if (const char* xdg = getEnv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
    return JoinPath(xdg, "feedwarden");
  const char* userHome = getEnv("HOME");
  return JoinPath(JoinPath(userHome != nullptr ? userHome : "", ".local/share"), "feedwarden");
}

std::string FindInstalledDataDir(const std::string& exeDir, const TGetEnv& getEnv) {
  std::vector<std::string> candidates;
  if (const char* dir = getEnv("FEEDWARDEN_DATA_DIR"); dir != nullptr && *dir != '\0')
    candidates.push_back(dir);
  if (!exeDir.empty()) candidates.push_back(JoinPath(exeDir, "../share/feedwarden"));
#ifdef FEEDWARDEN_INSTALL_DATADIR
  candidates.push_back(FEEDWARDEN_INSTALL_DATADIR);
#endif
#ifdef FEEDWARDEN_SOURCE_DATADIR
  candidates.push_back(FEEDWARDEN_SOURCE_DATADIR);
#endif
  // The first candidate in the order above that holds both files wins, and later ones are not
  // looked at.
  for (const std::string& dir : candidates) {
    if (HoldsDistributedData(dir)) {
      std::error_code ec;
      // Resolves the ".." of <exeDir>/../share/feedwarden; when that fails the path is returned as
      // it was found.
      const fs::path canonical = fs::weakly_canonical(dir, ec);
      return ec ? dir : canonical.string();
    }
  }
  return "";
}

TFolders PrepareHomeFolder(const std::string& home, const std::string& installedDataDir) {
  TFolders folders = TFolders::InHome(home);
  folders.installedDataDir = installedDataDir;
  // Listed parents first: home before its subfolders, and data before data/backup.
  for (const std::string* dir :
       {&folders.home, &folders.tempDir, &folders.dataDir, &folders.backupDir, &folders.articlesDir}) {
    CreateDirectories(*dir);
  }
  // Saves cut short by a crash or power cut leave their temporaries behind; nothing else would remove them.
  // The home folder may be shared with the user's own files (portable use, FEEDWARDEN_HOME), so there only
  // the configuration's temporaries go; the other folders are the program's own.
  RemoveStaleTemporaries(folders.home, fs::path(folders.configFile).filename().string());
  for (const std::string* dir : {&folders.dataDir, &folders.backupDir, &folders.articlesDir}) {
    RemoveStaleTemporaries(*dir);
  }
  // Without an installed data folder nothing is seeded, and the program starts with whatever the
  // home already holds.
  if (!installedDataDir.empty()) {
    // The configuration gets owner-only 0600, the mode TIniProfile::Save also writes it with; the
    // word list gets 0644.
    SeedFile(JoinPath(installedDataDir, "feedwarden.conf"), folders.configFile, 0600);
    SeedFile(JoinPath(installedDataDir, kCommonWordsFile), JoinPath(folders.dataDir, kCommonWordsFile), 0644);
  }
  return folders;
}

std::string ExecutableFolder() {
  std::error_code ec;
  // When /proc/self/exe cannot be read the result is empty, which both choosers treat as having no
  // executable folder.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace fw
