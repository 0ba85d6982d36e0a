// Documents with very many attributes and declarations, and declared values copied into very many tags:
// the same results as a small document gives, and copies bounded by the expansion budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <tuple>
#include <vector>

#include "acquisition/xml/xml_parser.h"
#include "xml_dump.h"

using fwtest::DumpDocument;
using Lines = std::vector<std::string>;

namespace {

struct TWritten {
  std::string name;
  std::string value;
};

// How a tag's attributes are reported: by name, and among equal names the one written last first.
std::string Reported(std::vector<TWritten> written) {
  std::vector<size_t> order(written.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return std::tie(written[a].name, b) < std::tie(written[b].name, a); });
  std::string line;
  for (const size_t i : order) {
    if (!line.empty()) line += ",";
    line += written[i].name + "=" + written[i].value;
  }
  return line;
}

std::string Tag(const std::vector<TWritten>& written) {
  std::string tag = "<t";
  for (const TWritten& a : written) tag += " " + a.name + "=\"" + a.value + "\"";
  return tag + "/>";
}

}  // namespace

TEST(XmlVolume, RepeatedAttributeNamesKeepTheirOrderAndTheLastOneIsFound) {
  // The small case, written out.
  EXPECT_EQ(DumpDocument("<t b=\"1\" a=\"2\" b=\"3\" a=\"4\" c=\"5\" a=\"6\"/>"),
            (Lines{"Empty Tag|t||a=6,a=4,a=2,b=3,b=1,c=5"}));

  // The same rule for tags far larger than any real one, the names repeating irregularly through the tag.
  const char* const names[] = {"b", "a", "c", "ab", "a"};
  for (const size_t count : {size_t{7}, size_t{300}, size_t{fw::TXmlParser::kMaxAttributesPerTag}}) {
    std::vector<TWritten> written;
    for (size_t i = 0; i < count; ++i) written.push_back({names[(i * 3 + i / 7) % 5], std::to_string(i)});
    const Lines parts = DumpDocument(Tag(written));
    ASSERT_EQ(parts.size(), 1u) << count;
    EXPECT_TRUE(parts[0] == "Empty Tag|t||" + Reported(written)) << count;
  }
}

// A tag or a document type declaration far beyond any real one keeps what fits and reads over the rest,
// so that a small document cannot make the parser hold gigabytes; what follows is read as usual.
TEST(XmlVolume, AHugeTagOrDeclarationListKeepsWhatFitsAndReadsOverTheRest) {
  constexpr int kTag = fw::TXmlParser::kMaxAttributesPerTag;
  const int count = 200000;
  std::string doc = "<t";
  for (int i = 0; i < count; ++i) doc += " a=\"" + std::to_string(i) + "\"";
  doc += " z=\"end >\"><next/>";
  fw::TXmlParser parser;
  parser.OpenString(doc);
  parser.Restart();
  ASSERT_TRUE(parser.Next());
  const fw::TAttrList& attrs = parser.PartAttributes();
  ASSERT_EQ(attrs.Count(), kTag);
  EXPECT_EQ(attrs.ValueOf("a"), std::to_string(kTag - 1));  // the last one kept
  int misplaced = 0;
  for (int i = 0; i < kTag; ++i)
    misplaced += attrs.NameAt(i) != "a" || attrs.ValueAt(i) != std::to_string(kTag - 1 - i);
  EXPECT_EQ(misplaced, 0);
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(parser.PartName(), "next");

  constexpr int kDeclarations = fw::TXmlParser::kMaxDeclarations;
  std::string dtd = "<!DOCTYPE r [";
  for (int i = 0; i < kDeclarations + 1000; ++i) dtd += "<!ENTITY e" + std::to_string(i) + " \"v\">";
  dtd += "<!ENTITY e1 \"again\"><!ATTLIST r a CDATA \"dropped\">]><r>&e1;&e" + std::to_string(kDeclarations) +
         ";</r>";
  parser.OpenString(dtd);
  parser.Restart();
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(parser.GeneralEntities().Count(), kDeclarations);
  EXPECT_EQ(parser.Elements().Lookup("r"), nullptr);
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(parser.PartName(), "r");
  EXPECT_EQ(parser.PartAttributes().Count(), 0);
  ASSERT_TRUE(parser.Next());
  // A redeclaration still counts; the dropped name reads as an undeclared one.
  EXPECT_EQ(parser.PartContent(), "againe" + std::to_string(kDeclarations));
}

