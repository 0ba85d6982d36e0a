// Scanning one feed: download, extraction and admission of its articles.
#pragma once

#include <string>
#include <vector>

#include "acquisition/admission.h"
#include "acquisition/download.h"

namespace fw {

// A feed's download, made on any thread ahead of its scan: what DownloadFile said and what the scan needs.
struct TFeedFetch {
  std::string url;       // the feed's address when the download was asked for
  std::string fileName;  // in tempDir
  TDownloadOutcome outcome;
  std::string charset;  // of the HTTP Content-Type
  THttpValidators validators;
  int64_t retryAfterMs = -1;
  TMsTime started = 0;
  std::vector<TLogLine> log;  // the download's lines, logged with the feed's others
};

// Downloads the feed into tempDir/fileName: one conditional GET with the feed's validators, unless its scan
// time was reset to 0 (a fresh copy) or it never had a successful download. Logs nothing itself.
TFeedFetch FetchFeed(const TDownloadSite& site, const TSettings& settings, const TFeed& feed,
                     const std::string& fileName);

// When the feed may be downloaded again: its server's Retry-After, or after failed downloads in a row a wait
// that doubles with each (one minute after the second, at most kMaxBackOffMs); 0 when at once.
inline constexpr int64_t kMaxBackOffMs = 12LL * 3600 * 1000;
TMsTime NextAttempt(int32_t failedDownloads, int64_t retryAfterMs, TMsTime now);

// Logs "Scanning feed", downloads the feed to temp.xml (or takes the download fetched ahead, which must be of
// this feed), sets context.feed.lastRefresh, lastDownload, validators, failedDownloads and retryAfter,
// extracts every article (RSS, Atom or JSON Feed) and admits it into newArticles, and takes the feed's title
// and site from the document where it names them. A document not modified since the last successful
// download is not parsed.
void ScanFeed(TAppState& state, TScanContext& context, Items& newArticles, TFeedFetch* fetched = nullptr);

}  // namespace fw
