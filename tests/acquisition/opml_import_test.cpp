#include <gtest/gtest.h>

#include "acquisition/opml_import.h"
#include "core/errors.h"
#include "helpers/temp_dir.h"

namespace {

const std::string kFixture = FEEDWARDEN_SOURCE_DIR "/tests/acquisition/data/subscriptions.opml";

TEST(OpmlImport, TakesEveryWebAddressOfTheOutlinesWhateverTheQuotesOrLetterCase) {
  EXPECT_EQ(fw::OpmlFeedAddresses(kFixture),
            (std::vector<std::string>{
                "http://news.example.org/world.rss",
                "https://tech.example.net/feed/atom",
                "https://single.example.com/rss?section=a&page=2",  // the entity is read as the character
                "HTTP://LOUD.EXAMPLE.ORG/RSS.XML",
                "http://news.example.org/world.rss",  // repeats are the caller's to skip
                "http://subscribed.example.org/rss",
            }));
}

TEST(OpmlImport, OnlyOutlinesCount) {
  fwtest::TTempDir dir;
  const std::string path = dir.Write("other.opml",
                                     "<opml><head xmlUrl=\"http://head.example/rss\"/><body>"
                                     "<link xmlUrl=\"http://link.example/rss\"/>"
                                     "<outline xmlUrl=\"  http://spaced.example/rss \"/></body></opml>");
  EXPECT_EQ(fw::OpmlFeedAddresses(path), std::vector<std::string>{"http://spaced.example/rss"});
}

TEST(OpmlImport, AFileThatCannotBeReadIsAnErrorNamingIt) {
  fwtest::TTempDir dir;
  const std::string path = dir.Path() + "/missing.opml";
  try {
    fw::OpmlFeedAddresses(path);
    FAIL() << "no error";
  } catch (const fw::EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
}

}  // namespace
