// Fuzz target: the two map files (word weights and shown links) read from the same bytes.
#include <cstdint>
#include <string_view>

#include "core/comp_map.h"
#include "core/errors.h"
#include "core/short_int_map.h"
#include "fuzz_home.h"

namespace {

template <class Map>
void Load(const std::string& path) {
  Map map;
  try {
    map.LoadFromFile(path);
  } catch (const fw::EConvertError&) {
  }
  // Whatever was read is found again by its key, and what is written reads back the same.
  for (int32_t pos = 0; pos < map.Count(); ++pos) {
    if (map.IndexOf(map.KeyAt(pos)) > pos) __builtin_trap();
  }
  const std::string text = map.ToText();
  fwfuzz::WriteBytes(path + ".again", text);
  Map again;
  again.LoadFromFile(path + ".again");
  if (again.ToText() != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fwfuzz::FuzzHome().dataDir + "/map.dat";
  fwfuzz::WriteBytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
  Load<fw::TShortIntMap>(path);
  Load<fw::TCompMap>(path);
  return 0;
}
