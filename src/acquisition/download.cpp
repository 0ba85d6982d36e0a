#include "acquisition/download.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "acquisition/curl_handle.h"
#include "acquisition/xml/xml_decoding.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/picture_files.h"
#include "core/text.h"

namespace fw {
namespace {

std::mutex& HooksMutex() {
  static std::mutex m;
  return m;
}
TDownloadTestHooks& Hooks() {
  static TDownloadTestHooks hooks;
  return hooks;
}

TDownloadTestHooks CurrentHooks() {
  std::lock_guard lock(HooksMutex());
  return Hooks();
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What one request brings back.
struct TResponse {
  std::string body;
  std::string statusLine;    // of the last response (after redirects)
  std::string lastModified;  // the header's value, if any
  std::string contentType;   // the media type, lower case, without parameters
  std::string charset;       // its charset parameter, if any
  std::string etag;          // the ETag header's value, if any
  std::string retryAfter;    // the Retry-After header's value, if any
  std::string finalUrl;      // where the last response came from (after redirects)
  long status = 0;
  long headerStatus = 0;     // the status of the response whose headers came last, as its status line says
  bool notModified = false;  // a 304 to a conditional request
  // A body last modified before this time is not read (0: always read), and then unchanged is set.
  TMsTime skipIfOlderThan = 0;
  bool unchanged = false;
  int64_t maxBytes = 0;
  bool tooLarge = false;
  bool pictureTypeOnly = false;  // a body of another type is not read
  bool notPicture = false;       // and this one was not
};

// The media type of a Content-Type value: lower case, without parameters or surrounding blanks.
std::string MediaType(std::string_view value) {
  return LowerCase(Trim(value.substr(0, std::min(value.find(';'), value.size()))));
}

// Last-Modified as a local ms-time, or false when the header is absent or unreadable.
bool ParseHttpDate(const std::string& text, TMsTime& localMs) {
  if (text.empty()) return false;
  const time_t utc = curl_getdate(text.c_str(), nullptr);
  if (utc == -1) return false;
  std::tm local{};
  localtime_r(&utc, &local);
  localMs = (static_cast<int64_t>(utc) + local.tm_gmtoff) * 1000;
  return true;
}

// The document was last modified before the time given: it need not be read. Only a success carries the
// document: an error page's Last-Modified (a 404 or 503 with an old date) says nothing of the feed.
bool OlderThan(const TResponse& r, TMsTime time) {
  TMsTime modified = 0;
  return time > 0 && r.headerStatus >= 200 && r.headerStatus < 300 &&
         ParseHttpDate(r.lastModified, modified) && modified < time;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<TResponse*>(user);
  const size_t n = size * count;
  if (r->body.empty() && OlderThan(*r, r->skipIfOlderThan)) {
    r->unchanged = true;
    return 0;  // aborts the transfer: the copy the program has is as new
  }
  if (r->pictureTypeOnly && PictureTypeExtension(r->contentType).empty()) {
    r->notPicture = true;
    return 0;  // aborts the transfer
  }
  if (static_cast<int64_t>(r->body.size() + n) > r->maxBytes) {
    r->tooLarge = true;
    return 0;  // aborts the transfer
  }
  r->body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<TResponse*>(user);
  const size_t n = size * count;
  // The status line and every header come from the server: whatever bytes it sends, the program keeps
  // UTF-8 text without control characters (a reason phrase ends up in the log and in feedwarden.conf).
  const std::string clean = TextFromOutside(std::string_view(data, n));
  std::string_view line(clean);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (the first, or one after a redirect) starts over.
    r->statusLine = std::string(line);
    const size_t blank = line.find(' ');
    r->headerStatus =
        blank == std::string_view::npos ? 0 : std::atol(std::string(line.substr(blank + 1, 3)).c_str());
    r->lastModified.clear();
    r->contentType.clear();
    r->charset.clear();
    r->etag.clear();
    r->retryAfter.clear();
  } else if (StartsText("ETag:", line)) {
    r->etag = Trim(line.substr(5));
  } else if (StartsText("Retry-After:", line)) {
    r->retryAfter = Trim(line.substr(12));
  } else if (StartsText("Last-Modified:", line)) {
    r->lastModified = Trim(line.substr(14));
  } else if (StartsText("Content-Type:", line)) {
    r->contentType = MediaType(line.substr(13));
    r->charset = CharsetOfContentType(line.substr(13));
  }
  return n;
}

// Stops a transfer as soon as the program is closing, instead of waiting for the server (a trickling one
// could hold the close for ten times the download time-out).
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel != nullptr && cancel->load() ? 1 : 0;
}

// One client for the requests of one call; nothing is shared between calls.
class TClient {
 public:
  // With decompress off, no compression is asked for and a compressed body is kept as it came.
  TClient(const TProxyInfo& proxy, int64_t maxBytes, long timeoutSeconds = 60,
          const std::atomic<bool>* cancel = nullptr, bool decompress = true) {
    GlobalInit();
    hooks_ = CurrentHooks();
    response_.maxBytes = maxBytes;
    CURL* c = handle_.Get();
    if (c == nullptr) throw EError("Cannot create an HTTP client");
    headers_.Append("User-Agent: Mozilla/4.0");
    headers_.Append("Connection: Keep-Alive");
    headers_.Append("Proxy-Connection: Keep-Alive");
    headers_.Append("Cache-Control: no-cache");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers_.Get());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    const long timeoutMs = timeoutSeconds * 1000;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, hooks_.connectTimeoutMs));
    // A read time-out: fewer than one byte a second for the whole period fails the request.
    readTimeoutMs_ = std::min(timeoutMs, hooks_.readTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, readTimeoutMs_ / 1000));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    if (decompress) {
      curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    } else {
      curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response_);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response_);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_);
    if (cancel != nullptr) {
      curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
      curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
      curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    // The certificates to trust: the system's store, or the bundle and folder named the way OpenSSL's own
    // tools take them (SSL_CERT_FILE, SSL_CERT_DIR), for a site or proxy signed by a private authority.
    if (!hooks_.caFile.empty()) {
      curl_easy_setopt(c, CURLOPT_CAINFO, hooks_.caFile.c_str());
    } else {
      if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0') {
        curl_easy_setopt(c, CURLOPT_CAINFO, file);
      }
      if (const char* dir = std::getenv("SSL_CERT_DIR"); dir != nullptr && *dir != '\0') {
        curl_easy_setopt(c, CURLOPT_CAPATH, dir);
      }
    }
    if (!proxy.host.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXY, proxy.host.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
      if (!proxy.user.empty()) {
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
      }
    } else {
      // Ignore proxy variables of the environment: the configuration decides.
      curl_easy_setopt(c, CURLOPT_PROXY, "");
    }
  }

  // The read time-out in force: no byte for this long fails a request.
  long ReadTimeoutMs() const { return readTimeoutMs_; }

  // Runs one GET; raises EError for a network failure or any status but success. Redirects with a target are
  // followed above, so a redirect status that ends the transfer had no Location to follow: its body is the
  // server's note about the move, never the document asked for. The request ends after totalTimeoutMs, by
  // default ten read time-outs: a server sending one byte a second stays just above the low-speed limit
  // forever. With pictureTypeOnly, a response that is not a picture fails before its body is read.
  // conditions are extra request headers (If-None-Match, If-Modified-Since); with any, a 304 is an answer
  // (notModified), not an error. A body last modified before skipIfOlderThan is not read (unchanged).
  // Response() tells about the last request also after an error (its status, Retry-After).
  const TResponse& Perform(const std::string& url, long totalTimeoutMs = 0, bool pictureTypeOnly = false,
                           const std::vector<std::string>& conditions = {}, TMsTime skipIfOlderThan = 0,
                           bool acceptNotModified = false) {
    CURL* c = handle_.Get();
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalTimeoutMs > 0 ? totalTimeoutMs : readTimeoutMs_ * 10);
    const int64_t maxBytes = response_.maxBytes;
    response_ = TResponse();
    response_.maxBytes = maxBytes;
    response_.pictureTypeOnly = pictureTypeOnly;
    response_.skipIfOlderThan = skipIfOlderThan;
    error_[0] = '\0';
    TCurlHeaders requestHeaders;
    for (curl_slist* h = headers_.Get(); h != nullptr; h = h->next) requestHeaders.Append(h->data);
    for (const std::string& h : conditions) requestHeaders.Append(h.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, requestHeaders.Get());
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers_.Get());
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response_.status);
    char* effective = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
      response_.finalUrl = TextFromOutside(effective);  // a redirect's Location, as the server wrote it
    }
    if (response_.unchanged) return response_;
    if (response_.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
      throw EError("the document is larger than " + std::to_string(response_.maxBytes >> 20) + " MiB");
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK) throw EError("stopped, Feedwarden is closing");
    const auto notPicture = [this] {
      return EError("not a picture (Content-Type " +
                    (response_.contentType.empty() ? std::string("not stated") : response_.contentType) +
                    ")");
    };
    if (response_.notPicture) throw notPicture();
    if (rc != CURLE_OK) {
      // curl's own message may quote what the server sent (a host name from a redirect, a header).
      throw EError(TextFromOutside(error_[0] != '\0' ? error_ : curl_easy_strerror(rc)));
    }
    const long status = response_.status;
    if (status == 304 && acceptNotModified) {
      response_.notModified = true;
      return response_;
    }
    if (status < 200 || status >= 300) {
      std::string message =
          response_.statusLine.empty() ? "HTTP status " + std::to_string(status) : response_.statusLine;
      if (status >= 300 && status < 400) message += " without a Location to follow";
      throw EError(message);
    }
    // An empty body never reached the checks in OnBody.
    if (response_.body.empty() && OlderThan(response_, skipIfOlderThan)) {
      response_.unchanged = true;
      return response_;
    }
    if (pictureTypeOnly && PictureTypeExtension(response_.contentType).empty()) throw notPicture();
    return response_;
  }

  const TResponse& Response() const { return response_; }

 private:
  TDownloadTestHooks hooks_;
  long readTimeoutMs_ = 0;
  TCurlHandle handle_;
  TCurlHeaders headers_;
  TResponse response_;
  char error_[CURL_ERROR_SIZE] = {};
};

