// Documents in every encoding a feed comes in are read as UTF-8; how the encoding is decided, and what
// happens to bytes that do not fit it.
#include <gtest/gtest.h>

#include <string>

#include "acquisition/xml/xml_decoding.h"
#include "acquisition/xml/xml_parser.h"
#include "core/cp1252.h"
#include "xml_dump.h"

using fwtest::LastContent;

namespace {

// Widens each ASCII character into one two-byte code unit with a zero high byte, low byte first
// when littleEndian, so "ab" becomes a,0,b,0 or 0,a,0,b. No byte order mark is added, and only
// ASCII input keeps its characters.
std::string Utf16(const std::string& ascii, bool littleEndian) {
  std::string out;
  for (const char c : ascii) {
    out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return out;
}

// The four-byte counterpart of Utf16: three zero bytes beside each ASCII byte, on the side that
// littleEndian picks.
std::string Utf32(const std::string& ascii, bool littleEndian) {
  std::string out;
  for (const char c : ascii) {
    out += littleEndian ? std::string{c, '\0', '\0', '\0'} : std::string{'\0', '\0', '\0', c};
  }
  return out;
}

// The text parts of a document, each followed by "|".
std::string Texts(const std::string& bytes, const std::string& charset = {}) {
  // The charset goes in where an HTTP header's charset would. Only Text parts are collected, so
  // CDATA and attribute values are left out.
  fw::TXmlParser parser;
  parser.OpenString(bytes, {}, charset);
  parser.Restart();
  std::string texts;
  while (parser.Next()) {
    if (parser.PartKind() == fw::TPartKind::Text) texts += parser.PartContent() + "|";
  }
  return texts;
}

}  // namespace

TEST(XmlEncoding, EveryEncodingIsReadAsUtf8) {
  const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
  const std::string zhongwen = "\xE4\xB8\xAD\xE6\x96\x87";                        // 中文
  const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";                           // 日本
  const auto declared = [](const char* encoding, const std::string& text) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><t>" + text + "</t>";
  };
  // The cases settle the choice. The document's declaration wins over the HTTP charset, and the
  // HTTP charset is used when the document names none. With neither, valid UTF-8 stays UTF-8 while
  // other bytes are read as Windows-1252.
  struct TCase {
    const char* name;
    std::string bytes;
    std::string charset;  // from HTTP
    std::string text;
    const char* encoding;
  };
  // The encoding column is the name the parser reports after deciding, which for several declared
  // names is a wider one: ISO-8859-1 is read as Windows-1252, GB2312 as GB18030, Shift_JIS as
  // CP932 and EUC-KR as CP949.
  const TCase cases[] = {
      {"no declaration, UTF-8", "<t>caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D</t>", "",
       "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D", "UTF-8"},
      {"no declaration, not UTF-8: Windows-1252", "<t>caf\xE9 \x93q\x94</t>", "",
       "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D", "WINDOWS-1252"},
      {"byte order mark", "\xEF\xBB\xBF<t>\xC3\xA9</t>", "", "\xC3\xA9", "UTF-8"},
      {"windows-1251", declared("windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2"), "", privet, "WINDOWS-1251"},
      {"KOI8-R", declared("KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4"), "", privet, "KOI8-R"},
      {"ISO-8859-7", declared("ISO-8859-7", "\xC1\xE8\xDE\xED\xE1"), "",
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "ISO-8859-7"},
      {"ISO-8859-2",
       declared("iso-8859-2",
                "\xA3\xF3"
                "d\xBC"),
       "",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "ISO-8859-2"},
      {"ISO-8859-1 means Windows-1252", declared("ISO-8859-1", "it\x92s caf\xE9"), "",
       "it\xE2\x80\x99s caf\xC3\xA9", "WINDOWS-1252"},
      {"GB2312", declared("GB2312", "\xD6\xD0\xCE\xC4"), "", zhongwen, "GB18030"},
      {"Big5", declared("Big5", "\xA4\xA4\xA4\xE5"), "", zhongwen, "BIG5-HKSCS"},
      {"Shift_JIS", declared("Shift_JIS", "\x93\xFA\x96\x7B"), "", nihon, "CP932"},
      {"EUC-JP", declared("EUC-JP", "\xC6\xFC\xCB\xDC"), "", nihon, "EUC-JP"},
      {"EUC-KR", declared("EUC-KR", "\xC7\xD1\xB1\xB9"), "", "\xED\x95\x9C\xEA\xB5\xAD", "CP949"},
      {"UTF-16 LE with its mark", "\xFF\xFE" + Utf16("<t>ab</t>", true), "", "ab", "UTF-16LE"},
      {"UTF-16 BE with its mark", "\xFE\xFF" + Utf16("<t>ab</t>", false), "", "ab", "UTF-16BE"},
      {"UTF-16 LE without a mark", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>ab</t>", true), "",
       "ab", "UTF-16LE"},
      {"the HTTP charset when the document names none", "<t>\xCF\xF0\xE8\xE2\xE5\xF2</t>", "windows-1251",
       privet, "WINDOWS-1251"},
      {"the document's declaration before the HTTP charset", declared("KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4"),
       "windows-1251", privet, "KOI8-R"},
      {"a line break and blanks before the declaration",
       "\r\n  \t" + declared("windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2"), "", privet, "WINDOWS-1251"},
      {"UTF-16 in the HTTP charset, no mark, little-endian", Utf16("<t>ab</t>", true), "utf-16", "ab",
       "UTF-16LE"},
      {"UTF-16 in the HTTP charset, no mark, big-endian", Utf16("<t>ab</t>", false), "UTF-16", "ab",
       "UTF-16BE"},
      {"a name whose own byte order is wrong for the bytes", Utf16("<t>ab</t>", false), "UCS-2LE", "ab",
       "UTF-16BE"},
      {"a name whose own byte order fits", Utf16("<t>ab</t>", true), "UNICODELITTLE", "ab", "UNICODELITTLE"},
      {"UTF-32 in the HTTP charset, no mark", Utf32("<t>ab</t>", true), "utf-32", "ab", "UTF-32LE"},
  };
  // Without a mark, UTF-16 and UTF-32 take their byte order from where the zero bytes sit, even
  // over a name that says the other order: UCS-2LE on big-endian bytes is reported as UTF-16BE.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fw::TXmlParser parser;
    parser.OpenString(c.bytes, {}, c.charset);
    parser.Restart();
    std::string text;
    while (parser.Next()) {
      // Each document holds one text part, so keeping the last one is enough.
      if (parser.PartKind() == fw::TPartKind::Text) text = parser.PartContent();
    }
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(parser.DocumentEncoding(), c.encoding);
    // None of these documents should leave a problem to log.
    EXPECT_EQ(parser.DecodingProblem(), "");
  }
}

