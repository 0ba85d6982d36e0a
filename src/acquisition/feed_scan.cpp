#include "acquisition/feed_scan.h"

#include "acquisition/download.h"
#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_parser.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/text.h"

namespace fw {
namespace {

// Why a document gave no article, for the one log line that says so: its first element tells a feed
// without items from an HTML page or something else.
std::string WhyNoItems(TXmlParser& parser) {
  if (parser.Document().find_first_not_of(" \t\r\n") == std::string_view::npos) return "the document is empty";
  parser.Restart();
  while (parser.Next()) {
    const TPartKind kind = parser.PartKind();
    if (kind != TPartKind::StartTag && kind != TPartKind::EmptyTag) continue;
    const std::string root = LowerCase(parser.PartName());
    if (root == "html" || root == "!doctype" || root == "head" || root == "body") {
      return "it is an HTML page, not a feed";
    }
    if (root == "rss" || root == "feed" || root == "rdf:rdf" || root.ends_with(":rss") || root.ends_with(":feed")) {
      return "the feed holds no items";
    }
    return "it is not a feed (its first element is <" + parser.PartName() + ">)";
  }
  return parser.DecodingProblem().empty() ? "it holds no markup" : "it could not be read as text";
}

}  // namespace

void ScanFeed(TAppState& state, TScanContext& context, Items& newArticles) {
  TFeed& feed = context.feed;
  state.Log("Scanning feed " + feed.url);
  std::string charset;  // from the HTTP Content-Type; the document's own declaration goes first
  if (context.settings.downloadFeeds) {
    // The scan counts as an attempt whatever the download does.
    struct TMarkScanned {
      TFeed& feed;
      ~TMarkScanned() { feed.lastRefresh = MsTimeNow(); }
    } mark{feed};
    // The document counts as unchanged only when it was last modified before a download that succeeded: a
    // failed attempt brought no copy of it. A scan time reset to 0 asks for a fresh copy.
    const TMsTime since = feed.lastRefresh == 0 ? 0 : feed.lastDownload.value_or(feed.lastRefresh);
    const TMsTime started = MsTimeNow();
    TDownloadOptions options;
    options.charset = &charset;
    const std::string result = DownloadFile(state, context.settings, feed.url, "temp.xml", since, true, options);
    feed.lastDownload = result.empty() ? started : since;
    // A failed download leaves nothing to read: whatever temp.xml holds then is not this feed's document.
    if (!result.empty()) return;
  }
  feed.lastRefresh = MsTimeNow();
  TXmlParser parser;
  // Neither a feed of a hundred thousand items nor one huge tag or declaration list may hold the close.
  parser.SetStopFlag(&state.terminating);
  const auto stopped = [&] { return EError("Stopped reading " + feed.url + ": Feedwarden is closing"); };
  parser.OpenFile(JoinPath(state.folders.tempDir, "temp.xml"), charset);
  if (!parser.DecodingProblem().empty()) {
    state.Log("Reading " + feed.url + " as " + parser.DocumentEncoding() + ": " + parser.DecodingProblem());
  }
  size_t items = 0;
  ExtractArticles(parser, feed.url, state.idCounter, [&](TItem& item, bool atomEntry) {
    ++items;
    if (state.terminating) throw stopped();
    if (!atomEntry) state.Log("End of article", true);
    AdmitArticle(state, context, item, newArticles);
    if (!atomEntry) state.Log("Finished scanning article", true);
  });
  if (state.terminating) throw stopped();
  if (items == 0) state.Log("No articles in " + feed.url + ": " + WhyNoItems(parser));
  state.Log("Finished scanning feed " + feed.url);
}

}  // namespace fw
