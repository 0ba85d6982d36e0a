/*
 * Checks how typed keyword text becomes stored lines. KeywordLinesFromText splits at CRLF or LF,
 * drops repeats that differ only in case (keeping the first typed), and sorts ignoring case.
 * KeywordLinesText joins the lines back. Also checks that feeds drop keyword-set names that are no
 * longer defined, and that the sample catalogue has its nine tabs of distinct http or https
 * addresses.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/keyword_lines.h"
#include "core/sample_feeds.h"

namespace {

using Lines = std::vector<std::string>;

struct LinesCase {
  const char* name;
  const char* typed;
  Lines stored;
};

class KeywordLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(KeywordLinesTest, TypedTextBecomesSortedDistinctLines) {
  EXPECT_EQ(fw::KeywordLinesFromText(GetParam().typed), GetParam().stored);
}

// In 'b', 'a', 'B' the lowercase 'b', typed first, survives. A blank line between lines is kept
// once and sorts first, while the empty piece after a final line break is no line.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordLinesTest,
    testing::Values(
        LinesCase{"FirstTypedOfEqualLinesSurvives", "b\r\na\r\nB\r\n", {"a", "b"}},
        LinesCase{"LineFeedsAlone", "b\na\nB", {"a", "b"}},
        LinesCase{"EmptyLineKeptOnceAndFirst", "mars,rover\r\n\r\nnasa\r\n\r\n", {"", "mars,rover", "nasa"}},
        LinesCase{"LastPieceOnlyWhenNotEmpty", "zeta\r\nalpha", {"alpha", "zeta"}},
        LinesCase{"NothingTyped", "", {}},
        LinesCase{"CaseIgnoredInOrder", "Beta\r\nalpha\r\nGamma\r\n", {"alpha", "Beta", "Gamma"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeywordLines, ShownLinesReadBackUnchanged) {
  const Lines lines{"", "film,!cartoon", "iran,nuclear"};
  // Stored lines are already sorted and distinct, so joining and splitting them again changes
  // nothing.
  EXPECT_EQ(fw::KeywordLinesFromText(fw::KeywordLinesText(lines, "\r\n")), lines);
}

TEST(KeywordLines, FeedsLoseOnlyTheSetsThatAreGone) {
  std::vector<fw::TFeed> feeds(2);
  feeds[0].keywordSets = {"Space", "Security", "space"};
  feeds[1].keywordSets = {"Gone"};
  const std::vector<fw::TKeywordSet> sets{{"Space", {}}, {"Sport", {}}};
  // 'Security' and 'Gone' name no defined set, and 'space' differs from 'Space' only in case, so
  // it goes too.
  fw::DropMissingKeywordSets(feeds, sets);
  EXPECT_EQ(feeds[0].keywordSets, Lines{"Space"});  // names are compared exactly
  EXPECT_TRUE(feeds[1].keywordSets.empty());
}

TEST(SampleFeeds, NineTopicsOfDistinctWebAddresses) {
  const auto& tabs = fw::SampleFeedCatalogue();
  std::vector<std::string> captions;
  std::vector<size_t> sizes;
  std::set<std::string> seen;
  for (const fw::TSampleFeedTab& tab : tabs) {
    captions.emplace_back(tab.caption);
    sizes.push_back(tab.urls.size());
    for (const char* url : tab.urls) {
      const std::string u(url);
      EXPECT_TRUE(u.starts_with("http://") || u.starts_with("https://")) << u;
      // The insert fails on a repeat, so an address listed twice, even in two different tabs, is
      // reported.
      EXPECT_TRUE(seen.insert(u).second) << "twice: " << u;
    }
  }
  EXPECT_EQ(captions, (Lines{"News", "Newspapers", "Politics", "Business", "Technology", "Science", "Culture",
                             "Sport", "Misc"}));
  // 112 addresses in all, listed in caption order.
  EXPECT_EQ(sizes, (std::vector<size_t>{8, 10, 4, 17, 13, 12, 21, 21, 6}));
}

}  // namespace
