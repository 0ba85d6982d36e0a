/*
 * Checks the Windows-1252 and UTF-8 text helpers. It covers mapping single high bytes to code
 * points, validating UTF-8 and repairing it by reading each stray byte as Windows-1252, deciding
 * line by line whether stored file text needs that conversion, and appending a referenced code
 * point as UTF-8 with invalid values replaced.
 */
#include <gtest/gtest.h>

#include "core/cp1252.h"

TEST(Cp1252, TheHighBlockMapsToItsUnicodeCharacters) {
  EXPECT_EQ(fw::Cp1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(fw::Cp1252ToUnicode(0x92), U'\u2019');
  EXPECT_EQ(fw::Cp1252ToUnicode(0x97), U'\u2014');
  // 0x81 has no character of its own in the high block, so it maps to the code point with the same
  // number.
  EXPECT_EQ(fw::Cp1252ToUnicode(0x81), U'\u0081');
  EXPECT_EQ(fw::Cp1252ToUnicode(0xE9), U'\u00E9');
  EXPECT_EQ(fw::Cp1252ToUtf8("caf\xE9 \x92 \x80"), "caf\xC3\xA9 \xE2\x80\x99 \xE2\x82\xAC");
}

TEST(Utf8, ValidityAndRepair) {
  struct TCase {
    const char* text;
    bool valid;
    const char* repaired;  // stray bytes read as Windows-1252
  };
  for (const TCase c : {
           TCase{"plain ASCII, longer than eight bytes", true, "plain ASCII, longer than eight bytes"},
           TCase{"caf\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x98\x80 \xEF\xBF\xBD", true,
                 "caf\xC3\xA9 \xE2\x80\x99 \xF0\x9F\x98\x80 \xEF\xBF\xBD"},
           TCase{"caf\xE9 \x93q\x94", false, "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
           TCase{"mixed \xC3\xA9 and \xE9", false, "mixed \xC3\xA9 and \xC3\xA9"},
           TCase{"cut short \xC3", false, "cut short \xC3\x83"},
           TCase{"overlong \xC0\xAF", false, "overlong \xC3\x80\xC2\xAF"},
           TCase{"surrogate \xED\xA0\x80", false, "surrogate \xC3\xAD\xC2\xA0\xE2\x82\xAC"},
       }) {
    EXPECT_EQ(fw::IsValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(fw::RepairUtf8(c.text), c.repaired) << c.text;
  }
  // A file the program wrote before it wrote UTF-8 is read as Windows-1252 as a whole.
  EXPECT_EQ(fw::TextFromFile("Caf\xE9 \xC3\xA9"), "Caf\xC3\xA9 \xC3\x83\xC2\xA9");
  EXPECT_EQ(fw::TextFromFile("Caf\xC3\xA9"), "Caf\xC3\xA9");
  // Decided line by line: a stray Latin-1 line (a server's reason phrase stored by a faulty version) turns
  // no other line, whatever its line ends.
  EXPECT_EQ(fw::TextFromFile("name=Caf\xC3\xA9\r\nlastError=404 Nicht gef\xFCnden\r\nlast=\xC3\xA4"),
            "name=Caf\xC3\xA9\r\nlastError=404 Nicht gef\xC3\xBCnden\r\nlast=\xC3\xA4");
  // Only the first line is converted, which shows that a bare LF separates lines just as CRLF
  // does.
  EXPECT_EQ(fw::TextFromFile("\xE9\n\xC3\xA9\n"), "\xC3\xA9\n\xC3\xA9\n");
}

TEST(Utf8, ReferencedCharactersAsHtmlReadsThem) {
  struct TCase {
    char32_t cp;
    const char* text;
  };
  for (const TCase c :
       {TCase{0x41, "A"}, TCase{0xE9, "\xC3\xA9"}, TCase{0x92, "\xE2\x80\x99"}, TCase{0x80, "\xE2\x82\xAC"},
        TCase{0x81, "\xC2\x81"}, TCase{0x4E2D, "\xE4\xB8\xAD"}, TCase{0x1F600, "\xF0\x9F\x98\x80"},
        TCase{0, "\xEF\xBF\xBD"}, TCase{0xD800, "\xEF\xBF\xBD"}, TCase{0x110000, "\xEF\xBF\xBD"}}) {
    std::string out;
    fw::AppendReferencedCharacter(out, c.cp);
    EXPECT_EQ(out, c.text) << static_cast<uint32_t>(c.cp);
  }
}
