// References, entities and the document type declaration: what expands, to what, and within which bounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acquisition/xml/xml_parser.h"
#include "helpers/temp_dir.h"
#include "xml_dump.h"

using fwtest::DumpDocument;
using fwtest::LastContent;
using Lines = std::vector<std::string>;

namespace {

// The text of the first text part of the document.
std::string FirstText(const std::string& doc) {
  fw::TXmlParser parser;
  parser.OpenString(doc);
  parser.Restart();
  while (parser.Next()) {
    if (parser.PartKind() == fw::TPartKind::Text) return parser.PartContent();
  }
  return "<no text>";
}

// The attribute a of the first tag named t.
std::string AttributeOfT(const std::string& doc) {
  fw::TXmlParser parser;
  parser.OpenString(doc);
  parser.Restart();
  while (parser.Next()) {
    if (parser.PartName() == "t" && parser.PartKind() != fw::TPartKind::EndTag) {
      return parser.PartAttributes().ValueOf("a");
    }
  }
  return "<no tag>";
}

}  // namespace

TEST(XmlReferences, CharacterReferencesGiveTheirCharacters) {
  struct TCase {
    const char* text;
    const char* expected;
  };
  const TCase cases[] = {
      {"&#233;", "\xC3\xA9"},
      {"&#8217;", "\xE2\x80\x99"},
      {"&#x2019;&#X201C;&#x20ac;", "\xE2\x80\x99\xE2\x80\x9C\xE2\x82\xAC"},
      {"&#x4E2D;&#128512;", "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"&#146;&#128;", "\xE2\x80\x99\xE2\x82\xAC"},  // as HTML reads them: the Windows-1252 quote and euro
      {"&#0;&#xD800;&#99999999999;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a&#xZZ;b&#;c&#12a;d", "a b c d"},  // not a number: a space
      {"&#65;&#x42;&#32;C", "AB C"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FirstText(std::string("<t>") + c.text + "</t>"), c.expected) << c.text;
    EXPECT_EQ(AttributeOfT(std::string("<t a=\"") + c.text + "\"/>"), c.expected) << c.text;
  }
  // The document's own text around them stays as it is.
  EXPECT_EQ(FirstText("<t>caf\xC3\xA9 &#8217; caf&#233;</t>"), "caf\xC3\xA9 \xE2\x80\x99 caf\xC3\xA9");
  EXPECT_EQ(AttributeOfT("<t a=\"caf\xC3\xA9 &#8217;&#233;\"/>"), "caf\xC3\xA9 \xE2\x80\x99\xC3\xA9");
  // In a Latin-1 document too.
  EXPECT_EQ(FirstText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>caf\xE9 &#8217;</t>"),
            "caf\xC3\xA9 \xE2\x80\x99");
}

TEST(XmlReferences, PredefinedUnknownAndLoneReferences) {
  struct TCase {
    const char* text;
    const char* inText;       // as text content
    const char* inAttribute;  // as an attribute value
  };
  const TCase cases[] = {
      {"&lt;p&gt; &amp; &apos;&quot;", "<p> & '\"", "<p> & '\""},
      {"&nbsp;x", "\xC2\xA0x", "\xC2\xA0x"},  // undeclared, but an HTML name: its character
      {"&zzz;x", "zzzx", "&zzz;x"},  // any other undeclared entity: its name in text, as written in a value
      {"AT&T", "ATT", "AT&T"},       // no ';' after it: dropped in text, kept in a value
      {"&amp;#38;", "&#38;", "&#38;"},  // every reference is decoded once
      {"&amp;lt;", "&lt;", "&lt;"},
      {"&;", "", "&;"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(LastContent(std::string("<t>") + c.text), c.inText) << c.text;
    EXPECT_EQ(AttributeOfT(std::string("<t a=\"") + c.text + "\"/>"), c.inAttribute) << c.text;
  }
  // A reference never reaches across markup to a ';' further on.
  EXPECT_EQ(DumpDocument("<a>AT&T</a><b>x;</b>"), (Lines{"Start Tag|a||", "Text|a|ATT|", "End Tag|a|ATT|",
                                                         "Start Tag|b|ATT|", "Text|b|x;|", "End Tag|b|x;|"}));
}

namespace {

const char* const kDtdDocument =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE rss [\n"
    "  <!ENTITY nbsp \"&#160;\">\n"
    "  <!ENTITY brand 'Feed&#8217;s'>\n"
    "  <!ENTITY markup \"<b>bold</b> and &brand;\">\n"
    "  <!ENTITY % common \"lang CDATA 'en'\">\n"
    "  <!ATTLIST item %common; kind (news | blog) \"news\" id ID #IMPLIED\n"
    "                 fixed CDATA #FIXED \"v1\" need CDATA #REQUIRED>\n"
    "  <!ELEMENT item (#PCDATA | b)* >\n"
    "  <!ELEMENT br EMPTY>\n"
    "  <!NOTATION gif SYSTEM \"image/gif\">\n"
    "  <!ENTITY logo SYSTEM \"logo.gif\" NDATA gif>\n"
    "  <!-- a comment --> <?pi x?> <!BOGUS thing>\n"
    "]>\n"
    "<item id=\"  a   b \" fixed=\"other\">x&nbsp;y &markup;&logo;</item>";

class TRecordingParser : public fw::TXmlParser {
 public:
  std::vector<std::string> found;

 protected:
  void DeclarationFound(const fw::TDeclarationInfo& info) override { found.emplace_back(info.text); }
};

}  // namespace

TEST(XmlDtd, DeclarationsAreRecorded) {
  TRecordingParser parser;
  parser.OpenString(kDtdDocument);
  parser.Restart();
  while (parser.Next()) {
  }
  EXPECT_EQ(parser.RootName(), "rss");
  EXPECT_EQ(parser.found, (Lines{"<!-- a comment -->", "<?pi x?>", "<!BOGUS thing>"}));

  const fw::TElemDef* item = parser.Elements().Lookup("item");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->definition, "(#PCDATA|b)*");
  EXPECT_EQ(item->elementType, fw::TElementType::Mixed);
  EXPECT_EQ(parser.Elements().Lookup("br")->elementType, fw::TElementType::Empty);
  ASSERT_EQ(item->Count(), 5);
  const fw::TAttrDef* kind = item->Lookup("kind");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->attrType, fw::TAttrType::Enumeration);
  EXPECT_EQ(kind->typeDefinition, "(news|blog)");
  EXPECT_EQ(kind->defaultType, fw::TAttrDefaultType::Default);
  EXPECT_EQ(kind->value, "news");
  EXPECT_EQ(item->Lookup("lang")->value, "en");  // declared through a parameter entity
  EXPECT_EQ(item->Lookup("need")->defaultType, fw::TAttrDefaultType::Required);

  const fw::TEntityDef* logo = parser.GeneralEntities().Lookup("logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_TRUE(logo->external);
  EXPECT_EQ(logo->systemId, "logo.gif");
  EXPECT_EQ(logo->notation, "gif");
  EXPECT_EQ(parser.GeneralEntities().ValueOf("brand"), "Feed\xE2\x80\x99s");
  EXPECT_EQ(parser.ParameterEntities().ValueOf("common"), "lang CDATA 'en'");
  EXPECT_EQ(parser.Notations().ValueOf("gif"), "image/gif");
  EXPECT_EQ(fw::ElementTypeText(item->elementType), "Mixed");
  EXPECT_EQ(fw::AttrTypeText(kind->attrType), "Enumeration");
}

TEST(XmlDtd, DefaultsAndEntitiesApplyToTheDocument) {
  const Lines expected = {
      "XML Prolog|||version=1.0",
      "DTD Declaration|||version=1.0",
      // defaults added, #FIXED forced, the ID value collapsed, #REQUIRED not invented
      "Start Tag|item||fixed=v1,id=a b,kind=news,lang=en",
      // an entity's markup is read as markup; the external one is not read and gives nothing
      "Text|item|x\xC2\xA0y|fixed=v1,id=a b,kind=news,lang=en",
      "Start Tag|b|x\xC2\xA0y|",
      "Text|b|bold|",
      "End Tag|b|bold|",
      "Text|b|and Feed\xE2\x80\x99s|",
      "End Tag|item|and Feed\xE2\x80\x99s|",
  };
  EXPECT_EQ(DumpDocument(kDtdDocument), expected);

  fw::TXmlParser parser;
  parser.OpenString(kDtdDocument);
  parser.Restart();
  ASSERT_TRUE(parser.Next());
  ASSERT_TRUE(parser.Next());
  ASSERT_TRUE(parser.Next());
  const fw::TAttrList& attrs = parser.PartAttributes();
  EXPECT_EQ(attrs.Lookup("fixed")->valueKind, fw::TAttrValueKind::Fixed);
  EXPECT_EQ(attrs.Lookup("id")->valueKind, fw::TAttrValueKind::Implied);
  EXPECT_EQ(attrs.Lookup("id")->attrType, fw::TAttrType::Id);
  EXPECT_EQ(attrs.Lookup("kind")->valueKind, fw::TAttrValueKind::Default);
  EXPECT_EQ(fw::AttrValueKindText(attrs.Lookup("lang")->valueKind), "Default");

  // A second pass skips the declaration it has read and gives the same parts.
  parser.Restart();
  Lines again;
  while (parser.Next()) again.push_back(fwtest::DumpPart(parser));
  EXPECT_EQ(again, expected);
}

TEST(XmlDtd, EntitiesEndingTogetherAndDoctypesElsewhere) {
  // The inner entity ends exactly where the outer one does: scanning goes back to the document.
  EXPECT_EQ(DumpDocument("<!DOCTYPE r [<!ENTITY in \"<i/>\"><!ENTITY out \"x&in;\">]><r>&out;</r>"),
            (Lines{"DTD Declaration|||", "Start Tag|r||", "Text|r|x|", "Empty Tag|i|x|", "End Tag|r|x|"}));
  // A second DOCTYPE further on is read where it stands and the walk goes on past it.
  EXPECT_EQ(DumpDocument("<!DOCTYPE a><a/><!DOCTYPE b [<!ENTITY e \"E\">]><b>&e;</b>"),
            (Lines{"DTD Declaration|||", "Empty Tag|a||", "DTD Declaration|||", "Start Tag|b||", "Text|b|E|",
                   "End Tag|b|E|"}));
  // A DOCTYPE inside an entity's text is passed over.
  EXPECT_EQ(DumpDocument("<!DOCTYPE r [<!ENTITY d \"<!DOCTYPE x>y\">]><r>&d;</r>"),
            (Lines{"DTD Declaration|||", "Start Tag|r||", "DTD Declaration|||", "Text||y|", "End Tag|r|y|"}));
  // A parameter entity may declare further entities.
  EXPECT_EQ(LastContent("<!DOCTYPE r [<!ENTITY % d \"<!ENTITY g 'G'>\"> %d; ]><r>&g;"), "G");
}

TEST(XmlEntityBounds, ExpansionStopsAtTheDepthAndSizeBounds) {
  std::string laughs = "<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
  for (int i = 2; i <= 9; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&lol" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>";
  const std::string inText = laughs + "<lolz>&lol9;</lolz><after/>";
  fw::TXmlParser parser;
  parser.OpenString(inText);
  parser.Restart();
  size_t longest = 0;
  std::string lastName;
  while (parser.Next()) {
    longest = std::max(longest, parser.PartContent().size());
    lastName = parser.PartName();
  }
  EXPECT_GT(longest, size_t{1} << 20);                      // it did expand a good deal
  EXPECT_LE(longest, fw::TXmlParser::kMinExpansionBudget);  // but no further than the bound
  EXPECT_EQ(lastName, "after");                             // and the document goes on after it

  const std::string value = AttributeOfT(laughs + "<t a=\"&lol9;\"/>");
  EXPECT_GT(value.size(), size_t{1} << 20);
  EXPECT_LE(value.size(), fw::TXmlParser::kMinExpansionBudget);

  // Self-reference, directly or in a ring: nesting stops at the depth bound.
  EXPECT_EQ(LastContent("<!DOCTYPE r [<!ENTITY a \"x&a;\">]><r>&a;"), std::string(16, 'x'));
  EXPECT_EQ(AttributeOfT("<!DOCTYPE r [<!ENTITY a \"x&b;\"><!ENTITY b \"y&a;\">]><t a=\"&a;\"/>"),
            "xyxyxyxyxyxyxyxy");
  // Parameter entities referring to each other, between and inside declarations.
  EXPECT_EQ(LastContent("<!DOCTYPE r [<!ENTITY % a \"%b;\"><!ENTITY % b \"%a;\"> %a; "
                        "<!ENTITY g \"%a;G\">]><r>&g;"),
            "G");
  // Branching self-reference: the size bound ends it.
  EXPECT_LE(LastContent("<!DOCTYPE r [<!ENTITY a \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;x\">]><r>&a;").size(),
            fw::TXmlParser::kMinExpansionBudget);
}

TEST(XmlExternalEntities, TheDocumentNeverMakesTheParserReadAFile) {
  fwtest::TTempDir dir;
  dir.Write("secret.txt", "SECRET");
  dir.Write("secret.dtd", "<!ENTITY leak \"SECRET\"><!ATTLIST r a CDATA \"SECRET\">");
  const std::string doc = dir.Write(
      "doc.xml",
      "<!DOCTYPE r SYSTEM \"secret.dtd\" [<!ENTITY s SYSTEM \"secret.txt\"><!ENTITY p SYSTEM \"" +
          dir.File("secret.txt") +
          "\"><!ENTITY w SYSTEM \"http://127.0.0.1:1/x\"><!ENTITY % pe SYSTEM \"secret.dtd\"> %pe;]>"
          "<r b=\"&s;&p;&w;\">[&s;&p;&w;&leak;]</r>");
  fw::TXmlParser parser;
  ASSERT_TRUE(parser.OpenFile(doc));
  parser.Restart();
  Lines parts;
  while (parser.Next()) parts.push_back(fwtest::DumpPart(parser));
  EXPECT_EQ(parts, (Lines{"DTD Declaration|||", "Start Tag|r||b=", "Text|r|[leak]|b=", "End Tag|r|[leak]|"}));
}

namespace {

// An override that serves external entities from memory: the hook stays open to a subclass.
class TMemoryEntities : public fw::TXmlParser {
 protected:
  std::unique_ptr<fw::TXmlParser> OpenExternalEntity(const std::string& systemId, const std::string& publicId,
                                                     const std::string& /*notation*/) override {
    auto parser = std::make_unique<fw::TXmlParser>();
    if (systemId == "sub.dtd") parser->OpenString("<?xml version=\"1.0\"?><!ENTITY fromSubset \"S\">");
    if (systemId == "text.ent") parser->OpenString("<i>ext</i>");
    if (publicId == "-//pub") parser->OpenString("P");
    return parser;
  }
};

}  // namespace

TEST(XmlExternalEntities, AnOverrideCanSupplyThem) {
  TMemoryEntities parser;
  parser.OpenString(
      "<!DOCTYPE r SYSTEM \"sub.dtd\" [<!ENTITY t SYSTEM \"text.ent\"><!ENTITY p PUBLIC \"-//pub\" \"x\">]>"
      "<r a=\"&p;&fromSubset;\">&t;&p;</r>");
  parser.Restart();
  Lines parts;
  while (parser.Next()) parts.push_back(fwtest::DumpPart(parser));
  EXPECT_EQ(parts, (Lines{"DTD Declaration|||", "Start Tag|r||a=PS", "Start Tag|i||", "Text|i|ext|",
                          "End Tag|i|ext|", "Text|i|P|", "End Tag|r|P|"}));
}
