#include "core/data_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "core/errors.h"
#include "core/file_util.h"
#include "core/text.h"

namespace fw {
namespace {

std::string DataPath(const TFolders& folders, const char* name) {
  return JoinPath(folders.dataDir, name);
}
std::string BackupPath(const TFolders& folders, const char* name) {
  return JoinPath(folders.backupDir, name);
}

// Replaces to with a copy of from (crash-safe).
void CopyFileAtomically(const std::string& from, const std::string& to) {
  std::string content;
  if (!ReadFileToString(from, content)) throw EInOutError("Cannot open file \"" + from + "\"");
  WriteFileAtomically(to, content);
}

// Where LoadWithRecovery found the data.
enum class TLoaded {
  FromFile,
  FromBackup,         // the backup, now restored in the damaged file's place
  FromBackupUnsaved,  // the backup, which could not be written back (the disk may be full): save it later
  Empty,              // neither file could be used
};

// Loads one data file with load(path). When the file is damaged, it is set aside, and the backup is loaded
// and restored in its place. A backup that loads but cannot be written back stays loaded: the data is
// good, the backup on disk is left alone, and the caller marks the data for the next save.
TLoaded LoadWithRecovery(TAppState& state, const char* name,
                         const std::function<void(const std::string&)>& load,
                         const std::function<void()>& clear) {
  const std::string path = DataPath(state.folders, name);
  try {
    load(path);
    return TLoaded::FromFile;
  } catch (const EError& e) {
    clear();
    const std::string aside = SetFileAside(path);
    state.Log("Could not load " + path + " (" + e.what() + "); the file was set aside as " +
              (aside.empty() ? std::string("(could not be moved)") : aside));
  }
  const std::string backup = BackupPath(state.folders, name);
  if (!FileExists(backup)) {
    state.Log("No backup of " + std::string(name) + " exists; starting with that data empty");
    return TLoaded::Empty;
  }
  try {
    load(backup);
  } catch (const EError& e) {
    clear();
    state.Log("The backup of " + std::string(name) + " could not be used either (" + e.what() +
              "); starting with that data empty");
    return TLoaded::Empty;
  }
  try {
    CopyFileAtomically(backup, path);
  } catch (const EError& e) {
    state.Log("Loaded " + std::string(name) + " from its backup, but could not write it back (" + e.what() +
              "); the disk may be full. The data is kept and the backup left as it is; it will be saved " +
              "again later");
    return TLoaded::FromBackupUnsaved;
  }
  state.Log("Restored " + std::string(name) + " from its backup");
  return TLoaded::FromBackup;
}

// Moves the current version of a data file into the backup folder before it is rewritten. The current file
// stays in place (a hard link takes its place in the backup folder), so a crash between the two steps
// never leaves the data folder without it.
void BackUp(const TSettings& settings, const TFolders& folders, const char* name) {
  if (!settings.backupDataFiles) return;
  const std::string from = DataPath(folders, name);
  const std::string to = BackupPath(folders, name);
  // No current version: the backup, if any, is the last good copy and stays as it is.
  if (!FileExists(from)) return;
  CreateDirectories(folders.backupDir);
  const std::string tmp = to + ".new";
  DeleteFile(tmp);
  if (::link(from.c_str(), tmp.c_str()) == 0) {
    if (::rename(tmp.c_str(), to.c_str()) != 0) DeleteFile(tmp);
    return;
  }
  // A file system without hard links: copy instead.
  try {
    CopyFileAtomically(from, to);
  } catch (const EError&) {
    // A backup that cannot be made does not stop the save.
  }
}

void SaveWordLinks(TAppState& state, bool quiet) {
  if (!quiet) {
    // The text is built in one pass; the splash moves about ten times as it would link by link.
    const int64_t count = static_cast<int64_t>(state.data.wordLinks.size());
    for (int64_t i = 0; i < count; ++i)
      SteppedProgress(*state.frontend, "Saving wordlinks.dat", i, 10, count);
  }
  WriteFileAtomically(DataPath(state.folders, kWordLinksFile), WordLinksToText(state.data.wordLinks));
  if (!quiet) state.frontend->HideProgress();
}

// Drops links that name no stored word (a link file from another generation, or edited by hand), which
// would otherwise make scoring read past the word list.
void DropDanglingLinks(TDataStore& data, const TLog& log) {
  const int32_t words = data.wordWeights.Count();
  const size_t before = data.wordLinks.size();
  std::erase_if(data.wordLinks, [words](const TWordLink& l) {
    return l.wordA < 0 || l.wordB < 0 || l.wordA >= words || l.wordB >= words || l.wordA == l.wordB ||
           l.strength == 0;
  });
  if (data.wordLinks.size() != before) {
    log(std::to_string(before - data.wordLinks.size()) + " word links named no stored word and were dropped");
  }
}

void SaveLearned(TAppState& state, bool quiet) {
  if (state.data.wordWeightsChanged) {
    // The weights and the links are backed up as a pair, and only when the pair is there: after a restore
    // that could not be written back, the backups are the last good pair.
    if (FileExists(DataPath(state.folders, kWordWeightsFile))) {
      BackUp(state.config.settings, state.folders, kWordWeightsFile);
      BackUp(state.config.settings, state.folders, kWordLinksFile);
    }
    state.data.wordWeights.SaveToFile(DataPath(state.folders, kWordWeightsFile));
    SaveWordLinks(state, quiet);
    state.data.wordWeightsChanged = false;
  }
  if (state.data.calibratedChanged) {
    BackUp(state.config.settings, state.folders, kCalibratedFile);
    WriteFileAtomically(DataPath(state.folders, kCalibratedFile), state.data.calibratedModel.ToText());
    state.data.calibratedChanged = false;
  }
}

// The word weights came from their backup: the links of the same generation are the backup's. They are
// written back in place of the current links; when that fails they are saved with the next data save.
void LoadLinksOfRestoredWeights(TAppState& state, const std::function<void(const std::string&)>& load) {
  const std::string backup = BackupPath(state.folders, kWordLinksFile);
  try {
    load(backup);
  } catch (const EError& e) {
    state.data.wordLinks.clear();
    state.Log("The backup of " + std::string(kWordLinksFile) + " could not be used (" + e.what() +
              "); starting without word links");
    state.data.wordWeightsChanged = true;
    return;
  }
  try {
    if (FileExists(backup)) {
      CopyFileAtomically(backup, DataPath(state.folders, kWordLinksFile));
      return;
    }
  } catch (const EError& e) {
    state.Log("Could not write back " + std::string(kWordLinksFile) + " from its backup (" + e.what() +
              "); the disk may be full. The links are kept and will be saved again later");
  }
  state.data.wordWeightsChanged = true;
}

int32_t ParseLinkNumber(std::string_view text) {
  int32_t value;
  if (!TryStrToInt(text, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

}  // namespace

void LoadDataFiles(TAppState& state) {
  LoadShownUrls(state);
  LoadCommonWords(state);
  state.frontend->ShowProgress("Loading word weightings...", 0);
  LoadWordWeights(state);
  LoadWordLinks(state);
  LoadCalibratedModel(state);
  state.frontend->HideProgress();
}

void LoadShownUrls(TAppState& state) {
  TLock lock(state.data.lock);
  const TLoaded loaded = LoadWithRecovery(
      state, kShownUrlsFile,
      [&](const std::string& path) FW_REQUIRES(state.data.lock) { state.data.shownUrls.LoadFromFile(path); },
      [&]() FW_REQUIRES(state.data.lock) { state.data.shownUrls.Clear(); });
  if (loaded == TLoaded::FromBackupUnsaved) state.data.shownUrlsChanged = true;
  // A link's time decides when it expires: one ahead of now would keep its article out that much longer.
  TCompMap& shown = state.data.shownUrls;
  const TMsTime now = MsTimeNow();
  for (int32_t i = 0; i < shown.Count(); ++i) {
    const TMsTime past = PastMsTime(shown.ValueAt(i), now);
    if (past == shown.ValueAt(i)) continue;
    shown.SetValueAt(i, past);
    state.data.shownUrlsChanged = true;
  }
}

void LoadCommonWords(TAppState& state) {
  const std::string path = DataPath(state.folders, kCommonWordsFile);
  std::string content;
  bool found = ReadFileToString(path, content);
  if (!found && !state.folders.installedDataDir.empty()) {
    // The list is read-only data that comes with the program: put the installed copy back.
    std::string installed;
    if (ReadFileToString(JoinPath(state.folders.installedDataDir, kCommonWordsFile), installed)) {
      CreateDirectories(state.folders.dataDir);
      WriteFileAtomically(path, installed);
      state.Log(path + " was missing and has been restored from " + state.folders.installedDataDir);
      content = std::move(installed);
      found = true;
    }
  }
  if (!found) {
    throw EError("The common word list " + path +
                 " is missing and no installed copy was found to restore it. " +
                 "Feedwarden cannot start without it; copy commonwords.dat into the data folder of " +
                 state.folders.home + ".");
  }
  std::vector<std::string> words;
  for (std::string& line : SplitString(content, "\n")) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) words.push_back(std::move(line));
  }
  state.data.commonWords.Assign(std::move(words));
}

void LoadWordWeights(TAppState& state) {
  TLock lock(state.data.lock);
  const TLoaded loaded = LoadWithRecovery(
      state, kWordWeightsFile, [&](const std::string& path) { state.data.wordWeights.LoadFromFile(path); },
      [&] { state.data.wordWeights.Clear(); });
  if (loaded == TLoaded::FromBackupUnsaved) state.data.wordWeightsChanged = true;
  // The links name words by position: links from another generation than the weights would be garbage.
  state.data.wordLinksFromBackup = loaded == TLoaded::FromBackup || loaded == TLoaded::FromBackupUnsaved;
  const int32_t bound = state.config.settings.maxWordWeight;
  TShortIntMap& weights = state.data.wordWeights;
  for (int32_t i = 0; i < weights.Count(); ++i) {
    const int32_t w = weights.ValueAt(i);
    if (w > bound) weights.SetValueAt(i, static_cast<int8_t>(bound));
    if (w < -bound) weights.SetValueAt(i, static_cast<int8_t>(-bound));
  }
}

void LoadWordLinks(TAppState& state) {
  TLock lock(state.data.lock);
  state.data.wordLinks.clear();
  if (state.data.wordWeights.Count() == 0) return;
  const std::string legacy = DataPath(state.folders, kLegacyMatrixFile);
  std::string content;
  if (ReadFileToString(legacy, content)) {
    T2DRelTypeArray matrix;
    try {
      ReadLegacyMatrix(content, matrix, &state);
    } catch (const EError& e) {
      state.Log("EReadError: " + std::string(e.what()));
    }
    state.frontend->ShowProgress("Loading " + std::string(kLegacyMatrixFile), 100);
    state.frontend->HideProgress();
    state.data.wordLinks = MatrixToLinks(matrix);
    // The next data save writes wordlinks.dat, and only then is reltable.dat removed.
    state.data.wordWeightsChanged = true;
  } else {
    const auto load = [&](const std::string& path) {
      std::string text;
      if (!ReadFileToString(path, text)) return;
      const int64_t lines = std::count(text.begin(), text.end(), '\n');
      state.data.wordLinks = ParseWordLinks(text);
      // Parsing is one pass; the splash moves about ten times as it would line by line.
      for (int64_t i = 0; i < lines; ++i)
        SteppedProgress(*state.frontend, "Loading wordlinks.dat", i, 10, lines);
      state.frontend->HideProgress();
    };
    if (state.data.wordLinksFromBackup) {
      LoadLinksOfRestoredWeights(state, load);
    } else if (LoadWithRecovery(state, kWordLinksFile, load, [&] { state.data.wordLinks.clear(); }) ==
               TLoaded::FromBackupUnsaved) {
      state.data.wordWeightsChanged = true;
    }
  }
  DropDanglingLinks(state.data, state.Logger());
  state.data.wordLinkIndex.Rebuild(state.data.wordLinks);
}

void LoadCalibratedModel(TAppState& state) {
  TLock lock(state.data.lock);
  bool found = false;
  bool outdated = false;
  const TLoaded loaded = LoadWithRecovery(
      state, kCalibratedFile,
      [&](const std::string& path) {
        std::string text;
        state.data.calibratedModel.Clear();
        found = ReadFileToString(path, text);
        if (found) state.data.calibratedModel = TCalibratedModel::FromText(text, &outdated);
      },
      [&] { state.data.calibratedModel.Clear(); });
  // An earlier version's model holds words no article gives any more: it starts empty, learns again from
  // the rated articles of the list, and the next save writes it in the current form.
  if (loaded == TLoaded::FromBackupUnsaved || outdated) state.data.calibratedChanged = true;
  state.data.calibratedCatchUp = loaded == TLoaded::Empty || !found || outdated;
}

void SaveLearnedData(TAppState& state) {
  TLock lock(state.data.lock);
  SaveLearned(state, true);
}

std::string WordLinksToText(const TWordLinks& links) {
  std::string text;
  text.reserve(links.size() * 16);
  char line[48];
  for (const TWordLink& link : links) {
    if (link.strength == 0) continue;
    const int n = std::snprintf(line, sizeof line, "%d,%d=%d\r\n", link.wordA, link.wordB, link.strength);
    text.append(line, static_cast<size_t>(n));
  }
  return text;
}

TWordLinks ParseWordLinks(std::string_view text) {
  TWordLinks links;
  links.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t comma = line.find(',');
    const size_t eq = line.find('=');
    if (comma == std::string_view::npos || eq == std::string_view::npos || eq < comma) {
      throw EConvertError("'" + std::string(line) + "' is not a valid word link");
    }
    TWordLink link;
    link.wordA = ParseLinkNumber(line.substr(0, comma));
    link.wordB = ParseLinkNumber(line.substr(comma + 1, eq - comma - 1));
    link.strength = static_cast<int8_t>(static_cast<uint8_t>(ParseLinkNumber(line.substr(eq + 1)) & 0xFF));
    links.push_back(link);
  }
  return links;
}

void ReadLegacyMatrix(std::string_view bytes, T2DRelTypeArray& matrix, TAppState* progressState) {
  size_t pos = 0;
  const auto need = [&](size_t n) {
    if (bytes.size() - pos < n) throw EInOutError("Stream read error");
  };
  const auto readInteger = [&]() -> int32_t {
    need(1);
    const auto type = static_cast<unsigned char>(bytes[pos++]);
    const size_t size = type == 2 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
    if (size == 0) throw EInOutError("Invalid property value type " + std::to_string(type));
    need(size);
    uint32_t raw = 0;
    for (size_t i = 0; i < size; ++i)
      raw |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
    pos += size;
    // Sign-extend from the stored width.
    const int shift = static_cast<int>(32 - 8 * size);
    return static_cast<int32_t>(raw << shift) >> shift;
  };
  matrix.clear();
  const int32_t rows = readInteger();
  if (rows < 0) throw EInOutError("Invalid row count");
  // All N rows exist from the start, so rows a broken file never reached count as empty (all cells 0).
  // The row count comes from the file: refuse one that the file cannot possibly hold.
  if (static_cast<size_t>(rows) > bytes.size()) throw EInOutError("Stream read error");
  matrix.assign(static_cast<size_t>(rows), {});
  for (int32_t i = 0; i < rows; ++i) {
    if (progressState) SteppedProgress(*progressState->frontend, "Loading reltable.dat", i, 10, rows);
    const int32_t length = readInteger();
    if (length < 0) throw EInOutError("Invalid row length");
    need(static_cast<size_t>(length));
    matrix[static_cast<size_t>(i)].assign(reinterpret_cast<const int8_t*>(bytes.data() + pos),
                                          reinterpret_cast<const int8_t*>(bytes.data() + pos + length));
    pos += static_cast<size_t>(length);
  }
}

TWordLinks MatrixToLinks(const T2DRelTypeArray& matrix) {
  TWordLinks links;
  const size_t n = matrix.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& row = matrix[i];
    for (size_t j = 0; j < n && j < row.size(); ++j) {
      if (j != i && row[j] != 0) {
        links.push_back(TWordLink{static_cast<int32_t>(i), static_cast<int32_t>(j), row[j]});
      }
    }
  }
  return links;
}

