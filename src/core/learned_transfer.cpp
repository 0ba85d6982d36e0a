#include "core/learned_transfer.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "core/app_state.h"
#include "core/data_files.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/text.h"

namespace fw {
namespace {

constexpr const char* kWeightsSection = "[wordweightings]";
constexpr const char* kLinksSection = "[wordlinks]";
constexpr const char* kCalibratedSection = "[calibrated]";
constexpr const char* kCommonWordsSection = "[commonwords]";

bool IsUpperWord(std::string_view word) {
  if (word.empty()) return false;
  for (const char c : word) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// Only common words of letters can ever match a word, and only they cannot be taken for a section line.
bool IsCommonWord(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

std::string CommonWordLines(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (IsCommonWord(word)) text += word + "\r\n";
  }
  return text;
}

// Weights and link strengths are signed 8-bit values. The data files keep the low 8 bits of a larger
// number, but a file from elsewhere that holds one was not written by this program: refused, not wrapped.
void CheckStoredValue(std::string_view line, size_t lineNumber) {
  const std::string_view value = line.substr(line.find('=') + 1);
  int32_t number = 0;
  if (TryStrToInt(value, number) && (number < -128 || number > 127)) {
    throw EConvertError("line " + std::to_string(lineNumber) + ": " + std::string(value.substr(0, 20)) +
                        " lies outside -128..127");
  }
}

std::string BackupName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "learned-before-import-%Y%m%d-%H%M%S.fwlearn", &local);
  return name;
}

}  // namespace

std::string LearnedDataToText(const TDataStore& data) {
  std::string text = kLearnedDataHeader;
  text += "\r\n";
  text += kWeightsSection;
  text += "\r\n";
  text += data.wordWeights.ToText();
  text += kLinksSection;
  text += "\r\n";
  text += WordLinksToText(data.wordLinks);
  text += kCalibratedSection;
  text += "\r\n";
  text += data.calibratedModel.ToText();
  text += kCommonWordsSection;
  text += "\r\n";
  text += CommonWordLines(data.commonWords.Words());
  text += kLearnedDataEnd;
  text += "\r\n";
  return text;
}

TLearnedData ParseLearnedData(std::string_view text) {
  // Split into the sections, which must all be there, in order, each once.
  const char* const order[] = {kWeightsSection, kLinksSection, kCalibratedSection, kCommonWordsSection,
                               kLearnedDataEnd};
  std::string_view sections[4];
  size_t firstLines[4] = {0, 0, 0, 0};  // the file's line number of each section's first line
  size_t next = 0;                      // the section header expected next
  size_t lineNumber = 0;
  size_t sectionStart = 0;
  size_t pos = 0;
  bool ended = false;
  while (pos < text.size() && !ended) {
    const size_t eol = text.find('\n', pos);
    const size_t end = eol == std::string_view::npos ? text.size() : eol;
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != kLearnedDataHeader) {
        throw EConvertError("This is not a Feedwarden learned-data file (its first line is not \"" +
                            std::string(kLearnedDataHeader) + "\").");
      }
    } else if (!line.empty() && line.front() == '[' && line.back() == ']') {
      if (next >= 5 || line != order[next]) {
        throw EConvertError("The learned-data file is damaged: unexpected " +
                            std::string(line.substr(0, 40)) + " on line " + std::to_string(lineNumber) + ".");
      }
      if (next > 0) sections[next - 1] = text.substr(sectionStart, pos - sectionStart);
      if (next < 4) firstLines[next] = lineNumber + 1;
      sectionStart = eol == std::string_view::npos ? text.size() : eol + 1;
      ended = next == 4;
      ++next;
    }
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
  }
  if (lineNumber == 0) throw EConvertError("The learned-data file is empty.");
  if (!ended) throw EConvertError("The learned-data file is incomplete: it was cut short.");
  for (size_t rest = pos; rest < text.size(); ++rest) {
    if (text[rest] != '\r' && text[rest] != '\n') {
      throw EConvertError("The learned-data file is damaged: text follows its end.");
    }
  }

  TLearnedData data;
  const auto where = [](const char* section, const std::exception& e) {
    return "The learned-data file is damaged in its " + std::string(section) + " section: " + e.what();
  };
  try {
    size_t lineNumber = firstLines[0];
    ForEachLine(sections[0], [&lineNumber](std::string_view line) {
      const size_t eq = line.find('=');
      if (!line.empty() && (eq == std::string_view::npos || !IsUpperWord(line.substr(0, eq)))) {
        throw EConvertError("'" + std::string(line.substr(0, 40)) + "' is not a word weight");
      }
      if (!line.empty()) CheckStoredValue(line, lineNumber);
      ++lineNumber;
    });
    data.wordWeights.LoadFromText(sections[0]);
  } catch (const EError& e) {
    throw EConvertError(where(kWeightsSection, e));
  }
  try {
    data.wordLinks = ParseWordLinks(sections[1]);
    size_t lineNumber = firstLines[1];
    ForEachLine(sections[1], [&lineNumber](std::string_view line) {
      if (!line.empty()) CheckStoredValue(line, lineNumber);
      ++lineNumber;
    });
  } catch (const EError& e) {
    throw EConvertError(where(kLinksSection, e));
  }
  const int32_t words = data.wordWeights.Count();
  for (const TWordLink& link : data.wordLinks) {
    if (link.wordA < 0 || link.wordB < 0 || link.wordA >= words || link.wordB >= words ||
        link.wordA == link.wordB) {
      throw EConvertError("The learned-data file is damaged: a word link names no stored word.");
    }
  }
  try {
    data.calibrated = TCalibratedModel::FromText(sections[2], &data.calibratedOutdated);
  } catch (const EError& e) {
    throw EConvertError(where(kCalibratedSection, e));
  }
  lineNumber = firstLines[3];
  ForEachLine(sections[3], [&](std::string_view line) {
    // A line that is no word would never match one, and the list written from such lines would be empty.
    if (!line.empty() && !IsCommonWord(line)) {
      throw EConvertError(
          where(kCommonWordsSection,
                EConvertError("line " + std::to_string(lineNumber) + ": '" + std::string(line.substr(0, 40)) +
                              "' is not a word (a common word is letters A to Z only)")));
    }
    if (!line.empty()) data.commonWords.emplace_back(line);
    ++lineNumber;
  });
  return data;
}

