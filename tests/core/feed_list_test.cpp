/*
 * Checks AddFeed on a list of two feeds. A table gives, for each input, whether it is added, the
 * URL as taken and the refusal message, and the test derives the expected refusal kind from that
 * message. An added feed must carry defaults and the interval passed in, and must sit where it
 * keeps the list sorted; a refused input must leave the list as it was. Two more tests cover the
 * index after sorting and HandedOverFeedText.
 */
#include <gtest/gtest.h>

#include "core/feed_list.h"

namespace {

// Builds feeds that differ only in url; every other field keeps its default.
std::vector<fw::TFeed> Feeds(std::initializer_list<const char*> urls) {
  std::vector<fw::TFeed> feeds;
  for (const char* url : urls) {
    fw::TFeed feed;
    feed.url = url;
    feeds.push_back(feed);
  }
  return feeds;
}

std::vector<std::string> Urls(const std::vector<fw::TFeed>& feeds) {
  std::vector<std::string> urls;
  for (const fw::TFeed& feed : feeds) urls.push_back(feed.url);
  return urls;
}

struct AddCase {
  const char* name;
  const char* text;
  bool added;
  const char* url;      // as taken
  const char* message;  // when refused
};

constexpr const char* kScheme = "Feed URL must start with HTTP:// or HTTPS://";
constexpr const char* kKnown = "You are already subscribed to this feed";

class AddFeedRules : public testing::TestWithParam<AddCase> {};

TEST_P(AddFeedRules, AcceptOnlyNewWebAddresses) {
  const AddCase& c = GetParam();
  // The known feed is stored in mixed case, so the lowercase cases show that matching ignores
  // letter case.
  auto feeds = Feeds({"http://b.example/rss", "HTTPS://Known.Example/Feed"});
  const auto before = Urls(feeds);
  const fw::TAddFeedOutcome outcome = fw::AddFeed(feeds, c.text, 300);
  EXPECT_EQ(outcome.added, c.added);
  EXPECT_EQ(outcome.url, c.url);
  EXPECT_EQ(outcome.message, c.message);
  const std::string message = c.message;
  // The message decides the kind: kScheme gives NotWebAddress, kKnown gives AlreadySubscribed, and
  // an empty message gives None.
  EXPECT_EQ(outcome.refusal, message == kScheme  ? fw::TAddFeedRefusal::NotWebAddress
                             : message == kKnown ? fw::TAddFeedRefusal::AlreadySubscribed
                                                 : fw::TAddFeedRefusal::None);
  if (!c.added) {
    EXPECT_EQ(Urls(feeds), before);
    return;
  }
  ASSERT_GE(outcome.index, 0);
  const fw::TFeed& feed = feeds[static_cast<size_t>(outcome.index)];
  EXPECT_EQ(feed.url, c.url);
  EXPECT_TRUE(feed.active);
  EXPECT_FALSE(feed.showAllArticles);
  EXPECT_TRUE(feed.keywordSets.empty());
  EXPECT_EQ(feed.lastRefresh, 0);
  EXPECT_EQ(feed.refreshInterval, 300);
  EXPECT_TRUE(std::is_sorted(feeds.begin(), feeds.end(), [](auto& a, auto& b) { return a.url < b.url; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddFeedRules,
    testing::Values(
        AddCase{"Http", "http://a.example/rss", true, "http://a.example/rss", ""},
        AddCase{"HttpsUpperCase", "HTTPS://c.example/x", true, "HTTPS://c.example/x", ""},
        AddCase{"FeedSchemeAnyCase", "FeEd://a.example/rss", true, "http://a.example/rss", ""},
        AddCase{"FeedInFrontOfHttps", "feed:https://s.example/atom", true, "https://s.example/atom", ""},
        AddCase{"FeedInFrontOfHttpAnyCase", "FEED:HTTP://h.example/rss", true, "HTTP://h.example/rss", ""},
        AddCase{"FeedInFrontOfOtherScheme", "feed:ftp://a.example/rss", false, "feed:ftp://a.example/rss",
                kScheme},
        AddCase{"FeedInFrontOfKnownFeed", "feed:https://known.example/feed", false,
                "https://known.example/feed", kKnown},
        AddCase{"Ftp", "ftp://a.example/rss", false, "ftp://a.example/rss", kScheme},
        AddCase{"Empty", "", false, "", kScheme},
        AddCase{"NoScheme", "a.example/rss", false, "a.example/rss", kScheme},
        AddCase{"KnownInOtherCase", "https://known.example/feed", false, "https://known.example/feed",
                kKnown},
        AddCase{"KnownExactly", "http://b.example/rss", false, "http://b.example/rss", kKnown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddFeed, TakesTheIntervalItIsGivenAndReportsThePositionAfterSorting) {
  auto feeds = Feeds({"http://m.example", "http://z.example"});
  const fw::TAddFeedOutcome outcome = fw::AddFeed(feeds, "http://a.example", 10);
  EXPECT_EQ(outcome.index, 0);
  EXPECT_EQ(feeds[0].refreshInterval, 10);
  EXPECT_EQ(Urls(feeds),
            (std::vector<std::string>{"http://a.example", "http://m.example", "http://z.example"}));
}

TEST(HandedOverFeedText, KeepsOnlyTheFirstLineWithoutSurroundingBlanks) {
  // Leading blanks and the trailing CR LF go, only the first line stays, inner blanks stay, and
  // blank lines alone give an empty result.
  EXPECT_EQ(fw::HandedOverFeedText("  http://a.example/rss\r\n"), "http://a.example/rss");
  EXPECT_EQ(fw::HandedOverFeedText("http://a.example/1\r\nhttp://a.example/2\r\n"), "http://a.example/1");
  EXPECT_EQ(fw::HandedOverFeedText("a b"), "a b");
  EXPECT_EQ(fw::HandedOverFeedText("\n\n"), "");
}

}  // namespace
