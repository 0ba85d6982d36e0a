// Fuzz target: the text of wordlinks.dat; what parses is written and parsed back to the same links.
#include <cstdint>
#include <string_view>

#include "core/data_files.h"
#include "core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::TWordLinks links;
  try {
    links = fw::ParseWordLinks(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const fw::EConvertError&) {
    return 0;
  }
  const std::string text = fw::WordLinksToText(links);
  if (fw::WordLinksToText(fw::ParseWordLinks(text)) != text) __builtin_trap();
  return 0;
}
