// Fetching feeds, pictures and small texts over HTTP and HTTPS (libcurl).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"

namespace fw {

inline constexpr int64_t kMaxFeedBytes = 32LL << 20;
inline constexpr int64_t kMaxImageBytes = 16LL << 20;
inline constexpr long kMaxRedirects = 20;
// A feed download ends after this many times the download time-out, however steadily a server trickles: the
// low-speed rule alone lets a server sending a byte a second go on forever.
inline constexpr long kFeedDownloadTimeFactor = 2;
// The longest wait a server's Retry-After can impose on a feed.
inline constexpr int64_t kMaxRetryAfterMs = 6LL * 3600 * 1000;
// The longest validator kept; a longer ETag or date is not worth asking with.
inline constexpr size_t kMaxValidatorLength = 256;

// A log line a download on another thread keeps for its caller, to appear with the rest of its feed's lines.
struct TLogLine {
  std::string text;
  bool verboseOnly = false;
  TDateTime when = 0;  // when it happened, which the log shows
};

// Encodes only what cannot stand in a URL: control bytes, space, '"', '<', '>', '\', '^', '`', '{', '|', '}',
// DEL, bytes from 0x80 up, and a '%' that does not begin a valid %XX escape. Everything else keeps its
// meaning, so an encoded URL is not encoded twice.
std::string EncodeUrl(std::string_view url);

// The extension of the URL's path: from the last '.' of its last segment, without the query or fragment
// that may follow; empty when the path has none. "http://a/b.JPG?w=80#top" gives ".JPG".
std::string UrlPathExtension(std::string_view url);
// The URL names a picture: its path's extension is .jpg, .jpeg, .png, .gif or .webp in any letter case.
bool IsImageUrl(std::string_view url);
// The extension of a URL as for a file name: from the last '.' after the last '/', or empty.
std::string UrlExtension(std::string_view url);
// The file extension of a picture's media type: ".jpg", ".png", ".gif" or ".webp" for image/jpeg,
// image/png, image/gif and image/webp (any letter case, parameters after ';' ignored); empty for others.
std::string PictureTypeExtension(std::string_view contentType);

// How DownloadFile fetches; the defaults are a feed's.
struct TDownloadOptions {
  int64_t maxBytes = kMaxFeedBytes;  // the most bytes the file may get
  // On, a compressed transfer is offered and the decoded document is stored. Off (pictures), no
  // Accept-Encoding is sent and the body is stored exactly as it arrives, also when a server compresses
  // unasked, so maxBytes counts what reaches the disk and a small gzip body cannot unpack into a huge file.
  bool decompress = true;
  // The whole call in ms; 0 means kFeedDownloadTimeFactor times the download time-out.
  int64_t totalTimeoutMs = 0;
  // On, the download fails unless the response's Content-Type is a picture type (PictureTypeExtension); its
  // body is not read then. For a picture address that does not tell the kind of picture.
  bool pictureTypeOnly = false;
  // When set, receives the media type of the response stored (lower case, without parameters).
  std::string* contentType = nullptr;
  // When set, receives the charset parameter of that Content-Type (empty when there is none).
  std::string* charset = nullptr;
  // When set, receives the address the document stored came from, after redirects: what its relative
  // addresses are relative to.
  std::string* finalUrl = nullptr;
  // With checkModified: the validators of the copy the program has, sent as If-None-Match and
  // If-Modified-Since.
  const THttpValidators* validators = nullptr;
  // When set, receives the validators of a document fetched or found unchanged (what was sent, updated by
  // what the server answered).
  THttpValidators* received = nullptr;
  // When set, receives the Retry-After of a 429 or 503 answer in ms from now (at most kMaxRetryAfterMs), or
  // -1.
  int64_t* retryAfterMs = nullptr;
  // When set, the call's log lines go here instead of into the log.
  std::vector<TLogLine>* log = nullptr;
  // Keep a copy of the document when saveXml is on, whatever the file is called (a feed fetched ahead).
  bool keepCopy = false;
};

// What DownloadFile did.
struct TDownloadOutcome {
  enum class TKind {
    Done,            // the document is stored
    NotDownloading,  // not changed since the copy the program has: not fetched
    Failed,
  };
  TKind kind = TKind::Done;
  std::string error;  // when Failed, the message

  bool Ok() const { return kind == TKind::Done; }
};

// What a download reads of the run besides the copy of the settings it is handed: the folder it writes
// into, whether the program is closing, and where its lines go. None of it needs a lock, so downloads run on
// any thread.
struct TDownloadSite {
  std::string tempDir;
  const std::atomic<bool>* terminating;
  TLog log;
};
// The run's: its temp folder, its terminating flag and its log.
TDownloadSite DownloadSite(TAppState& state);

// Fetches url into tempDir/fileName with one GET. With checkModified the request is conditional (the
// validators of options), and the document is not fetched when the server answers 304 Not Modified or its
// Last-Modified is strictly before lastRefresh (the body is then not read): the outcome is NotDownloading.
// Otherwise it is Done, or Failed with the error message; every failure is logged as
// "Error downloading <url>: <message>" and leaves no file. No byte arriving for the download time-out fails
// the request, and the whole call ends after options.totalTimeoutMs. Safe to call on several threads at once.
// settings is the caller's copy (proxy, saveXml).
TDownloadOutcome DownloadFile(const TDownloadSite& site, const TSettings& settings, std::string_view url,
                              const std::string& fileName, TMsTime lastRefresh, bool checkModified,
                              const TDownloadOptions& options);
// The same for a feed, accepting at most maxBytes.
TDownloadOutcome DownloadFile(const TDownloadSite& site, const TSettings& settings, std::string_view url,
                              const std::string& fileName, TMsTime lastRefresh, bool checkModified,
                              int64_t maxBytes = kMaxFeedBytes);

// Fetches url into memory and returns the body unchanged; raises EError with a readable message on failure.
// A cancel flag that becomes true ends the request within a moment (with EError).
std::string FetchText(std::string_view url, const TProxyInfo& proxy, int64_t maxBytes = kMaxFeedBytes,
                      const std::atomic<bool>* cancel = nullptr);

// Whether a page can be fetched through the proxy (the start-up proxy test).
bool ProxyWorks(const TProxyInfo& proxy, const std::string& testUrl);

// Test hooks: a CA bundle to trust instead of the system's, and shorter time-outs. Not for the program.
struct TDownloadTestHooks {
  std::string caFile;
  long connectTimeoutMs = 60000;
  long readTimeoutMs = 60000;  // no byte received for this long fails the request
};
void SetDownloadTestHooks(const TDownloadTestHooks& hooks);

}  // namespace fw