void SaveData(TAppState& state) {
  // The progress and the cursor are shown before data.lock is taken and taken down after it is released:
  // they belong to the main thread, and nothing waits for it under the lock.
  TFrontend& ui = *state.frontend;
  const bool quiet = state.data.quietSave;
  if (!quiet) {
    ui.ShowProgress("Saving data...", 0);
    ui.SetWaitCursor(true);
  }
  struct TRestore {
    TFrontend& ui;
    bool quiet;
    ~TRestore() {
      if (!quiet) {
        ui.HideProgress();
        ui.SetWaitCursor(false);
      }
    }
  } restore{ui, quiet};
  TLock lock(state.data.lock);
  state.Log("Saving data...");
  if (state.data.shownUrlsChanged) {
    BackUp(state.config.settings, state.folders, kShownUrlsFile);
    state.data.shownUrls.SaveToFile(DataPath(state.folders, kShownUrlsFile));
    state.data.shownUrlsChanged = false;
  }
  SaveLearned(state, quiet);
  const std::string legacy = DataPath(state.folders, kLegacyMatrixFile);
  if (FileExists(legacy)) DeleteFile(legacy);
  state.Log("Finished saving data...");
}

void ClearShownArticles(TAppState& state) {
  {
    TLock lock(state.data.lock);
    state.data.shownUrls.Clear();
    state.data.shownUrlsChanged = true;
  }
  state.rescanRequested = true;
}

}  // namespace fw
