// The part stream: what each kind of part sets and what it keeps from the part before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/xml/xml_parser.h"
#include "xml_dump.h"

using fwtest::DumpDocument;
using Lines = std::vector<std::string>;

TEST(XmlParts, EachKindSetsItsOwnFieldsAndKeepsTheRest) {
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<?xml-stylesheet href=\"a.css\" type=\"text/css\"?>\n"
      "<!DOCTYPE rss>\n"
      "<rss v=\"2\"><title>A</title><!-- note --><description/>"
      "<t><![CDATA[ <b>x</b> ]]></t>tail</rss>";
  EXPECT_EQ(DumpDocument(doc),
            (Lines{
                "XML Prolog|||encoding=utf-8,version=1.0",
                "PI|xml-stylesheet|href=\"a.css\" type=\"text/css\"|href=a.css,type=text/css",
                // name and content cleared, attributes kept from the instruction
                "DTD Declaration|||href=a.css,type=text/css",
                "Start Tag|rss||v=2",
                "Start Tag|title||",
                "Text|title|A|",
                "End Tag|title|A|",
                // a comment changes nothing
                "Comment|title|A|",
                // an empty tag keeps the content of the part before
                "Empty Tag|description|A|",
                "Start Tag|t|A|",
                "CDATA|t| <b>x</b> |",
                "End Tag|t| <b>x</b> |",
                "Text|t|tail|",
                "End Tag|rss|tail|",
            }));
}

TEST(XmlParts, WhiteSpaceOnlyTextClearsTheContentWithoutBeingReported) {
  EXPECT_EQ(DumpDocument("<i><title>A</title>\n  <description/></i>"),
            (Lines{"Start Tag|i||", "Start Tag|title||", "Text|title|A|", "End Tag|title|A|",
                   "Empty Tag|description||", "End Tag|i||"}));
  // With collapsing off the white space is an ordinary text part.
  EXPECT_EQ(DumpDocument("<a> x \n y </a>\n", false),
            (Lines{"Start Tag|a||", "Text|a| x \n y |", "End Tag|a| x \n y |", "Text|a|\n|"}));
  // With it on, text is trimmed and runs of white space become one space; CDATA is left alone.
  EXPECT_EQ(DumpDocument("<a>\t one \r\n  two\t</a><b><![CDATA[ x \n y ]]></b>"),
            (Lines{"Start Tag|a||", "Text|a|one two|", "End Tag|a|one two|", "Start Tag|b|one two|",
                   "CDATA|b| x \n y |", "End Tag|b| x \n y |"}));
}

TEST(XmlParts, TagsAndTheirAttributes) {
  struct TCase {
    const char* doc;
    const char* first;  // the first part
  };
  const TCase cases[] = {
      {"<a href=\"x\"/>", "Empty Tag|a||href=x"},
      {"<br/>", "Empty Tag|br||"},
      {"<br />", "Empty Tag|br||"},
      {"</a>", "End Tag|a||"},
      // sorted by name, either quote, a '>' inside a value, spaces around '='
      {"<m:t z='1' a = \"2\" m=\"a>b\">", "Start Tag|m:t||a=2,m=a>b,z=1"},
      // white space in values becomes spaces; references are decoded once
      {"<a t=\"x\ty\nz\" u=\"&lt;&amp;amp;&#38;#38;\">", "Start Tag|a||t=x y z,u=<&amp;&#38;"},
      // a stray character ends the attribute list
      {"<a x=\"1\" ! y=\"2\">", "Start Tag|a||x=1"},
      // an attribute without a quoted value ends at the tag's end and does not swallow what follows
      {"<a x y=1>text<b z=\"2\"/>", "Start Tag|a||x="},
      {"<input disabled/>", "Empty Tag|input||disabled="},
      // unclosed constructs run to the end of the document
      {"<a x=\"1", "Start Tag|a||x=1"},
      {"<a", "Start Tag|a||"},
      {"<", "Start Tag|||"},
      // duplicates are kept, the later one first
      {"<a x=\"1\" x=\"2\"/>", "Empty Tag|a||x=2,x=1"},
  };
  for (const TCase& c : cases) {
    const Lines parts = DumpDocument(c.doc);
    ASSERT_FALSE(parts.empty()) << c.doc;
    EXPECT_EQ(parts[0], c.first) << c.doc;
  }
  EXPECT_EQ(DumpDocument("<a x y=1>text<b z=\"2\"/>"),
            (Lines{"Start Tag|a||x=", "Text|a|text|x=", "Empty Tag|b|text|z=2"}));
}

