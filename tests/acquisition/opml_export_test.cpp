/*
 * Tests OPML export. WriteOpmlFile writes the feeds, and ReadOpmlFeeds must read them back in the
 * same order with URL, title, site and keyword sets as categories. OpmlDocument's exact text is
 * compared in full, and a write that cannot open its file must throw EInOutError naming the path.
 */
#include <gtest/gtest.h>

#include "acquisition/opml_export.h"
#include "acquisition/opml_import.h"
#include "core/errors.h"
#include "helpers/temp_dir.h"

namespace {

// Builds a TFeed from by-value arguments moved into place; site and keyword sets default to empty.
fw::TFeed Feed(std::string url, std::string title, std::string site = {},
               std::vector<std::string> sets = {}) {
  fw::TFeed feed;
  feed.url = std::move(url);
  feed.title = std::move(title);
  feed.siteUrl = std::move(site);
  feed.keywordSets = std::move(sets);
  return feed;
}

constexpr std::time_t kCreated = 1031391751;  // Sat, 07 Sep 2002 09:42:31 GMT

TEST(OpmlExport, WhatIsExportedImportsAsTheSameFeedsInTheSameOrder) {
  // The titles use every XML special character, non-ASCII text and an empty title, to test
  // escaping and the address fallback.
  const std::vector<fw::TFeed> feeds = {
      Feed("https://a.example/rss?x=1&y=2", "Q&A <b> \"quoted\" 'single'", "https://a.example/",
           {"Science", "Linux"}),
      Feed("http://b.example/atom", "Nachrichten \u2013 \u00DCberblick \u65E5\u672C"),
      Feed("http://c.example/feed", ""),  // no title yet: named by its address, which reads back as none
  };
  fwtest::TTempDir dir;
  const std::string path = dir.File("feeds.opml");
  fw::WriteOpmlFile(path, feeds, kCreated);

  const std::vector<fw::TOpmlFeed> back = fw::ReadOpmlFeeds(path);
  ASSERT_EQ(back.size(), feeds.size());
  for (size_t i = 0; i < feeds.size(); ++i) {
    SCOPED_TRACE(feeds[i].url);
    EXPECT_EQ(back[i].url, feeds[i].url);
    EXPECT_EQ(back[i].title, feeds[i].title);
    EXPECT_EQ(back[i].siteUrl, feeds[i].siteUrl);
    EXPECT_EQ(back[i].categories, feeds[i].keywordSets);
  }
}

TEST(OpmlExport, TheDocumentIsPlainOpmlTwoWithEscapedValuesAndNoControlCharacters) {
  // The \x01 and the newline are dropped from the title, and " < & > are escaped. An empty title
  // is replaced by the feed URL in text and title. htmlUrl appears only when a site is set, and
  // category only when there are keyword sets, joined with commas.
  EXPECT_EQ(fw::OpmlDocument({Feed("http://a.example/rss", "\"<\x01&>\n", "", {"Science", "Linux"}),
                              Feed("http://b.example/rss", "", "http://b.example/")},
                             kCreated),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<opml version=\"2.0\">\n"
            "  <head>\n"
            "    <title>Feedwarden subscriptions</title>\n"
            "    <dateCreated>Sat, 07 Sep 2002 09:42:31 GMT</dateCreated>\n"
            "  </head>\n"
            "  <body>\n"
            "    <outline type=\"rss\" text=\"&quot;&lt;&amp;&gt;\" title=\"&quot;&lt;&amp;&gt;\" "
            "xmlUrl=\"http://a.example/rss\" category=\"Science,Linux\"/>\n"
            "    <outline type=\"rss\" text=\"http://b.example/rss\" title=\"http://b.example/rss\" "
            "xmlUrl=\"http://b.example/rss\" htmlUrl=\"http://b.example/\"/>\n"
            "  </body>\n"
            "</opml>\n");
}

TEST(OpmlExport, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  fwtest::TTempDir dir;
  // The parent folder does not exist, so opening the file fails. The message must contain the full
  // path.
  const std::string path = dir.Path() + "/no such folder/feeds.opml";
  try {
    fw::WriteOpmlFile(path, {Feed("http://a.example/rss", "A")}, kCreated);
    FAIL() << "no error";
  } catch (const fw::EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
}

}  // namespace
