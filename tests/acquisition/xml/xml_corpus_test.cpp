// Every document of the shared corpus (real feeds, feedparser's cases, the W3C conformance suite) is read
// to its end, and the well-formed real feeds yield the items a conforming parser finds in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/xml/xml_parser.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = FEEDWARDEN_CORPUS_DIR;

// Walks the document twice (the second time after Restart); returns the part count of the first pass and
// how many item/entry elements it met.
struct TWalk {
  size_t parts = 0;
  size_t items = 0;
};

TWalk Walk(const fs::path& path) {
  fw::TXmlParser parser;
  EXPECT_TRUE(parser.OpenFile(path.string())) << path;
  // Every part consumes at least one byte of the document or of expanded entity text, which is bounded.
  const size_t bound = parser.Document().size() * 11 + fw::TXmlParser::kMinExpansionBudget + 16;
  TWalk walk;
  for (int pass = 0; pass < 2; ++pass) {
    parser.Restart();
    size_t parts = 0;
    size_t items = 0;
    while (parser.Next()) {
      if (++parts > bound) {
        ADD_FAILURE() << "no end in sight: " << path;
        return walk;
      }
      const fw::TPartKind kind = parser.PartKind();
      if ((kind == fw::TPartKind::StartTag || kind == fw::TPartKind::EmptyTag) &&
          (fw::SameText(parser.PartName(), "item") || fw::SameText(parser.PartName(), "entry"))) {
        ++items;
      }
    }
    EXPECT_FALSE(parser.Next()) << path;
    if (pass == 0) {
      walk = {parts, items};
    } else {
      EXPECT_EQ(parts, walk.parts) << "a second pass differs: " << path;
    }
  }
  return walk;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

}  // namespace

TEST(XmlCorpus, EveryFileIsReadToItsEnd) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus << " (../shared/corpus)";
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    if (!entry.is_regular_file()) continue;
    Walk(entry.path());
    ++files;
  }
  EXPECT_GT(files, 4000u);
}

TEST(XmlCorpus, RealFeedsYieldTheirItems) {
  const fs::path index = kCorpus / "real" / "INDEX.tsv";
  if (!fs::is_regular_file(index)) GTEST_SKIP() << "no corpus index at " << index;
  std::ifstream in(index);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = SplitTabs(line);
  std::map<std::string, size_t> column;
  for (size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
  size_t checked = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> row = SplitTabs(line);
    if (row.size() < header.size() || !row[column["xml_parse"]].starts_with("yes")) continue;
    const TWalk walk = Walk(kCorpus / "real" / row[column["file"]]);
    EXPECT_EQ(std::to_string(walk.items), row[column["items_named"]]) << row[column["file"]];
    ++checked;
  }
  EXPECT_GT(checked, 80u);
}