TEST(XmlVolume, ManyDeclarationsAndRedeclarations) {
  // The small case, written out: a later declaration of the same entity or attribute replaces the earlier.
  EXPECT_EQ(DumpDocument("<!DOCTYPE r [<!ENTITY e2 \"two\"><!ENTITY e1 \"one\"><!ENTITY e2 \"TWO\">"
                         "<!ATTLIST t b CDATA 'B' a CDATA #IMPLIED><!ATTLIST t b CDATA 'B2' c CDATA 'C'>]>"
                         "<t a=\"x\">&e1;&e2;</t>"),
            (Lines{"DTD Declaration|||", "Start Tag|t||a=x,b=B2,c=C", "Text|t|oneTWO|a=x,b=B2,c=C",
                   "End Tag|t|oneTWO|"}));

  // Thousands of them, declared against name order, some twice.
  const int count = 20000;
  std::string doc = "<!DOCTYPE r [";
  for (int i = count - 1; i >= 0; --i)
    doc += "<!ENTITY e" + std::to_string(i) + " \"v" + std::to_string(i) + "\">";
  doc += "<!ENTITY e5 \"again\"><!ATTLIST t";
  std::vector<TWritten> expected = {{"a7", "w"}};
  for (int i = count - 1; i >= 0; --i) {
    const std::string name = "a" + std::to_string(i);
    if (i % 1000 == 0) {
      doc += " " + name + " CDATA \"d" + std::to_string(i) + "\"";
      if (i != 3000) expected.push_back({name, "d" + std::to_string(i)});
    } else {
      doc += " " + name + " CDATA #IMPLIED";
    }
  }
  doc += "><!ATTLIST t a3000 CDATA \"later\">]><t a7=\"w\"";
  // More undeclared attributes than a short list holds, so that the declared values join a long one.
  for (int i = 0; i < 40; ++i) {
    doc += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    expected.push_back({"x" + std::to_string(i), std::to_string(i)});
  }
  doc += ">&e0;&e5;&e" + std::to_string(count - 1) + ";</t>";
  expected.push_back({"a3000", "later"});

  fw::TXmlParser parser;
  parser.OpenString(doc);
  parser.Restart();
  ASSERT_TRUE(parser.Next());
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(fwtest::DumpPart(parser), "Start Tag|t||" + Reported(expected));
  EXPECT_EQ(parser.PartAttributes().Lookup("a7")->valueKind, fw::TAttrValueKind::Implied);
  EXPECT_EQ(parser.PartAttributes().Lookup("a3000")->valueKind, fw::TAttrValueKind::Default);
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(parser.PartContent(), "v0againv" + std::to_string(count - 1));

  const fw::TEntityList& entities = parser.GeneralEntities();
  ASSERT_EQ(entities.Count(), count);
  bool ascending = true;
  for (int i = 1; i < count; ++i) ascending = ascending && entities.NameAt(i - 1) < entities.NameAt(i);
  EXPECT_TRUE(ascending);
  const fw::TElemDef* t = parser.Elements().Lookup("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Count(), count);
  EXPECT_EQ(t->ValueOf("a3000"), "later");
}

// A declared value is copied into every tag that leaves the attribute out (or, when fixed, into every tag):
// those copies are spent from the budget entity expansion spends from, so a small document cannot make the
// parser copy gigabytes. Once the budget is spent, the tags keep what they were written with.
TEST(XmlEntityBounds, DeclaredValuesCopiedIntoTagsSpendTheExpansionBudget) {
  const size_t size = 100 * 1024;
  const std::string big(size, 'y');
  // Each copy costs its length and one; a document this small has the minimum budget.
  const int fit = static_cast<int>(fw::TXmlParser::kMinExpansionBudget / (size + 1));
  const bool entityFitsAfterThem = fw::TXmlParser::kMinExpansionBudget - fit * (size + 1) >= size + 1;
  ASSERT_FALSE(entityFitsAfterThem);  // so that the last case shows the budget is shared

  struct TCase {
    const char* declaration;
    const char* tag;
    fw::TAttrValueKind kind;  // of a tag that got the copy
    const char* without;      // the attribute a of a tag that did not ("-": absent)
  };
  const TCase cases[] = {
      {"CDATA", "<item/>", fw::TAttrValueKind::Default, "-"},
      {"CDATA #FIXED", "<item/>", fw::TAttrValueKind::Fixed, "-"},
      {"CDATA #FIXED", "<item a=\"w\"/>", fw::TAttrValueKind::Fixed, "w"},
  };
  for (const TCase& c : cases) {
    for (const int tags : {10, 150}) {
      std::string doc = "<!DOCTYPE r [<!ENTITY e \"" + std::string(size, 'x') + "\"><!ATTLIST item a " +
                        c.declaration + " \"" + big + "\">]><r>";
      for (int i = 0; i < tags; ++i) doc += c.tag;
      doc += "<after>[&e;]</after></r>";
      fw::TXmlParser parser;
      parser.OpenString(doc);
      for (int pass = 0; pass < 2; ++pass) {  // the budget is per pass
        parser.Restart();
        int copied = 0;
        int others = 0;
        std::string after;
        while (parser.Next()) {
          if (parser.PartName() == "after" && parser.PartKind() == fw::TPartKind::Text)
            after = parser.PartContent();
          if (parser.PartName() != "item") continue;
          const fw::TAttr* a = parser.PartAttributes().Lookup("a");
          if (a && a->value == big && a->valueKind == c.kind) {
            ++copied;
          } else if ((a ? a->value : std::string("-")) == c.without &&
                     (!a || a->valueKind == fw::TAttrValueKind::Normal)) {
            ++others;
          }
        }
        const int expectCopied = std::min(tags, fit);
        EXPECT_EQ(copied, expectCopied) << c.declaration << c.tag << tags;
        EXPECT_EQ(others, tags - expectCopied) << c.declaration << c.tag << tags;
        // The entity after the tags expands only while the copies have left room for it.
        EXPECT_EQ(after.size(), tags == 10 ? size + 2 : 2) << c.declaration << c.tag << tags;
      }
    }
  }
}

namespace {

// Raises its stop flag once it has converted or been shown a given number of values or declarations.
class TStoppingParser : public fw::TXmlParser {
 public:
  explicit TStoppingParser(int after) : after_(after) { SetStopFlag(&stop); }
  std::atomic<bool> stop{false};
  int calls = 0;

 protected:
  void ConvertText(std::string_view text, std::string& out) override {
    Count();
    fw::TXmlParser::ConvertText(text, out);
  }
  void DeclarationFound(const fw::TDeclarationInfo&) override { Count(); }

 private:
  void Count() {
    if (++calls == after_) stop = true;
  }
  int after_;
};

}  // namespace

// A reader that gives up (the program is closing) is not held by one huge tag or declaration list: the
// part in progress stops early and the document then reads as ended.
TEST(XmlVolume, AStopEndsAHugeTagOrDeclarationListAtOnce) {
  constexpr int kMany = 200000;
  std::string tag = "<t";
  for (int i = 0; i < kMany; ++i) tag += " a" + std::to_string(i) + "=\"v\"";
  tag += "/><after/>";
  TStoppingParser inTag(100);
  inTag.OpenString(tag);
  inTag.Restart();
  ASSERT_TRUE(inTag.Next());
  EXPECT_LT(inTag.calls, 200);  // the values after the stop are not converted
  EXPECT_FALSE(inTag.Next());

  std::string doctype = "<!DOCTYPE r [";
  for (int i = 0; i < kMany; ++i) doctype += "<!-- c --><!ENTITY e" + std::to_string(i) + " \"x\">";
  doctype += "]><r>&e1;</r>";
  TStoppingParser inDeclarations(100);
  inDeclarations.OpenString(doctype);
  inDeclarations.Restart();
  ASSERT_TRUE(inDeclarations.Next());
  EXPECT_LT(inDeclarations.GeneralEntities().Count(), 200);
  EXPECT_FALSE(inDeclarations.Next());
}
