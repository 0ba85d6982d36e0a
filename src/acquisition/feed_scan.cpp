#include "acquisition/feed_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "acquisition/download.h"
#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_parser.h"
#include "core/article_list.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/picture_files.h"
#include "core/text.h"

namespace fw {
namespace {

// When the copy the program has was fetched, for the not-modified check: the last download that succeeded (a
// failed attempt brought no copy), or the last scan where that is not known; 0, asking for a fresh copy, when
// the scan time was reset.
TMsTime CopyTime(const TFeed& feed) {
  return feed.lastRefresh == 0 ? 0 : feed.lastDownload.value_or(feed.lastRefresh);
}

}  // namespace

TFeedFetch FetchFeed(const TDownloadSite& site, const TSettings& settings, const TFeed& feed,
                     const std::string& fileName) {
  TFeedFetch fetch;
  fetch.url = feed.url;
  fetch.fileName = fileName;
  const TMsTime since = CopyTime(feed);
  fetch.validators = since == 0 ? THttpValidators() : feed.validators;
  TDownloadOptions options;
  options.charset = &fetch.charset;
  options.validators = &fetch.validators;
  options.received = &fetch.validators;
  options.retryAfterMs = &fetch.retryAfterMs;
  options.log = &fetch.log;
  options.keepCopy = true;
  fetch.started = MsTimeNow();
  fetch.outcome = DownloadFile(site, settings, feed.url, fileName, since, true, options);
  return fetch;
}

TMsTime NextAttempt(int32_t failedDownloads, int64_t retryAfterMs, TMsTime now) {
  if (retryAfterMs >= 0) return now + retryAfterMs;
  if (failedDownloads < 2) return 0;
  const int doublings = std::min(failedDownloads - 2, 16);
  return now + std::min<int64_t>(60000LL << doublings, kMaxBackOffMs);
}

void ScanFeed(TAppState& state, TScanContext& context, Items& newArticles, TFeedFetch* fetched) {
  TFeed& feed = context.feed;
  state.Log("Scanning feed " + feed.url);
  std::string charset;  // from the HTTP Content-Type; the document's own declaration goes first
  if (context.settings.downloadFeeds) {
    // The scan counts as an attempt whatever the download does.
    struct TMarkScanned {
      TFeed& feed;
      bool counts = true;
      ~TMarkScanned() {
        if (counts) feed.lastRefresh = MsTimeNow();
      }
    } mark{feed};
    TFeedFetch own;
    if (fetched == nullptr) {
      own = FetchFeed(DownloadSite(state), context.settings, feed, kFeedDocumentFileName);
      fetched = &own;
    }
    for (const TLogLine& line : fetched->log) state.LogAt(line.when, line.text, line.verboseOnly);
    const TDownloadOutcome& outcome = fetched->outcome;
    const bool answered = outcome.kind != TDownloadOutcome::TKind::Failed;
    // A download the close cut short says nothing of the feed: no failure is counted, no error kept, and
    // the feed is due again at the next start.
    if (!answered && state.terminating) {
      mark.counts = false;
      return;
    }
    feed.lastDownload = outcome.Ok() ? fetched->started : CopyTime(feed);
    if (answered) {
      feed.validators = fetched->validators;
      feed.failedDownloads = 0;
      feed.retryAfter = 0;
    } else {
      feed.failedDownloads = feed.failedDownloads < INT32_MAX ? feed.failedDownloads + 1 : INT32_MAX;
      const TMsTime now = MsTimeNow();
      feed.retryAfter = NextAttempt(feed.failedDownloads, fetched->retryAfterMs, now);
      if (fetched->retryAfterMs >= 0) {
        state.Log(feed.url + " asks to wait " + std::to_string(fetched->retryAfterMs / 1000) +
                  " s; next try after " + FormatLocalDateTime(MsTimeToDateTime(feed.retryAfter)));
      }
    }
    // A failed download leaves nothing to read: whatever the file holds then is not this feed's document.
    if (outcome.kind == TDownloadOutcome::TKind::NotDownloading) return;
    if (!outcome.Ok()) {
      // Its scan is over all the same: nothing was read from it.
      feed.lastError = outcome.error;
      state.Log("Finished scanning feed " + feed.url);
      return;
    }
    charset = fetched->charset;
    if (fetched->fileName != kFeedDocumentFileName) {
      const std::string from = JoinPath(state.folders.tempDir, fetched->fileName);
      const std::string to = JoinPath(state.folders.tempDir, kFeedDocumentFileName);
      if (std::rename(from.c_str(), to.c_str()) != 0) {
        throw EInOutError("Cannot rename \"" + from + "\" to \"" + to + "\". " + std::strerror(errno));
      }
    }
  }
  feed.lastRefresh = MsTimeNow();
  TXmlParser parser;
  // Neither a feed of a hundred thousand items nor one huge tag or declaration list may hold the close.
  parser.SetStopFlag(&state.terminating);
  const auto stopped = [&] { return EError("Stopped reading " + feed.url + ": Feedwarden is closing"); };
  parser.OpenFile(JoinPath(state.folders.tempDir, kFeedDocumentFileName), charset);
  if (!parser.DecodingProblem().empty()) {
    state.Log("Reading " + feed.url + " as " + parser.DocumentEncoding() + ": " + parser.DecodingProblem());
  }
  // Without the pass's keys the document gets keys of its own: each item is then checked against the list
  // and the items before it at the cost of a look-up, not of a walk over them.
  TArticleKeys ownKeys;
  struct TOwnKeys {
    TScanContext& context;
    bool given = context.knownArticles != nullptr;
    ~TOwnKeys() {
      if (!given) context.knownArticles = nullptr;
    }
  } keys{context};
  if (!keys.given) {
    TLock lock(state.articleList.lock);
    ownKeys.Rebuild(state.articleList.articles);
    context.knownArticles = &ownKeys;
  }
  size_t items = 0;
  // Stays when the reading is cut short.
  feed.lastError = "The document could not be read to its end";
  TChannelInfo channel;
  ExtractArticles(
      parser, feed.url, state.articleList.idCounter,
      [&](TItem& item, bool atomEntry) {
        ++items;
        item.feedUrl = feed.url;
        if (state.terminating) throw stopped();
        if (!atomEntry) state.Log("End of article", true);
        AdmitArticle(state, context, item, newArticles);
        if (!atomEntry) state.Log("Finished scanning article", true);
      },
      &channel);
  if (state.terminating) throw stopped();
  feed.lastError.clear();
  // What the document says of itself is kept when it says it; a document that is silent keeps what is known.
  if (!channel.title.empty()) feed.title = channel.title;
  if (!channel.siteUrl.empty()) feed.siteUrl = channel.siteUrl;
  if (items == 0) {
    std::string why;
    ClassifyDocument(parser, why);
    feed.lastError = "No articles: " + why;
    state.Log("No articles in " + feed.url + ": " + why);
  }
  state.Log("Finished scanning feed " + feed.url);
}

}  // namespace fw