// A validator worth keeping: printable, not too long; else nothing.
std::string Validator(const std::string& value) {
  if (value.size() > kMaxValidatorLength) return {};
  for (const char c : value) {
    if (c < 0x20 || c > 0x7E) return {};
  }
  return value;
}

// The validators of a response; a 304 keeps what was sent where it says nothing new. A Last-Modified in the
// future is not kept: asking with it could hide every change until that day.
THttpValidators ValidatorsOf(const TResponse& r, const THttpValidators& sent) {
  THttpValidators v = r.notModified ? sent : THttpValidators();
  if (const std::string etag = Validator(r.etag); !etag.empty()) v.etag = etag;
  TMsTime modified = 0;
  if (const std::string date = Validator(r.lastModified); !date.empty() && ParseHttpDate(date, modified)) {
    v.lastModified = modified <= MsTimeNow() + 60000 ? date : std::string();
  }
  return v;
}

// The wait a 429 or 503 answer asks for, in ms (seconds or an HTTP date, at most kMaxRetryAfterMs); -1 for
// other answers or none.
int64_t RetryAfterMs(const TResponse& r) {
  if ((r.status != 429 && r.status != 503) || r.retryAfter.empty()) return -1;
  int64_t ms = -1;
  if (r.retryAfter.find_first_not_of("0123456789") == std::string::npos) {
    ms = r.retryAfter.size() > 9 ? kMaxRetryAfterMs : std::stoll(r.retryAfter) * 1000;
  } else if (const time_t when = curl_getdate(r.retryAfter.c_str(), nullptr); when != -1) {
    ms = (static_cast<int64_t>(when) - static_cast<int64_t>(std::time(nullptr))) * 1000;
  }
  return ms < 0 ? -1 : std::min(ms, kMaxRetryAfterMs);
}

