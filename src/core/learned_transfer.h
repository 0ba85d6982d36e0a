// One file that carries everything learned (both models and the common words they were learned with) to
// another home folder or computer: writing it, reading it back, and replacing the learned data with it.
#pragma once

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

struct TLearnedData {
  TShortIntMap wordWeights;
  TWordLinks wordLinks;
  TCalibratedModel calibrated;
  std::vector<std::string> commonWords;
};

// The learned data of the state as one text. The caller holds data.lock or is the thread that learns.
std::string LearnedDataToText(const TDataStore& data);
// Reads a learned-data text whole; EConvertError with a message a reader understands when it is damaged,
// cut short or not a learned-data file. Links that name no word are refused too.
TLearnedData ParseLearnedData(std::string_view text);

// Writes the state's learned data to path (crash-safe). Holds data.lock. EError on failure.
void ExportLearnedData(TDataStore& data, const std::string& path);
// Reads and checks a file without touching the state. EError on failure.
TLearnedData ReadLearnedDataFile(const std::string& path);
// Replaces what is learned: the current data is first exported into the backup folder (its path is
// returned), then both models and the common words are replaced and every learned-data file is saved.
// The caller is the thread that learns, or no scan thread runs. Holds data.lock. EError when the backup
// cannot be written; nothing is replaced then.
std::string ReplaceLearnedData(TAppState& state, TLearnedData data);

}  // namespace fw