void ExportLearnedData(TDataStore& data, const std::string& path) {
  std::string text;
  {
    TLock lock(data.lock);
    text = LearnedDataToText(data);
  }
  WriteFileAtomically(path, text, 0600);
}

TLearnedData ReadLearnedDataFile(const std::string& path) {
  std::string text;
  if (!ReadRegularFile(path, kMaxLearnedDataBytes, text)) {
    throw EInOutError("The file " + path + " does not exist.");
  }
  return ParseLearnedData(text);
}

std::string ReplaceLearnedData(TAppState& state, TLearnedData data) {
  TLock lock(state.data.lock);
  CreateDirectories(state.folders.backupDir);
  // Two imports within a second must not overwrite the first one's backup.
  const std::string name = BackupName();
  std::string backup = JoinPath(state.folders.backupDir, name);
  for (int n = 2; FileExists(backup); ++n) {
    backup = JoinPath(state.folders.backupDir,
                      name.substr(0, name.size() - 8) + "-" + std::to_string(n) + ".fwlearn");
  }
  WriteFileAtomically(backup, LearnedDataToText(state.data), 0600);

  // The files are replaced before the memory, all together, so a failure leaves both as they were. The
  // one-generation backups then hold what the files held before, as after any save; the weights and the
  // links are backed up as a pair, and only when the pair is there.
  const TFolders& folders = state.folders;
  const bool keep = state.config.settings.backupDataFiles;
  const std::string weightsPath = JoinPath(folders.dataDir, kWordWeightsFile);
  const bool keepPair = keep && FileExists(weightsPath);
  const auto previous = [&folders](bool kept, const char* file) {
    return kept ? JoinPath(folders.backupDir, file) : std::string();
  };
  std::vector<TFileReplacement> files = {
      {weightsPath, data.wordWeights.ToText(), previous(keepPair, kWordWeightsFile)},
      {JoinPath(folders.dataDir, kWordLinksFile), WordLinksToText(data.wordLinks),
       previous(keepPair, kWordLinksFile)},
      {JoinPath(folders.dataDir, kCalibratedFile), data.calibrated.ToText(), previous(keep, kCalibratedFile)},
  };
  if (!data.commonWords.empty()) {
    files.push_back({JoinPath(folders.dataDir, kCommonWordsFile), CommonWordLines(data.commonWords), ""});
  }
  try {
    ReplaceFilesTogether(files);
  } catch (const EError&) {
    DeleteFile(backup);
    throw;
  }

  state.data.wordWeights = std::move(data.wordWeights);
  state.data.wordLinks = std::move(data.wordLinks);
  state.data.wordLinkIndex.Rebuild(state.data.wordLinks);
  state.data.calibratedModel = std::move(data.calibrated);
  if (!data.commonWords.empty()) state.data.commonWords.Assign(std::move(data.commonWords));
  state.data.wordWeightsChanged = false;
  // What the reader rated here before was learned into the data just replaced; the imported data holds
  // what it holds. A calibrated model of an earlier version's words is learned again from the ratings the
  // list still holds, and saved once it is.
  state.data.calibratedChanged = data.calibratedOutdated;
  state.data.calibratedCatchUp = data.calibratedOutdated;
  return backup;
}

}  // namespace fw