// Writes a downloaded body; a failure leaves no file.
void WriteBody(const std::string& path, const std::string& body) {
  // Always a file created new: an old file that could not be removed (or a link put in its place) is never
  // written through, or read afterwards as if it were this download.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  size_t done = 0;
  while (done < body.size()) {
    const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

// A copy of a downloaded feed for inspection, never replacing a file of that name.
// Keeps a copy named by the time it was made. Downloads that end in the same millisecond (they run in
// parallel) take the next free number rather than lose their copies.
void KeepCopy(const std::string& from, const std::string& tempDir, int64_t msTime) {
  std::string content;
  if (!ReadFileToString(from, content)) return;
  for (int64_t next = 0; next < 1000; ++next) {
    const std::string to = JoinPath(tempDir, KeptDocumentFileName(msTime + next));
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    const ssize_t n = ::write(fd, content.data(), content.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(content.size())) ::unlink(to.c_str());
    return;
  }
}

}  // namespace

std::string EncodeUrl(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size() + 16);
  for (size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    bool encode = c <= 0x20 || c >= 0x7F;
    switch (c) {
      case '"':
      case '<':
      case '>':
      case '\\':
      case '^':
      case '`':
      case '{':
      case '|':
      case '}':
        encode = true;
        break;
      case '%':
        encode = !(i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2]));
        break;
      default:
        break;
    }
    if (encode) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string UrlExtension(std::string_view url) {
  const size_t dot = url.rfind('.');
  if (dot == std::string_view::npos) return "";
  const size_t slash = url.rfind('/');
  if (slash != std::string_view::npos && slash > dot) return "";
  return std::string(url.substr(dot));
}

