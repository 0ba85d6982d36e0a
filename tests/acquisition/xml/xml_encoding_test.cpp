// Which documents are converted from UTF-8 to Windows-1252, and how bytes that are not UTF-8 come out.
#include <gtest/gtest.h>

#include <string>

#include "acquisition/xml/xml_parser.h"
#include "xml_dump.h"

using fwtest::LastContent;

TEST(XmlEncoding, TheDeclarationDecidesWhetherTextIsConverted) {
  const std::string body = "<t>caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D</t>";
  const std::string converted = "caf\xE9 \x93q\x94";
  struct TCase {
    std::string prefix;
    bool convert;
    const char* current;
  };
  const TCase cases[] = {
      {"", true, "UTF-8"},  // no declaration: UTF-8, as XML says
      {"<?xml version=\"1.0\"?>", true, "UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"\"?>", true, "UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", true, "UTF-8"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true, "UTF-8"},
      {"\xEF\xBB\xBF", true, "UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", false, "ISO-8859-1"},
      {"<?xml version='1.0' encoding='windows-1252'?>", false, "WINDOWS-1252"},
  };
  for (const TCase& c : cases) {
    fw::TXmlParser parser;
    parser.OpenString(c.prefix + body);
    parser.Restart();
    std::string text;
    while (parser.Next()) {
      if (parser.PartKind() == fw::TPartKind::Text) text = parser.PartContent();
    }
    EXPECT_EQ(text, c.convert ? converted : "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D") << c.prefix;
    EXPECT_EQ(parser.CurrentEncoding(), c.current) << c.prefix;
  }
}

TEST(XmlEncoding, AByteOrderMarkIsNotText) {
  fw::TXmlParser parser;
  parser.OpenString("\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>");
  parser.Restart();
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(parser.PartKind(), fw::TPartKind::Prolog);
}

TEST(XmlEncoding, EveryPlaceTextComesFromIsConverted) {
  fw::TXmlParser parser;
  parser.OpenString(
      "<!DOCTYPE r [<!ENTITY e \"\xC3\xA9&#233;&#x2019;\"><!ATTLIST r d CDATA \"\xC3\xA0\">]>"
      "<r a=\"\xC3\xA9\"><![CDATA[\xC3\xA9]]>&e;</r>");
  parser.Restart();
  std::string seen;
  while (parser.Next()) {
    if (parser.PartKind() == fw::TPartKind::StartTag) {
      seen += parser.PartAttributes().ValueOf("a") + parser.PartAttributes().ValueOf("d") + "|";
    }
    if (parser.PartKind() == fw::TPartKind::Cdata || parser.PartKind() == fw::TPartKind::Text) {
      seen += parser.PartContent() + "|";
    }
  }
  EXPECT_EQ(seen, "\xE9\xE0|\xE9|\xE9\xE9\x92|");
}

TEST(XmlEncoding, BytesThatAreNotUtf8BecomeTheSubstituteOneByOne) {
  struct TCase {
    const char* text;
    const char* expected;
  };
  const TCase cases[] = {
      {"a\xE9z", "a\xBFz"},                  // a Latin-1 byte in a UTF-8 document
      {"a\xE2\x80z", "a\xBF\xBFz"},          // cut short: the next character survives
      {"a\x80z", "a\xBFz"},                  // a stray continuation byte
      {"a\xF0\x9F\x98\x80z", "a\xBFz"},      // a character past the code page, four bytes long
      {"a\xC0\xAFz", "a\xBF\xBFz"},          // overlong
      {"a\xED\xA0\x80z", "a\xBF\xBF\xBFz"},  // a surrogate
      {"\xC3", "\xBF"},                      // cut short at the end of the document
  };
  for (const TCase& c : cases) EXPECT_EQ(LastContent(std::string("<t>") + c.text), c.expected) << c.text;
}
