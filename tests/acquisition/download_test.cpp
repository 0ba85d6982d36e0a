/*
 * Exercises the download layer against local HTTP and HTTPS test servers and an authenticating
 * proxy. It covers URL encoding, picture-extension helpers, skipping unchanged feeds by
 * Last-Modified or by validators, Retry-After parsing, failures that must leave no temp file,
 * redirects, certificate checks, request headers and saved copies of feed documents. The Download
 * fixture gives each test a fresh home folder under its own temporary directory. Its constructor
 * installs download hooks (the test CA file and two-second connect and read timeouts), and its
 * destructor clears them so they do not carry into the next test. Get wraps DownloadFile with the
 * fixture's state and settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "acquisition/download.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "core/text.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"

namespace {

// The test CA is made once for all download tests.
const fwtest::TTestCertificates& Certificates() {
  // Function-local statics are built on the first call and live to process exit, so the
  // certificate files stay on disk for every test that follows.
  static fwtest::TTempDir dir;
  // Built after dir because both are initialized in order on the first call, and the certificates
  // are written into dir's path.
  static const fwtest::TTestCertificates certs(dir.Path());
  return certs;
}

class Download : public testing::Test {
 protected:
  // Members are initialized in declaration order (dir, frontend, state), so frontend already
  // exists when state takes it here; reordering the fields would break that.
  Download() : state(frontend) {
    // Downloads land in the temp subfolder of this home folder, which is what TempFile and
    // dir.Read("temp/...") look at.
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    fw::TDownloadTestHooks hooks;
    hooks.caFile = Certificates().caFile;
    hooks.connectTimeoutMs = 2000;
    hooks.readTimeoutMs = 2000;
    // The hooks are set through a free function rather than on state, so they stay in force until
    // reset; tests that change them mid-way still get the reset from the destructor.
    fw::SetDownloadTestHooks(hooks);
  }
  // Empty hooks restore the default CA store and timeouts.
  ~Download() override { fw::SetDownloadTestHooks({}); }

  // Defaults mean a plain download into temp.xml: no last refresh (0), no modified check and the
  // normal feed size limit.
  fw::TDownloadOutcome Get(const std::string& url, const std::string& file = "temp.xml",
                           fw::TMsTime lastRefresh = 0, bool checkModified = false,
                           int64_t maxBytes = fw::kMaxFeedBytes) {
    return fw::DownloadFile(fw::DownloadSite(state), state.config.settings, url, file, lastRefresh,
                            checkModified, maxBytes);
  }
  std::string TempFile(const std::string& name) const { return dir.File("temp/" + name); }
  // rfind(prefix, 0) can only match at position 0, so this is a starts-with test over every logged
  // line.
  bool LogHas(const std::string& prefix) const {
    for (const std::string& t : frontend.LogTexts()) {
      if (t.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
};

// "Sat, 12 Dec 2026 12:00:00 GMT" as a local ms-time, the form lastRefresh has.
fw::TMsTime LocalMsOf(time_t utc) {
  // localtime_r fills tm_gmtoff with the zone's offset from UTC in seconds for that instant,
  // daylight saving included.
  std::tm local{};
  localtime_r(&utc, &local);
  // Shifts UTC seconds to local wall-clock seconds, then to ms. For example, in a zone one hour
  // east of UTC tm_gmtoff is 3600, so the result is (utc + 3600) * 1000.
  return (static_cast<int64_t>(utc) + local.tm_gmtoff) * 1000;
}
constexpr time_t kModifiedUtc = 1797076800;  // Sat, 12 Dec 2026 12:00:00 GMT
constexpr const char* kModifiedText = "Sat, 12 Dec 2026 12:00:00 GMT";

}  // namespace

// Spaces, quotes, angle brackets and similar characters are percent-encoded with upper-case hex. A
// valid %XX escape is kept, while a % not followed by two hex digits becomes %25. Reserved and
// sub-delimiter characters, the query and the fragment pass through. Non-ASCII, DEL and tab are
// encoded byte by byte.
TEST(EncodeUrl, EncodesOnlyWhatCannotStandInAUrl) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://a/b c", "http://a/b%20c"},
      {"http://a/b%20c", "http://a/b%20c"},
      {"http://a/100%", "http://a/100%25"},
      {"http://a/%zz", "http://a/%25zz"},
      {"http://a/?q=a+b&x=~y,z@!*'()$[]", "http://a/?q=a+b&x=~y,z@!*'()$[]"},
      {"http://a/\"<>\\^`{|}", "http://a/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"http://a/caf\xC3\xA9\x7F\t", "http://a/caf%C3%A9%7F%09"},
      {"http://a/p#frag", "http://a/p#frag"},
  };
  // The input is streamed into the failure message so a failing case names itself.
  for (const auto& [in, out] : cases) EXPECT_EQ(fw::EncodeUrl(in), out) << in;
}

// Only the last path segment's extension counts, compared case-insensitively, after the query and
// fragment are cut off. A .jpg in the host, in a query value or in an earlier segment does not
// count, and .svg and .mp3 are not pictures.
TEST(IsImageUrl, LooksAtTheExtensionOfThePathOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"http://a/b.jpg", true},      {"http://a/b.Jpg", true},
      {"http://a/b.PNG", true},      {"http://a/b.gif", true},
      {"http://a/b.jpeg", true},     {"http://a/b.WebP", true},
      {"http://a/b.jpg?w=80", true}, {"http://a/b.png#top", true},
      {"/pics/b.jpeg?x=1#y", true},  {"http://a.jpg/b", false},
      {"http://a.jpg", false},       {"http://a/img?src=b.jpg", false},
      {"http://a/b.jpg/c", false},   {"http://a/b.mp3", false},
      {"http://a/b.svg", false},     {"", false},
  };
  for (const auto& [url, picture] : cases) EXPECT_EQ(fw::IsImageUrl(url), picture) << url;
  // The extension keeps its original case, and the dot in the query value 1.5 is ignored.
  EXPECT_EQ(fw::UrlPathExtension("http://a/b/c.Jpg?w=1.5"), ".Jpg");
  EXPECT_EQ(fw::UrlPathExtension("http://a/photo/1"), "");
  // On a URL with no query, UrlExtension agrees with the path-only form.
  EXPECT_EQ(fw::UrlExtension("http://a/b/c.Jpg"), ".Jpg");
}

// The media type is matched after trimming, lower-casing and dropping parameters after ';'. Only
// jpeg, png, gif and webp map to an extension; anything else, including empty, gives "".
TEST(PictureTypeExtension, NamesTheFourPictureTypes) {
  const std::pair<const char*, const char*> cases[] = {
      {"image/jpeg", ".jpg"},
      {"IMAGE/PNG", ".png"},
      {" image/gif ; q=1", ".gif"},
      {"image/webp", ".webp"},
      {"image/svg+xml", ""},
      {"text/html", ""},
      {"", ""},
  };
  for (const auto& [type, ext] : cases) EXPECT_EQ(fw::PictureTypeExtension(type), ext) << type;
}

// With checkModified, the Last-Modified of the GET response is compared to lastRefresh. A feed
// modified strictly before the last scan is not saved, while equal times, lastRefresh 0 or no date
// at all lead to a full fetch.
TEST_F(Download, LastModifiedDecidesWhetherTheFeedIsReadWithOneRequest) {
  fwtest::TTestServer server;
  int requests = 0;
  int heads = 0;
  server.Routes().Get("/dated", [&](const httplib::Request& req, httplib::Response& res) {
    ++requests;
    // bool converts to 0 or 1, counting HEAD requests should any arrive.
    heads += req.method == "HEAD";
    res.set_header("Last-Modified", kModifiedText);
    res.set_content("<rss/>", "application/rss+xml");
  });
  server.Routes().Get("/undated", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content("<rss/>", "application/rss+xml");
  });
  // An error page with an old date is an error, not an unchanged feed.
  for (const int status : {404, 503}) {
    // status is captured by value because the loop variable is gone by the time the handler runs.
    server.Routes().Get("/error" + std::to_string(status),
                        [&, status](const httplib::Request&, httplib::Response& res) {
                          ++requests;
                          res.status = status;
                          res.set_header("Last-Modified", kModifiedText);
                          res.set_header("Retry-After", "120");
                          res.set_content("<html>gone</html>", "text/html");
                        });
  }
  server.Start();
  // Converted to the local ms form so it can be compared with lastRefresh.
  const fw::TMsTime modified = LocalMsOf(kModifiedUtc);

  // Modified before the last scan: the body is not read.
  EXPECT_EQ(Get(server.Url("/dated"), "temp.xml", modified + 1, true).kind,
            fw::TDownloadOutcome::TKind::NotDownloading);
  // A skipped feed creates no file, and temp.xml did not exist before.
  EXPECT_FALSE(fw::FileExists(TempFile("temp.xml")));
  EXPECT_TRUE(LogHas(server.Url("/dated") + " last modified on "));
  // Equal times, a feed never scanned, a server that sends no date: fetched.
  EXPECT_TRUE(Get(server.Url("/dated"), "temp.xml", modified, true).Ok());
  EXPECT_TRUE(Get(server.Url("/dated"), "temp.xml", 0, true).Ok());
  EXPECT_TRUE(Get(server.Url("/undated"), "temp.xml", modified + 1, true).Ok());
  EXPECT_EQ(dir.Read("temp/temp.xml"), "<rss/>");
  // Four GETs for four calls: deciding to skip cost the same single request as a fetch, and no
  // HEAD was sent first.
  EXPECT_EQ(requests, 4);
  EXPECT_EQ(heads, 0);
  // Error statuses go through the options overload so the Retry-After result can be read. For 503
  // the header's 120 seconds become 120000 ms; for 404 the header is ignored and -1 is reported.
  for (const int status : {404, 503}) {
    const std::string url = server.Url("/error" + std::to_string(status));
    fw::TDownloadOptions options;
    int64_t retryAfterMs = 0;
    options.retryAfterMs = &retryAfterMs;
    const fw::TDownloadOutcome outcome = fw::DownloadFile(fw::DownloadSite(state), state.config.settings, url,
                                                          "error.xml", modified + 1, true, options);
    EXPECT_EQ(outcome.kind, fw::TDownloadOutcome::TKind::Failed) << status;
    EXPECT_EQ(retryAfterMs, status == 503 ? 120000 : -1) << status;
    EXPECT_TRUE(LogHas("Error downloading " + url)) << status;
    // The error status takes precedence over the date check, so the not-modified log line must not
    // appear even though the date is old.
    EXPECT_FALSE(LogHas(url + " last modified on ")) << status;
  }
}

// A server that knows conditional requests answers 304 to the validators of the copy the program has; one
// that lies about them (an ETag new every time, a date in the future, a 304 to a request without
// validators) costs a download, never a lost document or a request more.
TEST_F(Download, ValidatorsAskWhetherTheFeedChanged) {
  fwtest::TTestServer server;
  int requests = 0;
  std::string ifNoneMatch, ifModifiedSince;
  // Builds a handler that answers 304 when If-None-Match equals the ETag, or, when no
  // If-None-Match was sent, when If-Modified-Since equals the date exactly. The etag "new" makes
  // every response carry a fresh quoted number, so it never matches.
  const auto conditional = [&](const std::string& etag, const std::string& date) {
    // etag and date are copied into the handler because the factory's parameters end with the
    // call; the counters and seen headers are shared by reference.
    return [&, etag, date](const httplib::Request& req, httplib::Response& res) {
      ++requests;
      ifNoneMatch = req.get_header_value("If-None-Match");
      ifModifiedSince = req.get_header_value("If-Modified-Since");
      res.set_header("ETag", etag == "new" ? "\"" + std::to_string(requests) + "\"" : etag);
      res.set_header("Last-Modified", date);
      if ((!ifNoneMatch.empty() && ifNoneMatch == etag) ||
          (ifNoneMatch.empty() && !ifModifiedSince.empty() && ifModifiedSince == date)) {
        res.status = 304;
        return;
      }
      res.set_content("<rss/>", "application/rss+xml");
    };
  };
  server.Routes().Get("/etag", conditional("W/\"v1\"", kModifiedText));
  server.Routes().Get("/changing", conditional("new", kModifiedText));
  server.Routes().Get("/future", conditional("", "Sat, 01 Jan 2050 00:00:00 GMT"));
  server.Routes().Get("/always304", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.status = 304;
  });
  server.Start();
  // lastRefresh 1 with checkModified on; validators in have are sent with the request, and those
  // received are written into got.
  const auto fetch = [&](const std::string& path, const fw::THttpValidators& have, fw::THttpValidators& got) {
    fw::TDownloadOptions options;
    options.validators = &have;
    options.received = &got;
    return fw::DownloadFile(fw::DownloadSite(state), state.config.settings, server.Url(path), "temp.xml", 1,
                            true, options);
  };

  fw::THttpValidators none, first, second;
  // With no stored validators no If-None-Match is sent, and the weak ETag and the date are
  // recorded verbatim.
  EXPECT_TRUE(fetch("/etag", none, first).Ok());
  EXPECT_EQ(ifNoneMatch, "");
  EXPECT_EQ(first.etag, "W/\"v1\"");
  EXPECT_EQ(first.lastModified, kModifiedText);
  // Sending both validators yields a 304, reported like a date-based skip: NotDownloading, no file
  // and the same last-modified log line.
  EXPECT_EQ(fetch("/etag", first, second).kind, fw::TDownloadOutcome::TKind::NotDownloading);
  EXPECT_EQ(ifNoneMatch, "W/\"v1\"");
  EXPECT_EQ(ifModifiedSince, kModifiedText);
  EXPECT_FALSE(fw::FileExists(TempFile("temp.xml")));
  EXPECT_TRUE(LogHas(server.Url("/etag") + " last modified on "));
  EXPECT_EQ(second.etag, first.etag);

  // The ETag changes on every response, so the stored one never matches and each request is a full
  // download.
  EXPECT_TRUE(fetch("/changing", none, first).Ok());
  EXPECT_TRUE(fetch("/changing", first, second).Ok());
  EXPECT_NE(second.etag, first.etag);
  EXPECT_EQ(dir.Read("temp/temp.xml"), "<rss/>");

  // A date in the future is not asked with, so the next change is not missed.
  EXPECT_TRUE(fetch("/future", none, first).Ok());
  // A Last-Modified in the future is not recorded, so the next request carries no
  // If-Modified-Since (checked below).
  EXPECT_EQ(first.lastModified, "");
  EXPECT_TRUE(fetch("/future", first, second).Ok());
  EXPECT_EQ(ifModifiedSince, "");

  // A 304 answered with no validators sent is still treated as not downloading and logged with the
  // lastRefresh value.
  EXPECT_EQ(fetch("/always304", none, first).kind, fw::TDownloadOutcome::TKind::NotDownloading);
  EXPECT_TRUE(LogHas(server.Url("/always304") + " not modified, lastRefresh="));
  // Seven requests for seven fetches (two each for /etag, /changing and /future, one for
  // /always304): no retries.
  EXPECT_EQ(requests, 7);
}

// Retry-After is read only for 429 and 503. Seconds become ms, capped at kMaxRetryAfterMs, and an
// HTTP date already past, an unreadable value or any other status gives -1.
TEST_F(Download, TooManyRequestsTellsHowLongToWait) {
  fwtest::TTestServer server;
  // The status comes from the path and the Retry-After value from the after query parameter, so
  // one route serves every case.
  server.Routes().Get(R"(/busy/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    res.set_header("Retry-After", req.get_param_value("after"));
  });
  server.Start();
  // For example, after=7 on a 503 gives 7 * 1000 = 7000 ms, and 99999999999 seconds is clamped to
  // the cap.
  const std::pair<std::string, int64_t> cases[] = {
      {"/busy/429?after=120", 120000},
      {"/busy/503?after=7", 7000},
      {"/busy/503?after=99999999999", fw::kMaxRetryAfterMs},
      {"/busy/429?after=Wed,%2021%20Oct%202015%2007:28:00%20GMT", -1},  // already past
      {"/busy/429?after=soon", -1},
      {"/busy/500?after=120", -1},
  };
  for (const auto& [path, wait] : cases) {
    fw::TDownloadOptions options;
    int64_t retryAfterMs = 0;
    options.retryAfterMs = &retryAfterMs;
    EXPECT_FALSE(fw::DownloadFile(fw::DownloadSite(state), state.config.settings, server.Url(path),
                                  "temp.xml", 0, true, options)
                     .Ok())
        << path;
    EXPECT_EQ(retryAfterMs, wait) << path;
  }
}

TEST_F(Download, FailuresAreLoggedReturnedAndLeaveNoFile) {
  fwtest::TTestServer server;
  server.Routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.Routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    // Sends the first 5 bytes, then stalls, so only the read timeout ends the download.
    res.set_chunked_content_provider("text/xml", [](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) sink.write("<rss>", 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return offset < 5;  // then silence until the client gives up
    });
  });
  server.Routes().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(3000, 'x'), "text/xml");
  });
  server.Routes().Get("/cut", [](const httplib::Request&, httplib::Response& res) {
    // Declares a 1000-byte body but writes 5 bytes before giving up, so the body is shorter than
    // its Content-Length.
    res.set_content_provider(1000, "text/xml", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("<rss>", 5);
      return false;  // the connection closes mid-body
    });
  });
  server.Start();
  // A leftover temp.xml is planted first; each failure below must remove it rather than leave
  // stale content behind.
  dir.Write("temp/temp.xml", "old document");

  const fw::TDownloadOutcome missing = Get(server.Url("/missing"));
  EXPECT_NE(missing.error.find("404"), std::string::npos) << missing.error;
  EXPECT_TRUE(LogHas("Error downloading " + server.Url("/missing") + ": "));
  EXPECT_FALSE(fw::FileExists(TempFile("temp.xml")));

  // Replaces the fixture's hooks with a one-second read timeout so the slow response fails
  // quickly; the destructor still resets them.
  fw::TDownloadTestHooks hooks;
  hooks.caFile = Certificates().caFile;
  hooks.readTimeoutMs = 1000;
  fw::SetDownloadTestHooks(hooks);
  EXPECT_FALSE(Get(server.Url("/slow")).Ok());

  // maxBytes 2000 against a 3000-byte body must fail with a "larger than" message and keep no
  // partial file.
  const fw::TDownloadOutcome big = Get(server.Url("/big"), "temp.xml", 0, false, 2000);
  EXPECT_NE(big.error.find("larger than"), std::string::npos) << big.error;
  EXPECT_FALSE(fw::FileExists(TempFile("temp.xml")));

  EXPECT_FALSE(Get(server.Url("/cut")).Ok());
  EXPECT_FALSE(fw::FileExists(TempFile("temp.xml")));

  // Nothing listens on port 1 of the loopback address, so the connection is refused.
  EXPECT_FALSE(Get("http://127.0.0.1:1/refused").Ok());
}

// An HTTP 301 to HTTPS is followed. /hop/19 takes 20 redirects and succeeds, while /hop/50 takes
// 51 and fails, so the limit lies between them. A self-loop and a redirect to a file: URL also
// fail.
TEST_F(Download, RedirectsAreFollowedFromHttpToHttpsWithinALimit) {
  fwtest::TTestServer tls(Certificates().serverCert, Certificates().serverKey);
  tls.Routes().Get("/feed", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<feed/>", "application/atom+xml");
  });
  tls.Start();
  fwtest::TTestServer plain;
  plain.Routes().Get("/old", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(tls.Url("/feed"), 301);
  });
  plain.Routes().Get(R"(/hop/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    // /hop/n sends to /hop/n-1 until 0, which sends to the TLS feed; /hop/2 therefore takes three
    // redirects.
    res.set_redirect(n == 0 ? tls.Url("/feed") : plain.Url("/hop/" + std::to_string(n - 1)), 302);
  });
  plain.Routes().Get("/loop", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(plain.Url("/loop"), 302);
  });
  plain.Routes().Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd", 302);
  });
  plain.Start();

  EXPECT_TRUE(Get(plain.Url("/old")).Ok());
  EXPECT_EQ(dir.Read("temp/temp.xml"), "<feed/>");
  EXPECT_TRUE(Get(plain.Url("/hop/19")).Ok());
  EXPECT_FALSE(Get(plain.Url("/hop/50")).Ok());
  EXPECT_FALSE(Get(plain.Url("/loop")).Ok());
  EXPECT_FALSE(Get(plain.Url("/elsewhere")).Ok());
  // The earlier successful download wrote temp.xml, and the failing ones removed it.
  EXPECT_FALSE(fw::FileExists(TempFile("temp.xml")));
}

// Each 3xx status arrives with no Location and a body that looks like a feed; with or without the
// modified check, the result is an error naming the status, and the planted file is removed.
TEST_F(Download, ARedirectWithoutALocationIsAnErrorNotTheFeed) {
  fwtest::TTestServer server;
  server.Routes().Get(R"(/moved/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    res.set_content("<rss><channel><title>Moved</title></channel></rss>", "application/rss+xml");
  });
  server.Start();
  for (const int status : {300, 301, 302, 303, 307, 308}) {
    const std::string url = server.Url("/moved/" + std::to_string(status));
    for (const bool checkModified : {false, true}) {
      dir.Write("temp/temp.xml", "old document");
      const fw::TDownloadOutcome outcome = Get(url, "temp.xml", 0, checkModified);
      EXPECT_NE(outcome.error.find(std::to_string(status)), std::string::npos)
          << status << ": " << outcome.error;
      EXPECT_TRUE(LogHas("Error downloading " + url + ": ")) << status;
      EXPECT_FALSE(fw::FileExists(TempFile("temp.xml"))) << status;
    }
  }
  // FetchText reports the same case by throwing EError.
  EXPECT_THROW(fw::FetchText(server.Url("/moved/301"), {}), fw::EError);
}

// A certificate for another host fails even under the test CA. Without the hooks the system store
// does not trust the test CA. A CA file named by SSL_CERT_FILE is trusted, but the host name is
// still checked.
TEST_F(Download, CertificatesAreVerified) {
  fwtest::TTestServer wrong(Certificates().wrongHostCert, Certificates().wrongHostKey);
  wrong.Routes().Get(
      "/feed", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/xml"); });
  wrong.Start();
  EXPECT_FALSE(Get(wrong.Url("/feed")).Ok());
  // Clearing the hooks drops the test CA file and the short timeouts for the rest of this test.
  fw::SetDownloadTestHooks({});  // the system's CAs do not know the test CA
  fwtest::TTestServer right(Certificates().serverCert, Certificates().serverKey);
  right.Routes().Get(
      "/feed", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/xml"); });
  right.Start();
  EXPECT_FALSE(Get(right.Url("/feed")).Ok());
  // A private authority named the way OpenSSL's tools take it is trusted; the host name is still checked.
  ::setenv("SSL_CERT_FILE", Certificates().caFile.c_str(), 1);
  EXPECT_TRUE(Get(right.Url("/feed")).Ok());
  const fw::TDownloadOutcome wrongHost = Get(wrong.Url("/feed"));
  ::unsetenv("SSL_CERT_FILE");
  EXPECT_FALSE(wrongHost.Ok());
  // The wrong-host failure must not be reported as an untrusted issuer, showing that trust
  // succeeded and the name check failed.
  EXPECT_EQ(wrongHost.error.find("issuer"), std::string::npos) << wrongHost.error;
  // After the variable is unset, the system store again rejects the test CA.
  EXPECT_FALSE(Get(right.Url("/feed")).Ok());
}

// The route pattern accepts both the raw and the encoded path. The server sees %20 both times, so
// a space is encoded and an existing escape is not encoded twice.
TEST_F(Download, RequestsCarryTheHeadersAndTheEncodedUrl) {
  fwtest::TTestServer server;
  httplib::Headers seen;
  server.Routes().Get(R"(/a b|/a%20b)", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.headers;
    res.set_content("ok", "text/plain");
  });
  server.Start();
  EXPECT_TRUE(Get(server.Url("/a b")).Ok());
  EXPECT_TRUE(Get(server.Url("/a%20b")).Ok());
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /a%20b", "GET /a%20b"}));
  // Returns "(none)" for an absent header so the failure output shows the absence plainly.
  const auto header = [&](const char* name) {
    const auto it = seen.find(name);
    return it == seen.end() ? std::string("(none)") : it->second;
  };
  EXPECT_EQ(header("User-Agent"), "Mozilla/4.0");
  EXPECT_EQ(header("Cache-Control"), "no-cache");
  EXPECT_EQ(header("Connection"), "Keep-Alive");
  EXPECT_EQ(header("Cookie"), "(none)");
}

// With saveXml, a feed download also leaves a copy named by its ms-time with .xml; a picture
// download leaves only its own file.
TEST_F(Download, FeedDocumentsAreCopiedWhenAskedButPicturesAreNot) {
  fwtest::TTestServer server;
  server.Routes().Get(
      R"(/.*)", [](const httplib::Request&, httplib::Response& res) { res.set_content("doc", "text/xml"); });
  server.Start();
  state.config.settings.saveXml = true;
  EXPECT_TRUE(Get(server.Url("/feed")).Ok());
  EXPECT_TRUE(Get(server.Url("/p.Jpg"), "image_7.Jpg").Ok());
  const auto files = fw::ListPlainFiles(dir.File("temp"));
  // The indexes below rely on the listing being in name order, where the digit-named copy sorts
  // first.
  ASSERT_EQ(files.size(), 3u);  // <ms-time>.xml, image_7.Jpg, temp.xml
  EXPECT_EQ(files[1], "image_7.Jpg");
  EXPECT_EQ(fw::UrlExtension(files[0]), ".xml");
}

// Pre-existing copies occupy every millisecond name for the next 500 ms. The download must still
// add its copy under a free name: 501 copies, exactly one holding the new content, none
// overwritten.
TEST_F(Download, ACopyWhoseTimeIsTakenTakesTheNextFreeName) {
  fwtest::TTestServer server;
  server.Routes().Get("/feed", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("the newest", "text/xml");
  });
  server.Start();
  state.config.settings.saveXml = true;
  // Copies made in the coming half second, as parallel downloads ending in the same milliseconds would.
  const fw::TMsTime now = fw::MsTimeNow();
  // 500 files, one per millisecond from now to now + 499.
  for (fw::TMsTime ms = now; ms < now + 500; ++ms) dir.Write("temp/" + std::to_string(ms) + ".xml", "older");
  EXPECT_TRUE(Get(server.Url("/feed")).Ok());
  int copies = 0;
  int newest = 0;
  for (const std::string& name : fw::ListPlainFiles(dir.File("temp"))) {
    if (name == "temp.xml") continue;
    ++copies;
    newest += dir.Read("temp/" + name) == "the newest";
  }
  EXPECT_EQ(copies, 501);
  EXPECT_EQ(newest, 1);
}

// The .invalid host cannot be resolved, so a successful download proves the request went through
// the proxy. The proxy sees an absolute-URI request line with Basic credentials, and no log line
// contains the password.
TEST_F(Download, AProxyWithCredentialsCarriesTheRequest) {
  fwtest::TTestProxy proxy("reader", "s3cret");
  state.config.settings.proxyInfo.host = "127.0.0.1";
  state.config.settings.proxyInfo.port = proxy.Port();
  state.config.settings.proxyInfo.user = "reader";
  state.config.settings.proxyInfo.password = "s3cret";
  EXPECT_TRUE(Get("http://feeds.invalid/rss").Ok());
  EXPECT_EQ(dir.Read("temp/temp.xml"), "through the proxy");
  ASSERT_FALSE(proxy.Requests().empty());
  EXPECT_EQ(proxy.Requests()[0].rfind("GET http://feeds.invalid/rss HTTP/1.1 | Basic ", 0), 0u);
  for (const std::string& t : frontend.LogTexts()) EXPECT_EQ(t.find("s3cret"), std::string::npos);

  // ProxyWorks probes the proxy with a real request, succeeding with the right credentials and
  // failing once the password is changed.
  EXPECT_TRUE(fw::ProxyWorks(state.config.settings.proxyInfo, "http://www.example.com/"));
  state.config.settings.proxyInfo.password = "wrong";
  EXPECT_FALSE(Get("http://feeds.invalid/rss").Ok());
  EXPECT_FALSE(fw::ProxyWorks(state.config.settings.proxyInfo, "http://www.example.com/"));
  // FetchText takes the proxy settings directly, here built as an aggregate in field order.
  EXPECT_EQ(fw::FetchText("http://feeds.invalid/v", {"127.0.0.1", proxy.Port(), "reader", "s3cret", true}),
            "through the proxy");
}

// FetchText returns the body as a string over HTTPS and throws EError on an error status such as
// 410.
TEST_F(Download, FetchTextReadsHttpsIntoMemoryAndRaisesOnFailure) {
  fwtest::TTestServer tls(Certificates().serverCert, Certificates().serverKey);
  tls.Routes().Get("/version", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("2.11", "text/plain");
  });
  tls.Routes().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 410; });
  tls.Start();
  EXPECT_EQ(fw::FetchText(tls.Url("/version"), {}), "2.11");
  EXPECT_THROW(fw::FetchText(tls.Url("/gone"), {}), fw::EError);
}
