#include <gtest/gtest.h>

#include "core/text.h"

TEST(Text, CaseFoldingIsForAsciiLettersOnly) {
  // ASCII letters only: the bytes of other characters stay as they are, so the text stays UTF-8.
  EXPECT_EQ(fw::UpperCase("abc caf\xC3\xA9 \xC5\xA1"), "ABC CAF\xC3\xA9 \xC5\xA1");
  EXPECT_EQ(fw::LowerCase("ABC CAF\xC3\x89"), "abc caf\xC3\x89");
  EXPECT_TRUE(fw::SameText("Caf\xC3\xA9", "CAF\xC3\xA9"));
  EXPECT_FALSE(fw::SameText("\xC3\xA9", "\xC3\x89"));
  EXPECT_FALSE(fw::SameText("abc", "abd"));
  EXPECT_LT(fw::CompareText("apple", "BANANA"), 0);
  EXPECT_EQ(fw::CompareText("Apple", "aPPLE"), 0);
  EXPECT_LT(fw::CompareText("app", "apple"), 0);
  EXPECT_EQ(fw::HashText("Feed"), fw::HashText("fEED"));
  EXPECT_EQ(fw::FindText("a CrLf b", "crlf"), 2u);
  EXPECT_TRUE(fw::StartsText("HTTP://", "http://x"));
}

TEST(Text, ReplacingAndSplitting) {
  EXPECT_EQ(fw::ReplaceText("aCRLFbcrlf", "crlf", "\r\n"), "a\r\nb\r\n");
  EXPECT_EQ(fw::ReplaceAll("a=b=c", "=", "&equals;"), "a&equals;b&equals;c");
  EXPECT_EQ(fw::SplitString("a\r\n\r\nb", "\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(fw::Trim(" \t x y \r\n"), "x y");
}

struct TIntCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(Text, IntegersInDecimalAndHexadecimal) {
  const TIntCase cases[] = {
      {"42", true, 42},
      {"-7", true, -7},
      {"+3", true, 3},
      {"  12", true, 12},
      {"0x1F", true, 31},
      {"0X10", true, 16},
      {"$ff", true, 255},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"12 ", false, 0},
      {"yes", false, 0},
      {"", false, 0},
      {"1.5", false, 0},
      {"0x", false, 0},
  };
  for (const TIntCase& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(fw::TryStrToInt(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  EXPECT_EQ(fw::StrToIntDef("yes", 1), 1);
}

TEST(Text, DecimalNumbersUseAPointWhateverTheLocale) {
  double v = 0;
  ASSERT_TRUE(fw::TryStrToFloat("2.10", v));
  EXPECT_DOUBLE_EQ(v, 2.1);
  ASSERT_TRUE(fw::TryStrToFloat("1796650000123", v));
  EXPECT_EQ(fw::RoundToInt64(v), 1796650000123);
  EXPECT_FALSE(fw::TryStrToFloat("2,10", v));
  EXPECT_FALSE(fw::TryStrToFloat("abc", v));
  EXPECT_EQ(fw::RoundToInt64(2.5), 2);
  EXPECT_EQ(fw::RoundToInt64(3.5), 4);
}

TEST(Text, GeneralFloatTextIsPlainForWholeNumbersAndReadsBack) {
  EXPECT_EQ(fw::FormatGeneralFloat(1796650000123.0), "1796650000123");
  EXPECT_EQ(fw::FormatGeneralFloat(0), "0");
  EXPECT_EQ(fw::FormatGeneralFloat(-5), "-5");
  EXPECT_EQ(fw::FormatGeneralFloat(2.1), "2.1");
  EXPECT_EQ(fw::FormatGeneralFloat(1e15), "1E15");
  EXPECT_EQ(fw::FormatGeneralFloat(1234567890123456789.0), "1.23456789012346E18");
  double v = 0;
  ASSERT_TRUE(fw::TryStrToFloat(fw::FormatGeneralFloat(1234567890123456789.0), v));
  EXPECT_DOUBLE_EQ(v, 1.23456789012346E18);
}

TEST(Text, ControlCharactersAreRemovedAndLineBreaksKeptOnlyWhereAsked) {
  struct TCase {
    const char* in;
    bool keepLineBreaks;
    const char* out;
  };
  for (const TCase c : {
           TCase{"a\x1b[2Jb\x07"
                 "c\x7f"
                 "d",
                 true, "a[2Jbcd"},
           TCase{"line\r\none\ttab", true, "line\r\none\ttab"},
           TCase{"http://x/\r\na\tb", false, "http://x/ab"},
           // C1 controls (OSC, DCS, CSI, the first and the last); the characters around them stay.
           TCase{"\xC2\x9D"
                 "0;t\xC2\x90q\xC2\x9B\xC2\x80\xC2\x9F \xC2\xA0\xC3\x9D\xE2\x80\x9D",
                 true, "0;tq \xC2\xA0\xC3\x9D\xE2\x80\x9D"},
       }) {
    EXPECT_EQ(fw::WithoutControlCharacters(c.in, c.keepLineBreaks), c.out) << c.in;
  }
}
