#include <gtest/gtest.h>

#include "core/cp1252.h"

TEST(Cp1252, TheHighBlockMapsToItsUnicodeCharacters) {
  EXPECT_EQ(fw::Cp1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(fw::Cp1252ToUnicode(0x92), U'\u2019');
  EXPECT_EQ(fw::Cp1252ToUnicode(0x97), U'\u2014');
  EXPECT_EQ(fw::Cp1252ToUnicode(0x81), U'\u0081');
  EXPECT_EQ(fw::Cp1252ToUnicode(0xE9), U'\u00E9');
  // Every byte comes back from its code point.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(fw::UnicodeToCp1252(fw::Cp1252ToUnicode(b)), b) << b;
  EXPECT_EQ(fw::UnicodeToCp1252(0x2019), 0x92);
  EXPECT_EQ(fw::UnicodeToCp1252(0x0085), -1);  // a C1 control that the code page uses for "…"
  EXPECT_EQ(fw::UnicodeToCp1252(0x4E2D), -1);
}

TEST(Cp1252, Utf8ConvertsBothWaysAndBadBytesBecomeTheSubstitute) {
  EXPECT_EQ(fw::Utf8ToCp1252("caf\xC3\xA9 \xE2\x80\x99 \xE2\x82\xAC"), "caf\xE9 \x92 \x80");
  EXPECT_EQ(fw::Cp1252ToUtf8("caf\xE9 \x92 \x80"), "caf\xC3\xA9 \xE2\x80\x99 \xE2\x82\xAC");
  EXPECT_EQ(fw::Utf8ToCp1252("\xE4\xB8\xAD!"), "\xBF!");   // no such character
  EXPECT_EQ(fw::Utf8ToCp1252("a\xFF" "b"), "a\xBF" "b");  // not UTF-8
  EXPECT_EQ(fw::Utf8ToCp1252("\xC3"), "\xBF");            // cut short
  EXPECT_EQ(fw::Utf8ToCp1252("\xC0\xAF"), "\xBF\xBF");    // overlong
  EXPECT_EQ(fw::Utf8ToCp1252("\xE4\xB8\xAD", '?'), "?");
}
