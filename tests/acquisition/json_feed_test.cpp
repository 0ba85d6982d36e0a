/*
 * Checks that a JSON Feed takes the same path as an XML feed. The document goes through a
 * TXmlParser opened on the text, ExtractArticles hands items to a callback and fills the channel
 * info, and ClassifyDocument then gives the document's kind and a reason. Extract wraps that
 * sequence for the first three tests, which cover field mapping, version 1 and rejected documents.
 * The last test writes temp/temp.xml into a temporary home folder and runs ScanFeed. It checks the
 * admitted articles, the feed's learned title and site, and the error and log line for a broken
 * document.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "acquisition/feed_extraction.h"
#include "acquisition/feed_scan.h"
#include "acquisition/json_feed.h"
#include "acquisition/xml/xml_parser.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"

namespace {

constexpr const char* kFeedUrl = "https://blog.example/feeds/feed.json";

// Holds what one document yields: the items in callback order, the channel info, and the kind with
// the reason text that ClassifyDocument writes.
struct TExtracted {
  fw::Items items;
  fw::TChannelInfo channel;
  fw::TDocumentKind kind = fw::TDocumentKind::Other;
  std::string why;
};

// The document read as the scan reads temp.xml: through the parser's decoding and ExtractArticles.
TExtracted Extract(const std::string& document) {
  fw::TXmlParser parser;
  parser.OpenString(document);
  // Each document gets a fresh counter. The first test only relies on two items getting different
  // ids from it.
  std::atomic<int32_t> ids{0};
  TExtracted out;
  // Seeding the title lets the rejection test prove that a refused document clears the title
  // rather than leaving it untouched.
  out.channel.title = "stale";
  fw::ExtractArticles(
      parser, kFeedUrl, ids,
      [&](fw::TItem& item, bool atom) {
        // Items from a JSON Feed must reach the callback with atom false.
        EXPECT_FALSE(atom);
        out.items.push_back(item);
      },
      &out.channel);
  // Classification runs after extraction on the same parser, so it sees the state extraction left
  // behind.
  out.kind = fw::ClassifyDocument(parser, out.why);
  return out;
}

}  // namespace

TEST(JsonFeed, Version11ItemsAndChannel) {
  // Covers a title with a control character and outer whitespace, relative home_page_url and
  // feed_url, an extension whose nested title must be ignored, numeric id and url values, a
  // non-object element and a null title.
  const TExtracted feed = Extract(R"({
  "version": "https://jsonfeed.org/version/1.1",
  "title": "  The \u001b[31mBlog\n ",
  "home_page_url": "/",
  "feed_url": "feed.json",
  "authors": [{"name": "Ann", "url": "https://ann.example/"}],
  "_extension": {"nested": [1, 2, {"title": "not this"}]},
  "items": [
    {"id": "1", "url": "/posts/1", "external_url": "https://elsewhere.example/1", "title": "First\tpost",
     "content_html": "<p>Hello</p>\n<p>again</p>", "content_text": "Hello", "summary": "Hi",
     "image": "../img/1.png", "banner_image": "/banner.jpg",
     "attachments": [{"url": "https://cdn.example/1.jpg", "mime_type": "image/jpeg"}]},
    {"id": 2, "external_url": "https://elsewhere.example/2", "content_text": "Only text", "summary": "Hi",
     "banner_image": "/banner.jpg"},
    {"id": "tag:blog.example,2026:3", "url": 3, "summary": "Just a summary",
     "attachments": [{"url": "talk.mp3", "mime_type": "audio/mpeg"},
                     {"url": "slides.webp", "mime_type": "image/webp"},
                     {"url": "later.png", "mime_type": "image/png"}]},
    "not an item",
    {"url": "https://blog.example/5", "title": null, "content_html": ""}
  ]
})");
  EXPECT_EQ(feed.kind, fw::TDocumentKind::Feed);
  // The ESC character is dropped and the newline and outer spaces are trimmed, while the visible
  // "[31m" text stays.
  EXPECT_EQ(feed.channel.title, "The [31mBlog");
  // "/" resolved against kFeedUrl gives the site root.
  EXPECT_EQ(feed.channel.siteUrl, "https://blog.example/");
  EXPECT_EQ(feed.channel.selfUrl, "https://blog.example/feeds/feed.json");
  // There are four rows for five elements, because the string element "not an item" yields no
  // item. Row 1: url wins over external_url, content_html over content_text and summary, image
  // over banner_image, and the tab becomes a space. Row 2: external_url is used, the numeric id 2
  // becomes "2", and banner_image is the fallback. Row 3: the numeric url leaves link empty,
  // summary becomes the description, and the first image attachment is chosen, skipping the audio
  // one.
  const struct {
    std::string title, link, guid, description, imageUrl;
  } expected[] = {
      {"First post", "https://blog.example/posts/1", "1", "<p>Hello</p>\n<p>again</p>",
       "https://blog.example/img/1.png"},
      {"", "https://elsewhere.example/2", "2", "Only text", "https://blog.example/banner.jpg"},
      {"", "", "tag:blog.example,2026:3", "Just a summary", "https://blog.example/feeds/slides.webp"},
      {"", "https://blog.example/5", "", "", ""},
  };
  ASSERT_EQ(feed.items.size(), std::size(expected));
  for (size_t i = 0; i < feed.items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(feed.items[i].title, expected[i].title);
    EXPECT_EQ(feed.items[i].link, expected[i].link);
    EXPECT_EQ(feed.items[i].guid, expected[i].guid);
    EXPECT_EQ(feed.items[i].description, expected[i].description);
    EXPECT_EQ(feed.items[i].imageUrl, expected[i].imageUrl);
  }
  // Ids come from the shared counter, so consecutive items differ.
  EXPECT_NE(feed.items[0].id, feed.items[1].id);
}

// Version 1 as feeds still write it: the items' fields are the same, and the document's encoding is read as
// the parser reads any document's.
TEST(JsonFeed, Version1) {
  // A byte order mark precedes the text. The version URL uses http and a trailing slash, and
  // author is a single object rather than an authors array.
  const TExtracted feed = Extract(
      "\xEF\xBB\xBF{\"version\": \"http://jsonfeed.org/version/1/\", \"title\": \"Caf\xC3\xA9\",\n"
      " \"author\": {\"name\": \"Bo\"}, \"items\": [{\"id\": \"a\", \"url\": \"https://x.example/a\",\n"
      " \"title\": \"One\", \"content_text\": \"Line one\\nline two\"}]}");
  EXPECT_EQ(feed.channel.title, "Caf\xC3\xA9");
  // With no home_page_url, siteUrl stays empty.
  EXPECT_EQ(feed.channel.siteUrl, "");
  ASSERT_EQ(feed.items.size(), 1u);
  EXPECT_EQ(feed.items[0].title, "One");
  EXPECT_EQ(feed.items[0].link, "https://x.example/a");
  // The JSON \n escape becomes a real newline in the description.
  EXPECT_EQ(feed.items[0].description, "Line one\nline two");
}

// A document with a fault gives no article, whatever came before the fault, and says why.
TEST(JsonFeed, ADocumentThatIsNoJsonFeedGivesNoArticleAndAReason) {
  const std::string item = R"({"id": "1", "title": "Fine"})";
  std::string deep;
  // 100000 open brackets, far past the reader's nesting bound, so the reason is the nesting error
  // and the stack is never exhausted.
  for (int i = 0; i < 100000; ++i) deep += "[";
  // Each pair is a document and the expected start of its reason. StartsWith is used because the
  // nesting message goes on with the bound and the line. Versions 2 and 10 are refused just like a
  // missing version, so "version/10" does not pass as version 1. An items value that is an object,
  // not an array, counts as holding no items.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version": "https://jsonfeed.org/version/1.1", "items": [)" + item + ",]}",
       "it is not valid JSON (expected a value at line 1)"},
      {R"({"version": "https://jsonfeed.org/version/1.1", "items": [)" + item + "\n",
       "it is not valid JSON (expected ',' or ']' at line 2)"},
      {R"({"version": "https://jsonfeed.org/version/1.1", "items": [)" + deep,
       "it is not valid JSON (nested more"},
      {R"({"items": [)" + item + "]}", "it is JSON, not a JSON Feed"},
      {R"({"version": "https://jsonfeed.org/version/2", "items": [)" + item + "]}",
       "it is JSON, not a JSON Feed"},
      {R"({"version": "https://jsonfeed.org/version/10", "items": []})", "it is JSON, not a JSON Feed"},
      {R"({"version": "https://jsonfeed.org/version/1", "items": {"id": "1"}})", "the feed holds no items"},
      {"{", "it is not valid JSON (expected a member name at line 1)"},
  };
  for (const auto& [document, why] : cases) {
    SCOPED_TRACE(document.substr(0, 80));
    const TExtracted feed = Extract(document);
    // The first cases put a valid item before the fault, and still nothing is extracted.
    EXPECT_TRUE(feed.items.empty());
    EXPECT_THAT(feed.why, testing::StartsWith(why));
    // The title seeded as "stale" is cleared for every rejected document.
    EXPECT_EQ(feed.channel.title, "");
  }
}

// The scan reads a JSON Feed from temp.xml as it reads RSS: its articles are admitted, the feed learns its
// title and site, and a broken one is logged with the reason.
TEST(JsonFeed, TheScanReadsJsonFeeds) {
  // Downloads are off, so ScanFeed works from the temp/temp.xml written below in the prepared home
  // folder.
  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.folders = fw::PrepareHomeFolder(dir.Path(), "");
  state.config.settings.downloadFeeds = false;
  state.config.settings.downloadImages = false;
  fw::TScanContext context;
  context.settings = state.config.settings;
  context.feed.url = kFeedUrl;
  context.feed.showAllArticles = true;
  dir.Write("temp/temp.xml", R"({"version": "https://jsonfeed.org/version/1.1", "title": "Blog",
    "home_page_url": "https://blog.example/",
    "items": [{"id": "1", "url": "/1", "title": "Mars landing"}]})");
  fw::Items admitted;
  fw::ScanFeed(state, context, admitted);
  ASSERT_EQ(admitted.size(), 1u);
  EXPECT_EQ(admitted[0].title, "Mars landing");
  EXPECT_EQ(admitted[0].link, "https://blog.example/1");
  EXPECT_EQ(admitted[0].feedUrl, kFeedUrl);
  EXPECT_EQ(context.feed.title, "Blog");
  EXPECT_EQ(context.feed.siteUrl, "https://blog.example/");
  EXPECT_EQ(context.feed.lastError, "");

  // A later document that is broken or says nothing of itself leaves the title and site known.
  dir.Write("temp/temp.xml", R"({"version": "https://jsonfeed.org/version/1.1", "items": [}])");
  admitted.clear();
  fw::ScanFeed(state, context, admitted);
  EXPECT_TRUE(admitted.empty());
  EXPECT_EQ(context.feed.title, "Blog");
  const std::string why = "it is not valid JSON (expected a value at line 1)";
  // lastError carries the reason after "No articles: ", and the log line names the feed URL in
  // front of the same reason.
  EXPECT_EQ(context.feed.lastError, "No articles: " + why);
  const auto logs = frontend.LogTexts();
  EXPECT_NE(std::find(logs.begin(), logs.end(), std::string("No articles in ") + kFeedUrl + ": " + why),
            logs.end());
}
