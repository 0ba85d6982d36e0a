// One file that carries everything learned (both models and the common words they were learned with) to
// another home folder or computer: writing it, reading it back, and replacing the learned data with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibrated_model.h"
#include "core/records.h"
#include "core/short_int_map.h"

namespace fw {

class TAppState;
struct TDataStore;

// The first line of every learned-data file; the last line is kLearnedDataEnd, so a cut file is told apart.
inline constexpr const char* kLearnedDataHeader = "Feedwarden learned data 1";
inline constexpr const char* kLearnedDataEnd = "[end]";
// The largest learned-data file read: far above any reader's learning (200,000 word links take about 3 MB),
// and small enough that reading it whole cannot run the computer out of memory.
inline constexpr int64_t kMaxLearnedDataBytes = int64_t{1} << 30;

struct TLearnedData {
  TShortIntMap wordWeights;
  TWordLinks wordLinks;
  TCalibratedModel calibrated;
  // The file came from an earlier version whose calibrated words no article gives any more: calibrated is
  // empty, and the model learns again from the ratings of the articles still listed.
  bool calibratedOutdated = false;
  std::vector<std::string> commonWords;
};

// The learned data of the state as one text. The caller holds data.lock or is the thread that learns.
std::string LearnedDataToText(const TDataStore& data);
// Reads a learned-data text whole; EConvertError with a message a reader understands when it is damaged,
// cut short or not a learned-data file. Links that name no word are refused too.
TLearnedData ParseLearnedData(std::string_view text);

// Writes the state's learned data to path (crash-safe). Holds data.lock. EError on failure.
void ExportLearnedData(TDataStore& data, const std::string& path);
// Reads and checks a file without touching the state: a regular file of at most kMaxLearnedDataBytes. EError
// on failure.
TLearnedData ReadLearnedDataFile(const std::string& path);
// Replaces what is learned: the current data is first exported into the backup folder (its path is
// returned), then both models and the common words are replaced and every learned-data file is saved.
// All or nothing: EError when the backup or any file cannot be written, and then the models in memory and
// the files are as they were. The articles in the list count as learned before the import: neither model
// learns them again, and a re-rating of one only teaches the new rating. The caller is the thread that
// learns, or no scan thread runs. Holds data.lock, then articleList.lock.
std::string ReplaceLearnedData(TAppState& state, TLearnedData data);

}  // namespace fw