TEST(XmlParts, AttributeListLookups) {
  fw::TXmlParser parser;
  parser.OpenString("<media:thumbnail url=\"http://x/a.jpg\" width=\"80\" height=\"60\"/>");
  parser.Restart();
  ASSERT_TRUE(parser.Next());
  const fw::TAttrList& attrs = parser.PartAttributes();
  ASSERT_EQ(attrs.Count(), 3);
  EXPECT_EQ(attrs.NameAt(0), "height");
  EXPECT_EQ(attrs.ValueAt(2), "80");
  EXPECT_EQ(attrs.NameAt(3), "");
  EXPECT_EQ(attrs.ValueAt(-1), "");
  EXPECT_EQ(attrs.ValueOf("url"), "http://x/a.jpg");
  EXPECT_EQ(attrs.ValueOf("URL"), "");  // exact, case-sensitive
  ASSERT_NE(attrs.Lookup("width"), nullptr);
  EXPECT_EQ(attrs.Lookup("width")->valueKind, fw::TAttrValueKind::Normal);
  EXPECT_EQ(attrs.Lookup("nope"), nullptr);
  // Positions: the part's first byte and the byte after it.
  EXPECT_EQ(parser.PartStart(), parser.Document().data());
  EXPECT_EQ(parser.PartEnd(), parser.Document().data() + parser.Document().size());
  EXPECT_FALSE(parser.Next());
  EXPECT_FALSE(parser.Next());  // and stays at the end
}

TEST(XmlParts, PrologAndProcessingInstructions) {
  fw::TXmlParser parser;
  parser.OpenString(
      "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?><?php echo 1 ?><r/>");
  parser.Restart();
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(parser.PartKind(), fw::TPartKind::Prolog);
  EXPECT_EQ(parser.Version(), "1.0");
  EXPECT_EQ(parser.Encoding(), "windows-1252");
  EXPECT_TRUE(parser.Standalone());
  EXPECT_EQ(parser.DocumentEncoding(), "WINDOWS-1252");
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(parser.PartKind(), fw::TPartKind::ProcessingInstruction);
  EXPECT_EQ(parser.PartName(), "php");
  EXPECT_EQ(parser.PartContent(), "echo 1 ");
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(parser.PartKind(), fw::TPartKind::EmptyTag);
  // "<?xml" must be followed by white space to be the declaration.
  EXPECT_EQ(DumpDocument("<?xmlfoo a=\"1\"?>")[0], "PI|xmlfoo|a=\"1\"|a=1");
}

TEST(XmlParts, UnclosedAndStrayMarkupNeverStopsTheWalk) {
  const char* docs[] = {
      "<!-- never closed <a>x</a>",
      "<![CDATA[ never closed",
      "<?pi never closed",
      "<!DOCTYPE r [ <!ENTITY",
      "<a b='>",
      "&",
      "&#",
      "&#x;",
      "]]>",
      "<!>",
      "<!-->",
      "<?",
      "<?xml ",
      "<!DOCTYPE",
      "<!DOCTYPE r [ %",
  };
  for (const char* doc : docs) {
    fw::TXmlParser parser;
    parser.OpenString(doc);
    parser.Restart();
    int parts = 0;
    while (parser.Next()) ASSERT_LT(++parts, 100) << doc;
  }
  // An unclosed comment hides the rest of the document.
  EXPECT_EQ(DumpDocument("<a>x</a><!-- <b>y</b>").back(), "Comment|a|x|");
}
