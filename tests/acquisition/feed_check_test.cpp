/*
 * Exercises feed checking. CheckFeedAddress downloads an address and reports a feed (with title,
 * own address and item count), an HTML page listing the feeds it announces, or an error with a
 * message. AnnouncedFeeds pulls alternate feed links out of HTML and resolves them against a base
 * element or the page address, and CheckFeedFile reads a local file and finds the address it names
 * as its own. The FeedCheck fixture builds a home folder in a temporary directory and sets
 * two-second timeouts through the download hooks, resetting them on destruction.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <vector>

#include "acquisition/download.h"
#include "acquisition/feed_check.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"

namespace {

// Two items and an atom:link self reference, so a check must report the title, that self address
// and an item count of 2.
constexpr const char* kRss = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:atom="http://www.w3.org/2005/Atom"><channel><title>Daily News</title>
<link>https://news.example/</link><atom:link rel="self" href="https://news.example/rss.xml"/>
<item><title>One</title><link>https://news.example/1</link></item>
<item><title>Two</title><link>https://news.example/2</link></item></channel></rss>)";

// One item and a feed_url, giving the JSON Feed case both an item count and an address of its own.
constexpr const char* kJsonFeed = R"({"version": "https://jsonfeed.org/version/1.1", "title": "Blog",
  "home_page_url": "https://blog.example/", "feed_url": "https://blog.example/feed.json",
  "items": [{"id": "1", "url": "https://blog.example/1", "title": "One"}]})";

// A page announcing two feeds, one of them by a relative address, among links and markup that announce none.
constexpr const char* kPage = R"(<!DOCTYPE html><html><head><title>Blog <link rel=alternate></title>
<link rel="stylesheet" type="text/css" href="style.css">
<LINK REL=Alternate TYPE="Application/RSS+XML; charset=utf-8" HREF=feed.xml TITLE='Blog &amp; more'>
<!-- <link rel="alternate" type="application/rss+xml" href="/old.xml"> -->
<script>document.write('<link rel="alternate" type="application/rss+xml" href="/script.xml">');</script>
<link href="https://other.example/atom" rel="nofollow alternate" type="application/atom+xml">
<link rel="alternate" hreflang="de" href="/de/">
<link rel="alternate" type="application/rss+xml" href="feed.xml" title="The same again">
</head><body>Hello</body></html>)";

// Members are declared dir, frontend, state so that frontend is constructed before state receives
// it.
class FeedCheck : public testing::Test {
 protected:
  FeedCheck() : state(frontend) {
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    fw::TDownloadTestHooks hooks;
    hooks.connectTimeoutMs = 2000;
    hooks.readTimeoutMs = 2000;
    fw::SetDownloadTestHooks(hooks);
  }
  ~FeedCheck() override { fw::SetDownloadTestHooks({}); }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
};

}  // namespace

// Every kind of answer, checked side by side as the window's worker threads may while the scan runs: each
// check downloads into a file of its own and leaves nothing behind.
TEST_F(FeedCheck, AnAddressIsAFeedAPageAnnouncingFeedsOrWhyNeither) {
  fwtest::TTestServer server;
  // body and type are copied into the handler because it runs long after this call returns.
  const auto serve = [&](const std::string& path, const std::string& body, const std::string& type) {
    server.Routes().Get(
        path, [body, type](const httplib::Request&, httplib::Response& res) { res.set_content(body, type); });
  };
  serve("/rss.xml", kRss, "text/xml");
  serve("/feed.json", kJsonFeed, "application/feed+json");
  serve("/blog/index.html", kPage, "text/html");
  serve("/plain.html", "<!DOCTYPE html><html><head><title>Home</title></head><body>Hi</body></html>",
        "text/html");
  serve("/notes.txt", "just some words, no markup", "text/plain");
  // The length 16 is given explicitly so the embedded zero bytes are kept in the body.
  serve("/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png");
  server.Routes().Get("/page", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(server.Url("/blog/index.html"), 302);
  });
  server.Start();

  const std::vector<std::string> paths = {"/rss.xml",   "/feed.json", "/page",   "/plain.html",
                                          "/notes.txt", "/logo.png",  "/missing"};
  std::vector<std::future<fw::TFeedCheck>> running;
  for (const std::string& path : paths) {
    // The address is padded with spaces, and rss.url below comes back without them, so input is
    // trimmed. path is copied per task; the rest is shared by reference.
    running.push_back(std::async(std::launch::async, [&, path] {
      return fw::CheckFeedAddress(fw::DownloadSite(state), state.config.settings,
                                  " " + server.Url(path) + " ");
    }));
  }
  std::map<std::string, fw::TFeedCheck> checks;
  // Results are collected in launch order, so paths[i] pairs with running[i].
  for (size_t i = 0; i < paths.size(); ++i) checks[paths[i]] = running[i].get();

  const fw::TFeedCheck& rss = checks["/rss.xml"];
  EXPECT_EQ(rss.kind, fw::TFeedCheckKind::Feed);
  EXPECT_EQ(rss.url, server.Url("/rss.xml"));
  EXPECT_EQ(rss.channel.title, "Daily News");
  EXPECT_EQ(rss.channel.selfUrl, "https://news.example/rss.xml");
  EXPECT_EQ(rss.itemCount, 2);

  const fw::TFeedCheck& json = checks["/feed.json"];
  EXPECT_EQ(json.kind, fw::TFeedCheckKind::Feed);
  EXPECT_EQ(json.channel.title, "Blog");
  EXPECT_EQ(json.itemCount, 1);

  // Relative to where the redirect led.
  const fw::TFeedCheck& page = checks["/page"];
  // The redirect led to /blog/index.html, so the relative feed.xml resolves under /blog/.
  EXPECT_EQ(page.kind, fw::TFeedCheckKind::Page);
  ASSERT_EQ(page.candidates.size(), 2u);
  EXPECT_EQ(page.candidates[0].url, server.Url("/blog/feed.xml"));
  EXPECT_EQ(page.candidates[0].title, "Blog & more");
  // The type is reported lower-cased and without its charset parameter.
  EXPECT_EQ(page.candidates[0].type, "application/rss+xml");
  EXPECT_EQ(page.candidates[1].url, "https://other.example/atom");
  EXPECT_EQ(page.candidates[1].title, "");
  EXPECT_EQ(page.candidates[1].type, "application/atom+xml");

  // A failed download reports the server's status line as the message.
  const std::pair<std::string, std::string> errors[] = {
      {"/plain.html", "The page announces no feed"},
      {"/notes.txt", "Not a feed: it holds no markup"},
      {"/logo.png", "Not a feed: it is a picture (image/png)"},
      {"/missing", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& [path, message] : errors) {
    SCOPED_TRACE(path);
    EXPECT_EQ(checks[path].kind, fw::TFeedCheckKind::Error);
    EXPECT_EQ(checks[path].message, message);
  }
  // Every check, including the concurrent ones and the failures, removed its own download from the
  // temp folder.
  EXPECT_EQ(fw::ListPlainFiles(state.folders.tempDir), std::vector<std::string>{});
}

// The first base element wins, whatever its case, and ../sub/ from /a/b/ becomes /a/sub/. Entities
// in href and title are decoded to UTF-8. javascript: links and plain application/json are
// dropped. A protocol-relative address is trimmed and takes the page's https scheme.
TEST(AnnouncedFeeds, ResolveAgainstTheBaseTheRelativeOneAndThePage) {
  const std::string page = R"html(<html><head><BASE HREF="../sub/"><base href="/ignored/">
    <link rel=alternate type=application/feed+json href="feed.json?a=1&amp;b=2" title="Caf&eacute; &#x263A;">
    <link rel="alternate" type="application/feed+json" href="javascript:alert(1)">
    <link rel="alternate" type="application/json" href="/wp-json/wp/v2/pages/7">
    <link rel="alternate" type="application/rss+xml" href="  //cdn.example/rss  "></head></html>)html";
  const std::vector<fw::TFeedCandidate> found =
      fw::AnnouncedFeeds(page, "https://site.example/a/b/page.html");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].url, "https://site.example/a/sub/feed.json?a=1&b=2");
  EXPECT_EQ(found[0].title, "Caf\xC3\xA9 \xE2\x98\xBA");
  EXPECT_EQ(found[0].type, "application/feed+json");
  EXPECT_EQ(found[1].url, "https://cdn.example/rss");
}

// Links that give no usable address (another scheme, none, one given already) do not use up the limit on
// candidates, however many come first; the limit holds for usable ones.
TEST(AnnouncedFeeds, UnusableLinksBeforeTheFeedsDoNotHideThem) {
  // Builds count identical alternate RSS links with the given href.
  const auto links = [](int count, const std::string& href) {
    std::string html;
    for (int i = 0; i < count; ++i) {
      html += "<link rel=alternate type=application/rss+xml href=\"" + href + "\">\n";
    }
    return html;
  };
  const std::string feed = "<link rel=alternate type=application/atom+xml href=\"/real.xml\">";
  std::string distinct;
  // 250 distinct usable links, more than the candidate limit.
  for (int i = 0; i < 250; ++i) distinct += links(1, "/feed" + std::to_string(i) + ".xml");
  // Each case gives the expected first candidates in order and the total. The limit is 100,
  // reached only by usable links; duplicates written three ways resolve to one address, and a base
  // after the links still applies to them.
  const struct {
    const char* name;
    std::string page;
    std::vector<std::string> first;  // the first candidates, in order
    size_t count;
  } cases[] = {
      {"script links", links(150, "javascript:void(0)") + feed, {"https://site.example/real.xml"}, 1},
      {"other schemes and no address",
       links(60, "mailto:me@site.example") + links(60, "data:text/xml,<rss/>") + links(60, "  ") + feed,
       {"https://site.example/real.xml"},
       1},
      {"one feed over and over, written differently",
       links(80, "/dup.xml") + links(80, "https://site.example/dup.xml") + links(80, "dup.xml") + feed,
       {"https://site.example/dup.xml", "https://site.example/real.xml"},
       2},
      {"a base after the links counts for them",
       links(120, "javascript:x") + feed + "<base href=\"/b/\">",
       {"https://site.example/real.xml"},
       1},
      {"usable ones stop at the limit",
       distinct,
       {"https://site.example/feed0.xml", "https://site.example/feed1.xml"},
       100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<fw::TFeedCandidate> found =
        fw::AnnouncedFeeds("<html><head>" + c.page + "</head></html>", "https://site.example/page.html");
    // ASSERT stops the case here when the count is wrong, so the index loop below never reads past
    // the end.
    ASSERT_EQ(found.size(), c.count);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(found[i].url, c.first[i]);
  }
}

// A feed file handed over names the address to subscribe to: its own, else (to be confirmed) its site's.
TEST(CheckFeedFile, TakesTheAddressTheDocumentNamesAsItsOwn) {
  fwtest::TTempDir dir;
  // url doubles as the expected message for the error cases, and fromSiteLink marks an address
  // taken from the site link, which still needs confirming.
  const struct {
    const char* name;
    std::string content;
    fw::TFeedCheckKind kind;
    std::string url;  // Feed: the address; Error: the message
    bool fromSiteLink;
  } cases[] = {
      {"a self link", kRss, fw::TFeedCheckKind::Feed, "https://news.example/rss.xml", false},
      {"a JSON Feed's feed_url", kJsonFeed, fw::TFeedCheckKind::Feed, "https://blog.example/feed.json",
       false},
      {"a site link only",
       R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>A</title><link href="https://a.example/"/>
          <link rel="self" href="feed.atom"/></feed>)",
       fw::TFeedCheckKind::Feed, "https://a.example/", true},
      {"neither", "<rss><channel><title>T</title><link>/relative</link></channel></rss>",
       fw::TFeedCheckKind::Error, "The file does not name its own address", false},
      {"a text file", "nothing to see", fw::TFeedCheckKind::Error, "Not a feed: it holds no markup", false},
      {"a web page", "<html><body>x</body></html>", fw::TFeedCheckKind::Error,
       "Not a feed: it is an HTML page", false},
      {"a broken JSON Feed", R"({"version": "https://jsonfeed.org/version/1", "items": [)",
       fw::TFeedCheckKind::Error, "Not a feed: it is not valid JSON (unexpected end of text at line 1)",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fw::TFeedCheck check = fw::CheckFeedFile(dir.Write("feed", c.content));
    EXPECT_EQ(check.kind, c.kind);
    // Compares the address for a feed and the message for an error.
    EXPECT_EQ(c.kind == fw::TFeedCheckKind::Feed ? check.url : check.message, c.url);
    EXPECT_EQ(check.fromSiteLink, c.fromSiteLink);
  }
  // A missing file gives an error starting with the quoted path; a directory is rejected as not a
  // file.
  const fw::TFeedCheck missing = fw::CheckFeedFile(dir.File("none.xml"));
  EXPECT_EQ(missing.kind, fw::TFeedCheckKind::Error);
  EXPECT_THAT(missing.message, testing::StartsWith("Cannot open file \"" + dir.File("none.xml") + "\""));
  EXPECT_EQ(fw::CheckFeedFile(dir.Path()).message, "\"" + dir.Path() + "\" is not a file");
}
