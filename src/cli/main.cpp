// feedwarden-scan: one scan cycle from the command line, printing the articles it admits.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "acquisition/article_images.h"
#include "acquisition/scan_thread.h"
#include "cli/console_frontend.h"
#include "core/article_files.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "core/home_lock.h"
#include "core/html_to_text.h"
#include "core/learned_transfer.h"
#include "core/picture_files.h"
#include "core/reading_list.h"

namespace {

// How long a run waits for another program to let go of the home folder.
constexpr int kHomeLockWaitMs = 5000;

constexpr const char* kHelp =
    "Usage: feedwarden-scan [--help | --version | --export-learned FILE | --import-learned FILE]\n"
    "\n"
    "Runs one Feedwarden scan cycle without a window: every active feed is downloaded and its new articles\n"
    "are admitted as the desktop program would admit them (show-all feeds, keyword sets, learned "
    "relevance);\n"
    "then pictures are fetched, pending ratings are learned, kept articles, the learned data and the "
    "reading\n"
    "list (the articles listed for keepUnreadDays days) are saved, and the configuration's scan times are\n"
    "updated. At its end temp/ of the home folder keeps, of the program's own files, only the pictures of "
    "the\n"
    "articles it printed and of those the reading list holds (with saveXml on, also whatever temp/ held\n"
    "before); files of other names there are left alone.\n"
    "\n"
    "The home folder is chosen as the desktop program chooses it: $FEEDWARDEN_HOME, else the executable's\n"
    "folder when it holds feedwarden.conf, else $XDG_DATA_HOME/feedwarden (~/.local/share/feedwarden).\n"
    "It refuses to run when another Feedwarden program (the desktop program or another feedwarden-scan)\n"
    "still uses the same home folder after five seconds (exit status 2).\n"
    "\n"
    "Output: log lines go to standard error. Every article admitted in the cycle is one line on standard\n"
    "output, UTF-8, with five tab-separated fields: relevance, reason, title, link, picture address.\n"
    "Tabs and line breaks inside a field become spaces.\n"
    "\n"
    "--export-learned FILE writes everything Feedwarden has learned (both relevance models and the common\n"
    "words they were learned with) to FILE and ends without scanning. --import-learned FILE replaces what "
    "is\n"
    "learned with such a file, after keeping the current learned data in data/backup of the home folder; a\n"
    "damaged or foreign file changes nothing.\n"
    "\n"
    "Exit status: 0 after a cycle (or an export or import), 1 when the home folder cannot be loaded, the\n"
    "cycle's learned data, reading list or configuration cannot be saved, or the export or import fails, 2\n"
    "when another program holds the home folder.\n";

std::string Field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// Loads the home folder as a scan would: configuration, learned data, kept articles and the reading list.
void LoadHome(fw::TAppState& state) {
  const std::string exeDir = fw::ExecutableFolder();
  const std::string home = fw::ChooseHomeFolder(exeDir, std::getenv);
  state.folders = fw::PrepareHomeFolder(home, fw::FindInstalledDataDir(exeDir, std::getenv));
  state.startTime = fw::MsTimeNow();
  state.config.lastEdit = state.startTime.load();
  fw::TIniProfile profile;
  profile.Load(state.folders.configFile);
  fw::TConfigView view;
  fw::LoadConfiguration(state, profile, view);
  fw::LoadDataFiles(state);
  fw::LoadKeptArticles(state);
  fw::LoadReadingList(state);
}

// --export-learned and --import-learned: the learned data in or out, without a scan.
int TransferLearned(const std::string& option, const std::string& path) {
  fwcli::TConsoleFrontend frontend;
  fw::TAppState state(frontend);
  try {
    // Read and check an import before anything else, so a bad file touches nothing.
    fw::TLearnedData data;
    const bool importing = option == "--import-learned";
    if (importing) data = fw::ReadLearnedDataFile(path);
    LoadHome(state);
    if (importing) {
      const std::string backup = fw::ReplaceLearnedData(state, std::move(data));
      frontend.FlushLog();
      std::cerr << "feedwarden-scan: imported the learned data of " << path
                << "; what was learned before is kept in " << backup << "\n";
    } else {
      fw::ExportLearnedData(state.data, path);
      frontend.FlushLog();
      std::cerr << "feedwarden-scan: exported the learned data to " << path << "\n";
    }
  } catch (const std::exception& e) {
    frontend.FlushLog();
    std::cerr << "feedwarden-scan: " << option.substr(2) << " " << path << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string transferOption;
  std::string transferPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--export-learned" || arg == "--import-learned") && transferOption.empty()) {
      if (i + 1 >= argc) {
        std::cerr << "feedwarden-scan: " << arg << " needs a file name (see --help)\n";
        return 1;
      }
      transferOption = arg;
      transferPath = argv[++i];
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (arg == "--version" || arg == "-v") {
      std::cout << "feedwarden-scan (Feedwarden) " << fw::kAppVersionText << "\n";
      return 0;
    }
    std::cerr << "feedwarden-scan: unknown argument " << arg << " (see --help)\n";
    return 1;
  }
  // One program at a time on a home folder: another feedwarden-scan (a timer that fired twice) or a desktop
  // program would download into the same files. A desktop program on another home folder is no concern of
  // this run: its single-instance socket only takes a second desktop copy's hand-over.
  fw::THomeLock homeLock;
  const std::string home = fw::ChooseHomeFolder(fw::ExecutableFolder(), std::getenv);
  if (!homeLock.Acquire(home, kHomeLockWaitMs)) {
    std::cerr << "feedwarden-scan: " << fw::HomeFolderBusyMessage(home) << "\n";
    return 2;
  }
  if (!transferOption.empty()) return TransferLearned(transferOption, transferPath);
  fwcli::TConsoleFrontend frontend;
  fw::TAppState state(frontend);
  try {
    LoadHome(state);
  } catch (const std::exception& e) {
    frontend.FlushLog();
    std::cerr << "feedwarden-scan: " << e.what() << "\n";
    return 1;
  }
  std::set<std::string> before;
  for (const fw::TItem& a : state.articleList.articles) before.insert(a.id);
  const std::vector<std::string> tempBefore = fw::ListPlainFiles(state.folders.tempDir);

  fw::TMainThread cycle(state);
  fw::TPictureCycle pictures;
  try {
    cycle.ScanAllFeeds(pictures);
  } catch (const std::exception& e) {
    state.Log(*e.what() != '\0' ? e.what() : fw::ErrorKindName(e));
  }
  // A cycle whose results could not be stored has to say so to whoever runs it (a timer, a script):
  // the next run would scan again from the old state as if nothing had happened.
  bool saved = true;
  try {
    cycle.RunFollowUp(true, pictures);
    fw::TConfigView view;
    fw::SaveUpdatedConfiguration(state, view);
  } catch (const std::exception& e) {
    state.Log(*e.what() != '\0' ? e.what() : fw::ErrorKindName(e));
    saved = false;
  }
  // The end of a run cleans temp/ as the desktop program's close does: what stays are the pictures of the
  // articles the reading list holds, which the next start shows again, and those of the articles printed.
  // With saveXml, as there, what temp/ held before stays too.
  std::set<int32_t> spared = fw::ReadingListPictures(state);
  for (const fw::TItem& a : state.articleList.articles) {
    if (!before.count(a.id) && a.imageNumber > 0) spared.insert(a.imageNumber);
  }
  if (state.config.settings.saveXml) {
    fw::DeleteNewPictures(state.folders.tempDir, tempBefore, spared);
  } else {
    fw::DeleteTempFilesExcept(state.folders.tempDir, spared);
  }
  for (const fw::TItem& a : state.articleList.articles) {
    if (before.count(a.id)) continue;
    std::cout << a.relevance << '\t' << Field(a.reason) << '\t' << Field(fw::HtmlToText(a.title, true))
              << '\t' << Field(a.link) << '\t' << Field(a.imageUrl) << '\n';
  }
  return saved ? 0 : 1;
}
