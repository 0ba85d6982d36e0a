// Fuzz target: a learned-data file as an import reads it; what parses writes back to the same text, and its
// calibrated model reads back to the same learning.
#include <cstdint>
#include <string_view>

#include "core/app_state.h"
#include "core/errors.h"
#include "core/learned_transfer.h"
#include "core/null_frontend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fw::TLearnedData learned;
  try {
    learned = fw::ParseLearnedData(text);
  } catch (const fw::EConvertError&) {
    return 0;
  }
  fw::TNullFrontend frontend;
  fw::TAppState state(frontend);
  state.data.wordWeights = learned.wordWeights;
  state.data.wordLinks = learned.wordLinks;
  state.data.calibratedModel = learned.calibrated;
  state.data.commonWords.Assign(learned.commonWords);
  const std::string written = fw::LearnedDataToText(state.data);
  const fw::TLearnedData again = fw::ParseLearnedData(written);
  if (!again.calibrated.SameLearning(learned.calibrated)) __builtin_trap();
  state.data.calibratedModel = again.calibrated;
  state.data.wordWeights = again.wordWeights;
  state.data.wordLinks = again.wordLinks;
  state.data.commonWords.Assign(again.commonWords);
  if (fw::LearnedDataToText(state.data) != written) __builtin_trap();
  return 0;
}
