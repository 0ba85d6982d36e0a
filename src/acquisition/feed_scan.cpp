#include "acquisition/feed_scan.h"

#include "acquisition/download.h"
#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_parser.h"
#include "core/errors.h"
#include "core/file_util.h"

namespace fw {

void ScanFeed(TAppState& state, TScanContext& context, Items& newArticles) {
  TFeed& feed = context.feed;
  state.Log("Scanning feed " + feed.url);
  if (context.settings.downloadFeeds) {
    // The scan counts as an attempt whatever the download does.
    struct TMarkScanned {
      TFeed& feed;
      ~TMarkScanned() { feed.lastRefresh = MsTimeNow(); }
    } mark{feed};
    // A failed download leaves nothing to read: whatever temp.xml holds then is not this feed's document.
    if (!DownloadFile(state, context.settings, feed.url, "temp.xml", feed.lastRefresh, true).empty()) return;
  }
  feed.lastRefresh = MsTimeNow();
  TXmlParser parser;
  // Neither a feed of a hundred thousand items nor one huge tag or declaration list may hold the close.
  parser.SetStopFlag(&state.terminating);
  const auto stopped = [&] { return EError("Stopped reading " + feed.url + ": Feedwarden is closing"); };
  parser.OpenFile(JoinPath(state.folders.tempDir, "temp.xml"));
  ExtractArticles(parser, feed.url, state.idCounter, [&](TItem& item, bool atomEntry) {
    if (state.terminating) throw stopped();
    if (!atomEntry) state.Log("End of article", true);
    AdmitArticle(state, context, item, newArticles);
    if (!atomEntry) state.Log("Finished scanning article", true);
  });
  if (state.terminating) throw stopped();
  state.Log("Finished scanning feed " + feed.url);
}

}  // namespace fw