std::string UrlPathExtension(std::string_view url) {
  std::string_view path = url.substr(0, std::min(url.find_first_of("?#"), url.size()));
  // The host is no part of the path: "http://a.jpg" has none.
  if (const size_t scheme = path.find("://"); scheme != std::string_view::npos) {
    const size_t slash = path.find('/', scheme + 3);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return "";
  const size_t slash = path.rfind('/');
  if (slash != std::string_view::npos && slash > dot) return "";
  return std::string(path.substr(dot));
}

bool IsImageUrl(std::string_view url) {
  const std::string ext = UpperCase(UrlPathExtension(url));
  return ext == ".JPG" || ext == ".JPEG" || ext == ".PNG" || ext == ".GIF" || ext == ".WEBP";
}

std::string PictureTypeExtension(std::string_view contentType) {
  const std::string type = MediaType(contentType);
  if (type == "image/jpeg") return ".jpg";
  if (type == "image/png") return ".png";
  if (type == "image/gif") return ".gif";
  if (type == "image/webp") return ".webp";
  return "";
}

TDownloadSite DownloadSite(TAppState& state) {
  return TDownloadSite{state.folders.tempDir, &state.terminating, state.Logger()};
}

TDownloadOutcome DownloadFile(const TDownloadSite& site, const TSettings& settings, std::string_view url,
                              const std::string& fileName, TMsTime lastRefresh, bool checkModified,
                              int64_t maxBytes) {
  TDownloadOptions options;
  options.maxBytes = maxBytes;
  return DownloadFile(site, settings, url, fileName, lastRefresh, checkModified, options);
}

TDownloadOutcome DownloadFile(const TDownloadSite& site, const TSettings& settings, std::string_view rawUrl,
                              const std::string& fileName, TMsTime lastRefresh, bool checkModified,
                              const TDownloadOptions& options) {
  const auto say = [&](const std::string& text, bool verboseOnly) {
    if (options.log != nullptr) {
      options.log->push_back({text, verboseOnly, DateTimeNow()});
    } else {
      site.log(text, verboseOnly);
    }
  };
  if (options.retryAfterMs != nullptr) *options.retryAfterMs = -1;
  say("Downloading " + std::string(rawUrl) + " to " + fileName, true);
  std::string url(rawUrl);
  TDownloadOutcome outcome;
  std::optional<TClient> client;
  try {
    url = EncodeUrl(rawUrl);
    const std::string path = JoinPath(site.tempDir, fileName);
    DeleteFile(path);
    client.emplace(settings.proxyInfo, options.maxBytes, settings.downloadTimeoutSeconds, site.terminating,
                   options.decompress);
    const int64_t totalMs = options.totalTimeoutMs > 0 ? options.totalTimeoutMs
                                                       : kFeedDownloadTimeFactor * client->ReadTimeoutMs();
    // Ask whether the document changed since the copy the program has, in the request itself.
    THttpValidators sent;
    if (checkModified && options.validators != nullptr) sent = *options.validators;
    std::vector<std::string> conditions;
    if (!sent.etag.empty()) conditions.push_back("If-None-Match: " + sent.etag);
    if (!sent.lastModified.empty()) conditions.push_back("If-Modified-Since: " + sent.lastModified);
    const TResponse& response = client->Perform(url, static_cast<long>(totalMs), options.pictureTypeOnly,
                                                conditions, checkModified ? lastRefresh : 0, checkModified);
    if (options.received != nullptr) {
      *options.received = response.unchanged ? sent : ValidatorsOf(response, sent);
    }
    if (response.notModified || response.unchanged) {
      TMsTime modified = 0;
      const bool dated =
          ParseHttpDate(response.lastModified, modified) || ParseHttpDate(sent.lastModified, modified);
      say(url +
              (dated ? " last modified on " + FormatLocalDateTime(MsTimeToDateTime(modified))
                     : " not modified") +
              ", lastRefresh=" + FormatLocalDateTime(MsTimeToDateTime(lastRefresh)) + " so not downloading",
          false);
      return {TDownloadOutcome::TKind::NotDownloading, {}};
    }
    WriteBody(path, response.body);
    if (options.contentType != nullptr) *options.contentType = response.contentType;
    if (options.charset != nullptr) *options.charset = response.charset;
    if (options.finalUrl != nullptr) *options.finalUrl = response.finalUrl.empty() ? url : response.finalUrl;
    say("Downloaded " + url + " ok", true);
    if (settings.saveXml && (fileName == kFeedDocumentFileName || options.keepCopy)) {
      KeepCopy(path, site.tempDir, MsTimeNow());
    }
  } catch (const std::exception& e) {
    outcome.kind = TDownloadOutcome::TKind::Failed;
    outcome.error = *e.what() != '\0' ? e.what() : ErrorKindName(e);
    DeleteFile(JoinPath(site.tempDir, fileName));
    if (client && options.retryAfterMs != nullptr) *options.retryAfterMs = RetryAfterMs(client->Response());
    say("Error downloading " + url + ": " + outcome.error, false);
  }
  return outcome;
}

std::string FetchText(std::string_view url, const TProxyInfo& proxy, int64_t maxBytes,
                      const std::atomic<bool>* cancel) {
  TClient client(proxy, maxBytes, 60, cancel);
  return client.Perform(EncodeUrl(url)).body;
}

bool ProxyWorks(const TProxyInfo& proxy, const std::string& testUrl) {
  try {
    FetchText(testUrl, proxy, 1 << 20);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void SetDownloadTestHooks(const TDownloadTestHooks& hooks) {
  std::lock_guard lock(HooksMutex());
  Hooks() = hooks;
}

}  // namespace fw
