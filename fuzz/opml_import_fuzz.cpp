// Fuzz target: an OPML subscription list; only http and https addresses (feeds and sites)
// come out of it.
#include <cstdint>
#include <string_view>

#include "acquisition/opml_import.h"
#include "core/errors.h"
#include "core/text.h"
#include "fuzz_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fwfuzz::FuzzHome().tempDir + "/import.opml";
  fwfuzz::WriteBytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    const auto web = [](const std::string& url) {
      const std::string scheme = fw::UpperCase(url.substr(0, 8));
      return scheme.rfind("HTTP://", 0) == 0 || scheme == "HTTPS://";
    };
    for (const fw::TOpmlFeed& feed : fw::ReadOpmlFeeds(path)) {
      if (!web(feed.url) || (!feed.siteUrl.empty() && !web(feed.siteUrl))) __builtin_trap();
    }
  } catch (const fw::EError&) {
  }
  return 0;
}
