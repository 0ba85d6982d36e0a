// Extraction measured against the expectations a widely used feed parser's own test documents carry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_parser.h"
#include "core/text.h"
#include "helpers/corpus_tsv.h"

// The rows whose expected value is plainly the text or attribute our extraction reads: an entry's title or
// its main link, found as is in the document. Prints the tally; most of them must match.
TEST(FeedCorpus, TitlesAndLinksMatchTheFeedParserExpectations) {
  const std::string dir = std::string(FEEDWARDEN_CORPUS_DIR) + "/feedparser";
  std::ifstream manifest(dir + "/MANIFEST.tsv");
  if (!manifest) GTEST_SKIP() << "no corpus at " << dir;
  std::string line;
  std::getline(manifest, line);
  std::map<std::string, int> tally;
  int checked = 0;
  int met = 0;
  while (std::getline(manifest, line)) {
    const std::vector<std::string> col = fwtest::SplitTabs(line);
    if (col.size() < 10) continue;
    const std::string& field = col[2];
    const std::string& xmlText = col[8];
    if (col[4] != "eq" || (xmlText != "same" && xmlText != "trimmed")) continue;
    if (field != "title" && field != "title_detail.value" && field != "link" && field != "links[0].href")
      continue;
    const std::string expected = fw::Trim(fwtest::UnescapeTsv(col[3]));
    ++checked;
    fw::TXmlParser parser;
    parser.OpenFile(dir + "/" + col[0]);
    std::atomic<int32_t> ids{0};
    fw::Items items;
    fw::ExtractArticles(parser, "http://127.0.0.1:8097/" + col[0], ids,
                        [&](fw::TItem& item, bool) { items.push_back(item); });
    const size_t entry = std::stoul(col[1]);
    if (entry >= items.size()) {
      ++tally["entry not found"];
      if (std::getenv("FEEDWARDEN_CORPUS_VERBOSE"))
        std::cout << col[0] << ": entry " << entry << " not found\n";
      continue;
    }
    const std::string& got = field.rfind("title", 0) == 0 ? items[entry].title : items[entry].link;
    if (fw::Trim(got) == expected) {
      ++met;
    } else {
      ++tally[std::string(field.rfind("title", 0) == 0 ? "title" : "link") + " differs"];
      if (std::getenv("FEEDWARDEN_CORPUS_VERBOSE")) {
        std::cout << col[0] << ": expected [" << expected << "] got [" << got << "]\n";
      }
    }
  }
  std::cout << "feed parser expectations: " << met << " of " << checked << " met\n";
  for (const auto& [reason, n] : tally) std::cout << "  missed, " << reason << ": " << n << "\n";
  EXPECT_GT(checked, 100);
  EXPECT_GE(met * 100, checked * 85);
}
