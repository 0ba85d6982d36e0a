#include "core/word_link_index.h"

#include <gtest/gtest.h>

#include <random>

#include "core/data_files.h"
#include "core/home_folder.h"
#include "helpers/literal_relevance.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"
#include "relevance/relationship_relevance.h"

namespace {

using fw::TWordLink;
using fw::TWordLinks;

TEST(WordLinkIndex, FindsTheFirstLinkOfAPairInTheDirectionStored) {
  const TWordLinks links = {{0, 1, 5}, {1, 0, 6}, {0, 1, 7}, {2, 3, 8}, {0, 1, 9}};
  fw::TWordLinkIndex index;
  index.Rebuild(links);
  struct TCase {
    int32_t a, b, link;
  } cases[] = {
      {0, 1, 0},    // the first of three links of the pair
      {1, 0, 1},    // the other direction is a link of its own
      {2, 3, 3},    //
      {3, 2, -1},   // stored one way only
      {0, 2, -1},   // never linked
      {-1, 0, -1},  // no word
      {7, 9, -1},   // past every word
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(index.Find(links, c.a, c.b), c.link) << c.a << "->" << c.b;
  }
  // Walks see each pair once, through its first link, in the order the links were added.
  const fw::TLinksFrom from0 = index.From(0);
  EXPECT_EQ(std::vector<int32_t>(from0.words.begin(), from0.words.end()), std::vector<int32_t>{1});
  EXPECT_EQ(std::vector<int32_t>(from0.links.begin(), from0.links.end()), std::vector<int32_t>{0});
  EXPECT_TRUE(index.From(3).words.empty());
  EXPECT_TRUE(index.From(-5).words.empty());
}

// Appends, shrinks and duplicates in random order; after every step the index answers as a search from the
// start of the array does, for every pair, and From lists exactly the first links in the order added.
TEST(WordLinkIndex, AgreesWithASearchFromTheStartThroughGrowthAndShrinking) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int32_t> word(0, 11);
  TWordLinks links;
  fw::TWordLinkIndex index;
  for (int step = 0; step < 60; ++step) {
    const int action = step % 10 == 9 ? 2 : 1;
    if (action == 1) {
      for (int k = random() % 40; k >= 0; --k) {
        links.push_back(TWordLink{word(random), word(random), static_cast<int8_t>(1 + random() % 9)});
      }
      index.Sync(links);
    } else {
      links.resize(links.size() / 2);
      index.Sync(links);
    }
    ASSERT_TRUE(index.Covers(links));
    for (int32_t a = 0; a <= 11; ++a) {
      std::vector<int32_t> firstLinks;
      for (int32_t b = 0; b <= 11; ++b) {
        const int32_t expected = fwtest::LiteralFindWordLink(links, a, b);
        ASSERT_EQ(index.Find(links, a, b), expected) << "step " << step << ": " << a << "->" << b;
      }
      for (size_t i = 0; i < links.size(); ++i) {
        if (links[i].wordA == a &&
            fwtest::LiteralFindWordLink(links, a, links[i].wordB) == static_cast<int32_t>(i)) {
          firstLinks.push_back(static_cast<int32_t>(i));
        }
      }
      const fw::TLinksFrom from = index.From(a);
      ASSERT_EQ(from.words.size(), from.links.size());
      std::vector<int32_t> walked(from.links.begin(), from.links.end());
      for (size_t k = 0; k < from.words.size(); ++k) {
        ASSERT_EQ(from.words[k], links[static_cast<size_t>(from.links[k])].wordB);
      }
      ASSERT_EQ(walked, firstLinks) << "step " << step << ", word " << a;
    }
  }
}

TEST(FindWordLink, AnswersRightlyEvenWhenTheLinksWereReplacedWithoutARebuild) {
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.data.wordLinks = {{0, 1, 5}};
  state.data.wordLinkIndex.Rebuild(state.data.wordLinks);
  state.data.wordLinks = {{2, 3, 5}, {0, 1, 4}};
  EXPECT_EQ(fw::FindWordLink(state.data, 0, 1), 1);
  EXPECT_EQ(fw::FindWordLink(state.data, 2, 3), 0);
}

TEST(FindWordLink, WorksOnLinksLoadedAtStartUp) {
  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.folders = fw::PrepareHomeFolder(dir.Path(), "");
  dir.Write("data/wordweightings.dat", "APPLE=1\r\nPEAR=2\r\nPLUM=3\r\n");
  dir.Write("data/wordlinks.dat", "0,2=5\r\n2,0=5\r\n0,2=9\r\n1,2=-3\r\n");
  fw::LoadWordWeights(state);
  fw::LoadWordLinks(state);
  EXPECT_TRUE(state.data.wordLinkIndex.Covers(state.data.wordLinks));
  EXPECT_EQ(fw::FindWordLink(state.data, 0, 2), 0);
  EXPECT_EQ(fw::FindWordLink(state.data, 1, 2), 3);
  EXPECT_EQ(fw::FindWordLink(state.data, 2, 1), -1);
}

}  // namespace
