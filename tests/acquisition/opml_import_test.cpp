#include <gtest/gtest.h>

#include "acquisition/opml_import.h"
#include "core/errors.h"
#include "helpers/temp_dir.h"

namespace {

const std::string kFixture = FEEDWARDEN_SOURCE_DIR "/tests/acquisition/data/subscriptions.opml";

// A feed as one line, so a mismatch shows which field differs.
std::vector<std::string> Lines(const std::vector<fw::TOpmlFeed>& feeds) {
  std::vector<std::string> lines;
  for (const fw::TOpmlFeed& f : feeds) {
    std::string categories;
    for (const std::string& name : f.categories) categories += (categories.empty() ? "" : ",") + name;
    lines.push_back(f.url + " | " + f.title + " | " + f.siteUrl + " | " + categories);
  }
  return lines;
}

TEST(OpmlImport, TakesEveryWebFeedWithItsTitleSiteAndCategoriesWhateverTheQuotesOrLetterCase) {
  EXPECT_EQ(Lines(fw::ReadOpmlFeeds(kFixture)),
            (std::vector<std::string>{
                "http://news.example.org/world.rss | World news | http://news.example.org/ | News",
                // the category names first, then the folder's, each once
                "https://tech.example.net/feed/atom | Tech | https://tech.example.net/ | Linux,Science,news",
                // the entity is read as the character
                "https://single.example.com/rss?section=a&page=2 | Quoted |  | News",
                // a site that is not a web address is dropped
                "HTTP://LOUD.EXAMPLE.ORG/RSS.XML | Shouting |  | Old export",
                // repeats are the caller's to skip
                "http://news.example.org/world.rss | Repeat |  | Old export",
                "http://subscribed.example.org/rss |  |  | Old export",
            }));
}

TEST(OpmlImport, OnlyOutlinesCountAndTheirValuesLoseControlCharacters) {
  fwtest::TTempDir dir;
  const std::string path = dir.Write(
      "other.opml",
      "<opml><head xmlUrl=\"http://head.example/rss\"/><body>"
      "<link xmlUrl=\"http://link.example/rss\"/>"
      "<outline xmlUrl=\"  http://spaced.example/rss \" title=\"Two&#10;lines&#7;\"/></body></opml>");
  EXPECT_EQ(Lines(fw::ReadOpmlFeeds(path)),
            std::vector<std::string>{"http://spaced.example/rss | Two lines |  | "});
}

TEST(OpmlImport, AFileThatCannotBeReadIsAnErrorNamingIt) {
  fwtest::TTempDir dir;
  const std::string path = dir.Path() + "/missing.opml";
  try {
    fw::ReadOpmlFeeds(path);
    FAIL() << "no error";
  } catch (const fw::EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
}

}  // namespace
