// Every document of the shared corpus (real feeds, feedparser's cases, the W3C conformance suite) is read
// to its end, and the well-formed real feeds yield the items and texts a conforming parser finds in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/xml/xml_parser.h"
#include "acquisition/xml/xml_text.h"
#include "core/cp1252.h"
#include "core/text.h"
#include "helpers/corpus_tsv.h"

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

// The text of an item's title, link and description (RSS) or content (Atom) children, and an Atom link's
// href, read the way a conforming parser reports them, but through our parser.
struct TItemTexts {
  std::string title;
  std::string link;
  std::string description;
};

std::vector<TItemTexts> ReadItems(const fs::path& path) {
  fw::TXmlParser parser;
  parser.OpenFile(path.string());
  parser.Restart();
  std::vector<TItemTexts> items;
  struct TOpenItem {
    size_t depth;
    size_t index;
    bool atom;
  };
  std::vector<TOpenItem> open;
  size_t depth = 0;
  std::string* capture = nullptr;
  size_t captureDepth = 0;
  while (parser.Next()) {
    const fw::TPartKind kind = parser.PartKind();
    const std::string& name = parser.PartName();
    if (kind == fw::TPartKind::Text || kind == fw::TPartKind::Cdata) {
      if (capture) *capture += parser.PartContent();
      continue;
    }
    if (kind == fw::TPartKind::EndTag) {
      if (capture && depth == captureDepth) capture = nullptr;
      if (!open.empty() && open.back().depth == depth) open.pop_back();
      --depth;
      continue;
    }
    if (kind != fw::TPartKind::StartTag && kind != fw::TPartKind::EmptyTag) continue;
    ++depth;
    if (fw::SameText(name, "item") || fw::SameText(name, "entry")) {
      items.emplace_back();
      open.push_back({depth, items.size() - 1, fw::SameText(name, "entry")});
    } else if (!open.empty() && depth == open.back().depth + 1) {
      TItemTexts& item = items[open.back().index];
      const bool atom = open.back().atom;
      std::string* field = nullptr;
      if (fw::SameText(name, "title")) field = &item.title;
      if (fw::SameText(name, atom ? "content" : "description")) field = &item.description;
      if (!atom && fw::SameText(name, "link")) field = &item.link;
      if (atom && fw::SameText(name, "link")) {
        const fw::TAttrList& attrs = parser.PartAttributes();
        for (int i = 0; i < attrs.Count(); ++i) {
          if (fw::SameText(attrs.NameAt(i), "href")) item.link = attrs.ValueAt(i);
        }
      }
      if (field) {
        field->clear();
        capture = field;
        captureDepth = depth;
      }
    }
    if (kind == fw::TPartKind::EmptyTag) {
      if (capture && depth == captureDepth) capture = nullptr;
      --depth;
    }
  }
  return items;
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
  const std::vector<std::string> header = fwtest::SplitTabs(line);
  std::map<std::string, size_t> column;
  for (size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
  size_t checked = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> row = fwtest::SplitTabs(line);
    if (row.size() < header.size() || !row[column["xml_parse"]].starts_with("yes")) continue;
    const TWalk walk = Walk(kCorpus / "real" / row[column["file"]]);
    EXPECT_EQ(std::to_string(walk.items), row[column["items_named"]]) << row[column["file"]];
    ++checked;
  }
  EXPECT_GT(checked, 80u);
}

TEST(XmlCorpus, RealFeedsGiveTheTextsOfAConformingParser) {
  const fs::path reference = kCorpus / "real" / "REFERENCE.tsv";
  if (!fs::is_regular_file(reference)) GTEST_SKIP() << "no corpus reference at " << reference;
  // Only documents whose bytes are what they say they are: UTF-8, or true ISO-8859-1.
  std::map<std::string, bool> usable;
  {
    std::ifstream in(kCorpus / "real" / "INDEX.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const std::vector<std::string> row = fwtest::SplitTabs(line);
      if (row.size() < 12) continue;
      const std::string encoding = fw::LowerCase(row[10]);
      const bool utf8 = (encoding.starts_with("declared utf-8") || encoding.starts_with("no declaration")) &&
                        encoding.find("bytes valid utf-8") != std::string::npos;
      usable[row[0]] = utf8 || encoding == "declared iso-8859-1; bytes not valid utf-8";
    }
  }
  std::ifstream in(reference);
  std::string line;
  std::getline(in, line);
  std::string currentFile;
  std::vector<TItemTexts> items;
  size_t compared = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> row = fwtest::SplitTabs(line);
    if (row.size() < 11 || !usable[row[0]]) continue;
    const std::string& quirks = row[10];
    if (quirks.find("item-inside-item") != std::string::npos) continue;
    if (row[0] != currentFile) {
      currentFile = row[0];
      items = ReadItems(kCorpus / "real" / currentFile);
    }
    const size_t index = std::stoul(row[1]);
    ASSERT_LT(index, items.size()) << currentFile;
    const bool atom = row[2] == "entry";
    const struct {
      const char* quirkName;
      const std::string& expected;
      const std::string& actual;
      bool collapsed;
    } fields[] = {
        {"title", row[3], items[index].title, true},
        {"link", row[4], items[index].link, !atom},  // an attribute value is not collapsed
        {atom ? "content" : "description", row[5], items[index].description, true},
    };
    for (const auto& field : fields) {
      // CDATA is passed through uncollapsed, and markup inside the element splits the text: not comparable.
      if (quirks.find(std::string("cdata:") + field.quirkName) != std::string::npos ||
          quirks.find(std::string("markup:") + field.quirkName) != std::string::npos) {
        continue;
      }
      std::string expected = fwtest::UnescapeTsv(field.expected);
      if (field.collapsed) fw::CollapseSpaces(expected);
      EXPECT_EQ(field.actual, expected) << currentFile << " item " << index << " " << field.quirkName;
      ++compared;
    }
  }
  EXPECT_GT(compared, 3000u);
}
