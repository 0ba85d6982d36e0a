// The learned-data files in the data folder: loading them at start-up, the data save with its backups.
#pragma once

#include <string>
#include <string_view>

#include "core/app_state.h"
#include "core/records.h"

namespace fw {

inline constexpr const char* kShownUrlsFile = "shownfeedurls.dat";
inline constexpr const char* kWordWeightsFile = "wordweightings.dat";
inline constexpr const char* kWordLinksFile = "wordlinks.dat";
inline constexpr const char* kLegacyMatrixFile = "reltable.dat";
inline constexpr const char* kCommonWordsFile = "commonwords.dat";
inline constexpr const char* kCalibratedFile = "calibrated.dat";

// Every start-up load below, in order, once the configuration is loaded (the word weights are bounded by
// its maxWordWeight). Raises EError when the common words cannot be had (start-up cannot go on without
// them).
void LoadDataFiles(TAppState& state);

// Start-up loads. A data file with a malformed line is set aside as "<name>.damaged", and its backup is
// restored and loaded in its place when the backup loads cleanly; without a usable backup that data starts
// empty. The log says what happened either way.
// A link's time later than now is taken as now (PastMsTime), and the file is then saved again.
void LoadShownUrls(TAppState& state);
// Raises EError when commonwords.dat is missing and cannot be restored from the installed copy.
void LoadCommonWords(TAppState& state);
// Loads the word weights and bounds each by maxWordWeight.
void LoadWordWeights(TAppState& state);
// Only when there are words: the legacy matrix when reltable.dat exists, else wordlinks.dat.
void LoadWordLinks(TAppState& state);

// The calibrated model, with the same damage and backup rules; recalibrated once loaded.
void LoadCalibratedModel(TAppState& state);

// wordlinks.dat lines: "wordA,wordB=strength".
std::string WordLinksToText(const TWordLinks& links);
// Parses the text of wordlinks.dat; EConvertError on a malformed line.
TWordLinks ParseWordLinks(std::string_view text);
// Reads the legacy matrix stream (integers as a type byte 2, 3 or 4 and 1, 2 or 4 little-endian bytes; the
// row count; each row as its length and its signed cells). A bad type byte or a short file raises
// EInOutError; the rows read before it stay in matrix.
void ReadLegacyMatrix(std::string_view bytes, T2DRelTypeArray& matrix, TAppState* progressState = nullptr);
// The links of a matrix in row, then column order; cells past a short row count as 0.
TWordLinks MatrixToLinks(const T2DRelTypeArray& matrix);

// The data save: each changed file is backed up and rewritten, then reltable.dat is removed. Holds data.lock.
// A flag is cleared only once its file is written, so a failed save is tried again by the next one.
void SaveData(TAppState& state);
// The learned part of the data save (word weights and links, the calibrated model), each file only when
// it changed, backed up first; no progress shown. Holds data.lock.
void SaveLearnedData(TAppState& state);

// "Reset list of shown articles": forgets every link shown so far (saved with the next data save) and asks
// for a new scan, so that the feeds' current articles are shown again. Holds data.lock.
void ClearShownArticles(TAppState& state);

}  // namespace fw
