// Fuzz target: the legacy relevance matrix stream (reltable.dat) and its conversion into word links.
#include <cstdint>
#include <string_view>

#include "core/data_files.h"
#include "core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::T2DRelTypeArray matrix;
  try {
    fw::ReadLegacyMatrix(std::string_view(reinterpret_cast<const char*>(data), size), matrix);
  } catch (const fw::EInOutError&) {
  }
  fw::MatrixToLinks(matrix);
  return 0;
}
