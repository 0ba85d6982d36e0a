// Fuzz target: a whole feed document scanned as the scan thread does with downloading off (temp.xml is
// extracted and every article goes through admission).
#include <cstdint>
#include <string_view>

#include "acquisition/feed_scan.h"
#include "core/errors.h"
#include "fuzz_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fwfuzz::TQuietFrontend frontend;
  const fw::TFolders& folders = fwfuzz::FuzzHome();
  fwfuzz::WriteBytes(folders.tempDir + "/temp.xml",
                     std::string_view(reinterpret_cast<const char*>(data), size));

  fw::TAppState state(frontend);
  state.folders = folders;
  state.config.settings.downloadFeeds = false;
  state.config.settings.downloadImages = false;
  state.config.settings.maxWordWeight = 100;
  fw::TScanContext context;
  context.feed.url = "http://feed.test/dir/rss.xml";
  // Odd lengths take the show-all path, even ones the keyword and learned-relevance paths.
  context.feed.showAllArticles = size % 2 == 1;
  context.keywordSets.push_back(fw::TKeywordSet{"Set", {"NEWS", "MARS"}});
  context.settings = state.config.settings;
  fw::Items newArticles;
  try {
    fw::ScanFeed(state, context, newArticles);
  } catch (const fw::EError&) {
    // A document that cannot be read is the scan's documented failure; the scan thread logs it.
  }
  return 0;
}