TEST(XmlEncoding, ADeclarationThatLiesOrIsUnknownStillGivesReadableText) {
  struct TCase {
    const char* name;
    std::string bytes;
    std::string text;
    const char* encoding;
    const char* problem;  // a part of the line for the log
  };
  // DecodeDocument gives the chosen encoding and the problem line, while LastContent shows what
  // the parser makes of the same bytes; the problem only has to contain the expected words. An
  // unknown name, or a wide one declared in single bytes, falls back to UTF-8. Stray bytes in
  // declared UTF-8 keep UTF-8 and still give valid text. A byte the named encoding lacks becomes
  // U+FFFD.
  const TCase cases[] = {
      {"UTF-8 with a few Windows-1252 bytes",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><t>caf\xE9 \xC3\xA9</t>", "caf\xC3\xA9 \xC3\xA9", "UTF-8",
       "not valid UTF-8"},
      {"an encoding nobody knows", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><t>caf\xC3\xA9</t>",
       "caf\xC3\xA9", "UTF-8", "unknown encoding X-NO-SUCH"},
      {"UTF-16 declared in single bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>caf\xC3\xA9</t>",
       "caf\xC3\xA9", "UTF-8", "declares UTF-16"},
      {"a byte the encoding lacks",
       "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><t>a\xFF"
       "b</t>",
       "a\xEF\xBF\xBD"
       "b",
       "EUC-JP", "not valid in EUC-JP"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fw::TDecodedDocument decoded = fw::DecodeDocument(c.bytes);
    EXPECT_EQ(decoded.encoding, c.encoding);
    EXPECT_NE(decoded.problem.find(c.problem), std::string::npos) << decoded.problem;
    EXPECT_EQ(LastContent(c.bytes), c.text);
  }
  // iconv passes on numbers past Unicode in an old UTF-8 form; they come out as U+FFFD.
  const fw::TDecodedDocument wide = fw::DecodeDocument(std::string("\0\0\0A\x3C\x3F\x78\x74", 8), "UCS-4");
  EXPECT_EQ(wide.text.substr(0, 1), "A");
  // Whatever iconv hands back for the bad unit, the decoded result must be valid UTF-8.
  EXPECT_TRUE(fw::IsValidUtf8(wide.text)) << wide.text;
  EXPECT_NE(wide.problem.find("not valid in UCS-4"), std::string::npos) << wide.problem;
  // The charset parameter is found whatever the case of its name, its quotes are dropped and later
  // parameters ignored, and its value keeps its own case. A type without it gives an empty string.
  EXPECT_EQ(fw::CharsetOfContentType("application/rss+xml; charset=\"windows-1251\"; q=1"), "windows-1251");
  EXPECT_EQ(fw::CharsetOfContentType("text/xml;Charset=UTF-8"), "UTF-8");
  EXPECT_EQ(fw::CharsetOfContentType("text/xml"), "");
}

// The mark is dropped before parsing, so the first part is the declaration and not a text part
// holding the mark's bytes.
TEST(XmlEncoding, AByteOrderMarkIsNotText) {
  fw::TXmlParser parser;
  parser.OpenString("\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>");
  parser.Restart();
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(parser.PartKind(), fw::TPartKind::Prolog);
}

TEST(XmlEncoding, ReferencesGiveTheirCharactersEverywhere) {
  fw::TXmlParser parser;
  // The internal subset declares an entity whose value holds references, plus a default for
  // attribute d. So d appears on the start tag though the tag does not write it.
  parser.OpenString(
      "<!DOCTYPE r [<!ENTITY e \"\xC3\xA9&#233;&#x2019;\"><!ATTLIST r d CDATA \"\xC3\xA0&#146;\">]>"
      "<r "
      "a=\"\xC3\xA9&#x4E2D;&nbsp;&rsquo;&zzz;\"><![CDATA[\xC3\xA9&#233;]]>&e;&#146;&#x1F600;&auml;&hellip;&"
      "zzz;"
      "&#0;</r>");
  parser.Restart();
  std::string seen;
  while (parser.Next()) {
    // In the attribute values, &#146; gives the same bytes as &rsquo; does, and the unknown &zzz;
    // is kept whole.
    if (parser.PartKind() == fw::TPartKind::StartTag) {
      seen += parser.PartAttributes().ValueOf("a") + "|" + parser.PartAttributes().ValueOf("d") + "|";
    }
    // CDATA content is passed through as written, so its &#233; stays as text while the references
    // in the text around it are replaced.
    if (parser.PartKind() == fw::TPartKind::Cdata || parser.PartKind() == fw::TPartKind::Text) {
      seen += parser.PartContent() + "|";
    }
  }
  // An undeclared HTML name gives its character; any other unknown name stays as it was.
  EXPECT_EQ(seen,
            "\xC3\xA9\xE4\xB8\xAD\xC2\xA0\xE2\x80\x99&zzz;|\xC3\xA0\xE2\x80\x99|\xC3\xA9&#233;|"
            "\xC3\xA9\xC3\xA9\xE2\x80\x99\xE2\x80\x99\xF0\x9F\x98\x80\xC3\xA4\xE2\x80\xA6zzz\xEF\xBF\xBD|");
}

// A name of UTF-16 or UTF-32, under any of iconv's names for them, on a document that begins with an ASCII
// declaration (or in the HTTP charset of a document written in single bytes) is ignored: the document is
// read as if it named nothing.
TEST(XmlEncoding, AWideEncodingNamedByASingleByteDocumentIsIgnored) {
  for (const char* label : {"UTF-16", "UTF16", "utf-16le", "UCS-2", "UCS-2LE", "UCS-4", "UNICODELITTLE",
                            "CSUNICODE", "WCHAR_T", "UTF-32BE"}) {
    SCOPED_TRACE(label);
    // When inHeader is true the label is passed as the HTTP charset of a document without a
    // declaration. When it is false the label is written into a declaration that follows a blank
    // and a line break.
    for (const bool inHeader : {false, true}) {
      const std::string bytes =
          inHeader ? std::string("<t>caf\xC3\xA9</t>")
                   : std::string(" \n<?xml version=\"1.0\" encoding=\"") + label + "\"?><t>caf\xC3\xA9</t>";
      const fw::TDecodedDocument decoded = fw::DecodeDocument(bytes, inHeader ? label : "");
      EXPECT_EQ(decoded.encoding, "UTF-8");
      // The problem names the label exactly as given, case and all, for example "declares
      // utf-16le".
      EXPECT_NE(decoded.problem.find(std::string("declares ") + label), std::string::npos) << decoded.problem;
      EXPECT_EQ(Texts(bytes, inHeader ? label : ""), "caf\xC3\xA9|");
    }
  }
}

// One code unit that is not valid in UTF-16 or UTF-32 becomes U+FFFD, and the rest of the document is read
// in step: the later elements and articles are still there.
TEST(XmlEncoding, AnInvalidCodeUnitIsPassedOverWhole) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct TCase {
    const char* name;
    std::string bytes;
    std::string charset;
    std::string texts;
  };
  // Lengths are given because the bytes include zeros. Each of these strings is one whole UTF-16
  // unit, in the byte order of the case that uses it.
  const std::string lowSurrogateLe("\x00\xDC", 2), highSurrogateBe("\xD8\x00", 2);
  const std::string pastUnicodeLe("\x00\x00\x11\x00", 4), surrogateBe("\x00\x00\xDF\xFF", 4);
  // Each case puts the bad unit between a and b inside the first element. A reader that lost step
  // would garble b and the second element, so expecting a, the replacement, b and then next shows
  // both come through.
  const TCase cases[] = {
      {"UTF-16 LE, a lone low surrogate",
       "\xFF\xFE" + Utf16("<r><t>a", true) + lowSurrogateLe + Utf16("b</t><t>next</t></r>", true), "",
       "a" + replacement + "b|next|"},
      {"UTF-16 BE, a high surrogate without its pair",
       "\xFE\xFF" + Utf16("<r><t>a", false) + highSurrogateBe + Utf16("b</t><t>next</t></r>", false), "",
       "a" + replacement + "b|next|"},
      {"UTF-16 LE without a mark, named by the HTTP charset",
       Utf16("<r><t>a", true) + lowSurrogateLe + Utf16("b</t><t>next</t></r>", true), "utf-16",
       "a" + replacement + "b|next|"},
      {"UTF-32 LE, a number past Unicode",
       std::string("\xFF\xFE\x00\x00", 4) + Utf32("<r><t>a", true) + pastUnicodeLe +
           Utf32("b</t><t>next</t></r>", true),
       "", "a" + replacement + "b|next|"},
      {"UTF-32 BE, a surrogate",
       std::string("\x00\x00\xFE\xFF", 4) + Utf32("<r><t>a", false) + surrogateBe +
           Utf32("b</t><t>next</t></r>", false),
       "", "a" + replacement + "b|next|"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(c.bytes, c.charset), c.texts);
    // The decoder reports the bad unit as well as replacing it.
    EXPECT_NE(fw::DecodeDocument(c.bytes, c.charset).problem.find("not valid"), std::string::npos);
  }
}
