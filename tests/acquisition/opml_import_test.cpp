#include <gtest/gtest.h>

#include <algorithm>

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

// Many names on a feed and deep folders: each name once in any letter case, in order; only the innermost
// folders, with the feeds that lost outer ones counted.
TEST(OpmlImport, ManyNamesStayInOrderOnceEachAndOnlyTheInnermostFoldersCount) {
  const size_t deepest = fw::kMaxOpmlFolderNames + 40;
  std::string opml = "<opml><body>";
  for (size_t level = 0; level < deepest; ++level) {
    // Every folder holds a feed; a folder named again further in (in other letters) is no new name.
    opml += "<outline text=\"F" + std::to_string(level % (deepest - 10)) + "\">";
    opml += "<outline xmlUrl=\"http://f" + std::to_string(level) + ".example/rss\"/>";
  }
  opml += "<outline xmlUrl=\"http://many.example/rss\" category=\"";
  for (int i = 0; i < 3000; ++i) opml += (i % 2 == 0 ? "/c" : " C") + std::to_string(i / 2) + ",";
  opml += "f1\"/>";
  for (size_t level = 0; level < deepest; ++level) opml += "</outline>";
  opml += "<outline xmlUrl=\"http://outside.example/rss\"/></body></opml>";
  fwtest::TTempDir dir;
  int64_t deepFeeds = -1;
  const std::vector<fw::TOpmlFeed> feeds = fw::ReadOpmlFeeds(dir.Write("deep.opml", opml), &deepFeeds);
  ASSERT_EQ(feeds.size(), deepest + 2);

  // The folders around the feed at level: F(level) .. F0, innermost first, cut to the limit; names repeat
  // from level deepest - 10 on.
  const auto folderNames = [&](size_t level) {
    std::vector<std::string> names;
    for (size_t i = 0; i < std::min(level + 1, fw::kMaxOpmlFolderNames); ++i) {
      const std::string name = "F" + std::to_string((level - i) % (deepest - 10));
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
  };
  for (const size_t level : {size_t{0}, size_t{1}, fw::kMaxOpmlFolderNames - 1, fw::kMaxOpmlFolderNames,
                             deepest - 10, deepest - 1}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(feeds[level].url, "http://f" + std::to_string(level) + ".example/rss");
    EXPECT_EQ(feeds[level].categories, folderNames(level));
  }
  std::vector<std::string> many;
  for (int i = 0; i < 1500; ++i) many.push_back("c" + std::to_string(i));
  many.push_back("f1");  // the folder F1 is the same name
  for (const std::string& folder : folderNames(deepest - 1)) {
    if (folder != "F1") many.push_back(folder);
  }
  EXPECT_EQ(feeds[deepest].categories, many);
  EXPECT_EQ(feeds[deepest + 1].categories, std::vector<std::string>{});
  EXPECT_EQ(deepFeeds, static_cast<int64_t>(deepest - fw::kMaxOpmlFolderNames + 1));
}

fw::TFeed Subscribed(std::string url, std::string title = "mine") {
  fw::TFeed feed;
  feed.url = std::move(url);
  feed.title = std::move(title);
  feed.refreshInterval = 900;
  return feed;
}

fw::TOpmlFeed Listed(std::string url, std::string title, std::vector<std::string> categories = {}) {
  return {std::move(url), std::move(title), "http://site.example/", std::move(categories)};
}

// Each case: the feeds subscribed, the list read, and the feeds afterwards as "url title [sets]".
TEST(OpmlImport, AddsOnlyNewAddressesWithTheKeywordSetsTheirNamesMatchAndKeepsTheListSorted) {
  const std::vector<fw::TKeywordSet> sets = {{"Science", {}}, {"Linux", {}}, {"LINUX", {}}};
  const struct {
    const char* name;
    std::vector<fw::TFeed> before;
    std::vector<fw::TOpmlFeed> listed;
    int32_t added;
    std::vector<std::string> after;
  } cases[] = {
      {"nothing new leaves the order as it was",
       {Subscribed("http://z.example/rss"), Subscribed("http://a.example/rss")},
       {Listed("http://a.example/rss", "A"), Listed("http://z.example/rss", "Z")},
       0,
       {"http://z.example/rss mine []", "http://a.example/rss mine []"}},
      {"an address in other letters is another feed; a repeat in the list counts once",
       {Subscribed("http://a.example/rss")},
       {Listed("HTTP://A.EXAMPLE/RSS", "Loud"), Listed("http://b.example/rss", "B"),
        Listed("http://b.example/rss", "B again")},
       2,
       {"HTTP://A.EXAMPLE/RSS Loud []", "http://a.example/rss mine []", "http://b.example/rss B []"}},
      {"categories name sets in any letter case, the first set of a name, in the list's order",
       {},
       {Listed("http://c.example/rss", "C", {"linux", "Cooking", "science"})},
       1,
       {"http://c.example/rss C [Linux,Science]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<fw::TFeed> feeds = c.before;
    EXPECT_EQ(fw::AddImportedFeeds(feeds, sets, c.listed), c.added);
    std::vector<std::string> after;
    for (const fw::TFeed& f : feeds) {
      std::string names;
      for (const std::string& n : f.keywordSets) names += (names.empty() ? "" : ",") + n;
      after.push_back(f.url + " " + f.title + " [" + names + "]");
      if (f.title != "mine") {
        EXPECT_EQ(f.siteUrl, "http://site.example/");
        EXPECT_EQ(f.refreshInterval, 300);
        EXPECT_TRUE(f.active);
      }
    }
    EXPECT_EQ(after, c.after);
  }
}

}  // namespace
