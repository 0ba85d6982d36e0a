/*
 * Tests the article-list helpers: making ids from a millisecond clock and a counter, blanking an
 * article, spotting duplicates by exact title or link, appending a batch under a lock, finding by
 * id, and merging a batch into a list kept in relevance order. The FixedClock fixture pins the
 * clock for each test built on it, so ids and timestamps come out as fixed numbers. The plain TEST
 * cases do not depend on the clock.
 */
#include <gtest/gtest.h>

#include "core/article_list.h"
#include "core/clock.h"

namespace {

// Every test using this fixture sees one unchanging millisecond time from construction to
// destruction, and the destructor passes nullptr to SetClockForTesting when the test ends.
struct FixedClock : testing::Test {
  FixedClock() {
    fw::SetClockForTesting([] { return fw::TMsTime{1796650000000}; });
  }
  ~FixedClock() override { fw::SetClockForTesting(nullptr); }
};

fw::TItem Article(std::string title, std::string link) {
  fw::TItem item;
  item.title = std::move(title);
  item.link = std::move(link);
  return item;
}

}  // namespace

using ArticleIds = FixedClock;

// The clock does not move between the two calls, so the counter alone tells them apart: the first
// id is the clock value plus 1 and the second is the clock value plus 2.
TEST_F(ArticleIds, TheFirstIdIsNowPlusOneAndIdsInOneMillisecondDiffer) {
  std::atomic<int32_t> counter{0};
  EXPECT_EQ(fw::NewArticleId(counter), "1796650000001");
  EXPECT_EQ(fw::NewArticleId(counter), "1796650000002");
}

TEST_F(ArticleIds, ResetArticleClearsEverythingAndGivesANewId) {
  std::atomic<int32_t> counter{0};
  fw::TItem item = Article("t", "l");
  item.rating = 5;
  item.kept = item.read = item.saved = item.ratingChanged = true;
  item.imageNumber = 3;
  // Every field set above must come back empty, zero or false, the id must be freshly taken from
  // the counter, and the timestamp must be the fixed clock converted to a date-time.
  fw::ResetArticle(item, counter);
  EXPECT_EQ(item.id, "1796650000001");
  EXPECT_EQ(item.title, "");
  EXPECT_EQ(item.link, "");
  EXPECT_EQ(item.rating, 0);
  EXPECT_EQ(item.imageNumber, 0);
  EXPECT_FALSE(item.kept || item.read || item.saved || item.ratingChanged);
  EXPECT_DOUBLE_EQ(item.timestamp, fw::MsTimeToDateTime(1796650000000));
}

TEST(ArticleList, SameTitleOrSameLinkIsADuplicate) {
  const fw::Items list = {Article("Title", "http://a"), Article("Other", "http://b")};
  EXPECT_TRUE(fw::IsDuplicate(Article("New title", "http://a"), list));
  EXPECT_TRUE(fw::IsDuplicate(Article("Title", "http://new"), list));
  EXPECT_FALSE(fw::IsDuplicate(Article("title", "HTTP://A"), list));  // exact comparison
  EXPECT_FALSE(fw::IsDuplicate(Article("x", "y"), {}));
}

TEST(ArticleList, AppendPutsTheBatchAtTheEndInOrderAndFindFindsTheFirst) {
  fw::Items articles(5);
  for (int i = 0; i < 5; ++i) articles[i].id = "old" + std::to_string(i);
  fw::Items batch(3);
  for (int i = 0; i < 3; ++i) batch[i].id = "new" + std::to_string(i);
  // The last new article repeats the id of the second old one, so FindArticleById must return the
  // earlier match at index 1 rather than the appended copy at index 7.
  batch[2].id = "old1";
  fw::TRecursiveMutex lock;
  fw::AppendArticles(articles, batch, lock);
  ASSERT_EQ(articles.size(), 8u);
  EXPECT_EQ(articles[5].id, "new0");
  EXPECT_EQ(articles[6].id, "new1");
  EXPECT_EQ(fw::FindArticleById(articles, "new1"), 6);
  EXPECT_EQ(fw::FindArticleById(articles, "old1"), 1);
  EXPECT_EQ(fw::FindArticleById(articles, "absent"), -1);
}

// A merge into a list in relevance order leaves exactly what a stable sort of the list with the batch
// appended leaves: equal figures keep listed articles first and the batch in its own order.
TEST(ArticleList, MergingABatchOrdersAsSortingTheListWithTheBatchAppended) {
  // Each case gives the relevance figures of the listed and the new articles. Titles carry their
  // origin and index, so the compared lists show exactly which article ended up where.
  const struct {
    const char* name;
    std::vector<int32_t> listed;  // in descending order
    std::vector<int32_t> batch;
  } cases[] = {
      {"into an empty list", {}, {5, 9, 5}},
      {"an empty batch", {9, 5}, {}},
      {"ties with listed articles", {9, 7, 7, 3}, {7, 3, 9}},
      {"ties within the batch", {8, 2}, {4, 6, 4, 6}},
      {"new ones at both ends", {50, 40, 30}, {10, 60, 20, 70}},
      {"every figure equal", {1, 1, 1}, {1, 1}},
      {"all above and all below", {0, -5}, {-9, 3, -9, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::Items articles;
    fw::Items batch;
    for (size_t i = 0; i < c.listed.size(); ++i) {
      articles.push_back(Article("listed " + std::to_string(i), ""));
      articles.back().relevance = c.listed[i];
    }
    for (size_t i = 0; i < c.batch.size(); ++i) {
      batch.push_back(Article("new " + std::to_string(i), ""));
      batch.back().relevance = c.batch[i];
    }
    fw::Items expected = articles;
    expected.insert(expected.end(), batch.begin(), batch.end());
    fw::TRecursiveMutex lock;
    fw::SortArticlesByRelevance(expected, lock);
    fw::MergeArticlesByRelevance(articles, batch, lock);
    // Only titles are compared, because articles with equal figures cannot be told apart by
    // relevance alone.
    std::vector<std::string> merged;
    std::vector<std::string> sorted;
    for (const fw::TItem& a : articles) merged.push_back(a.title);
    for (const fw::TItem& a : expected) sorted.push_back(a.title);
    EXPECT_EQ(merged, sorted);
  }
}
