/*
 * Checks the text helpers against fixed inputs and exact byte results: case handling that touches
 * only ASCII letters, replacing and splitting, strict integer parsing, decimal parsing with a
 * point, float text that reads back, and cleaning of outside text into valid UTF-8 with no control
 * characters or split characters.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "core/cp1252.h"
#include "core/text.h"

TEST(Text, CaseFoldingIsForAsciiLettersOnly) {
  // ASCII letters only: the bytes of other characters stay as they are, so the text stays UTF-8.
  EXPECT_EQ(fw::UpperCase("abc caf\xC3\xA9 \xC5\xA1"), "ABC CAF\xC3\xA9 \xC5\xA1");
  EXPECT_EQ(fw::LowerCase("ABC CAF\xC3\x89"), "abc caf\xC3\x89");
  EXPECT_TRUE(fw::SameText("Caf\xC3\xA9", "CAF\xC3\xA9"));
  // Non-ASCII letters that differ only in case stay unequal, because only ASCII bytes are folded.
  EXPECT_FALSE(fw::SameText("\xC3\xA9", "\xC3\x89"));
  EXPECT_FALSE(fw::SameText("abc", "abd"));
  EXPECT_LT(fw::CompareText("apple", "BANANA"), 0);
  EXPECT_EQ(fw::CompareText("Apple", "aPPLE"), 0);
  // A prefix sorts before the longer text.
  EXPECT_LT(fw::CompareText("app", "apple"), 0);
  // The hash folds case too, so texts that SameText calls equal hash alike.
  EXPECT_EQ(fw::HashText("Feed"), fw::HashText("fEED"));
  EXPECT_EQ(fw::FindText("a CrLf b", "crlf"), 2u);
  EXPECT_TRUE(fw::StartsText("HTTP://", "http://x"));
}

TEST(Text, ReplacingAndSplitting) {
  EXPECT_EQ(fw::ReplaceText("aCRLFbcrlf", "crlf", "\r\n"), "a\r\nb\r\n");
  EXPECT_EQ(fw::ReplaceAll("a=b=c", "=", "&equals;"), "a&equals;b&equals;c");
  // Two separators in a row give an empty field between them rather than being merged.
  EXPECT_EQ(fw::SplitString("a\r\n\r\nb", "\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(fw::Trim(" \t x y \r\n"), "x y");
}

struct TIntCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(Text, IntegersInDecimalAndHexadecimal) {
  // Leading blanks, a sign and a 0x, 0X or $ prefix are accepted; a trailing blank, a prefix with
  // no digits, a fraction and a value one past INT32_MAX are refused.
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
  // When parsing fails, the given default comes back.
  EXPECT_EQ(fw::StrToIntDef("yes", 1), 1);
}

TEST(Text, DecimalNumbersUseAPointWhateverTheLocale) {
  double v = 0;
  ASSERT_TRUE(fw::TryStrToFloat("2.10", v));
  EXPECT_DOUBLE_EQ(v, 2.1);
  ASSERT_TRUE(fw::TryStrToFloat("1796650000123", v));
  EXPECT_EQ(fw::RoundToInt64(v), 1796650000123);
  // A comma is refused as a decimal separator.
  EXPECT_FALSE(fw::TryStrToFloat("2,10", v));
  EXPECT_FALSE(fw::TryStrToFloat("abc", v));
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(fw::RoundToInt64(2.5), 2);
  EXPECT_EQ(fw::RoundToInt64(3.5), 4);
}

TEST(Text, GeneralFloatTextIsPlainForWholeNumbersAndReadsBack) {
  // Whole numbers are plain: this one has 13 digits, while 1E15, with 16 digits, switches to
  // exponent form, and the 19-digit value keeps 15 significant digits.
  EXPECT_EQ(fw::FormatGeneralFloat(1796650000123.0), "1796650000123");
  EXPECT_EQ(fw::FormatGeneralFloat(0), "0");
  EXPECT_EQ(fw::FormatGeneralFloat(-5), "-5");
  EXPECT_EQ(fw::FormatGeneralFloat(2.1), "2.1");
  EXPECT_EQ(fw::FormatGeneralFloat(1e15), "1E15");
  EXPECT_EQ(fw::FormatGeneralFloat(1234567890123456789.0), "1.23456789012346E18");
  double v = 0;
  // The rounded 15-digit text parses back to the same value.
  ASSERT_TRUE(fw::TryStrToFloat(fw::FormatGeneralFloat(1234567890123456789.0), v));
  EXPECT_DOUBLE_EQ(v, 1.23456789012346E18);
}

TEST(Text, TextFromOutsideIsUtf8WithoutControls) {
  struct TCase {
    const char* in;
    const char* out;
  };
  for (const TCase c : {
           // A byte that is not valid UTF-8 is read through the single-byte code page and
           // re-encoded, and an escape sequence loses its control bytes but keeps its printable
           // rest.
           TCase{"HTTP/1.1 404 Nicht gef\xFCnden", "HTTP/1.1 404 Nicht gef\xC3\xBCnden"},
           TCase{"Caf\xC3\xA9 \x1b]0;x\x07 \x85", "Caf\xC3\xA9 ]0;x \xE2\x80\xA6"},
           // A byte the code page leaves undefined is a C1 control once read, and goes too.
           TCase{"a\x81\x8D\x9D"
                 "b\xC2\x9B",
                 "ab"},
           TCase{"cut \xE2\x82", "cut \xC3\xA2\xE2\x80\x9A"},
           TCase{"line\r\nbreak", "linebreak"},
       }) {
    const std::string out = fw::TextFromOutside(c.in);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_TRUE(fw::IsValidUtf8(out)) << c.in;
  }
  // With the second argument true, CR, LF and tab survive while the other controls still go.
  EXPECT_EQ(fw::TextFromOutside("a\r\nb\tc\x1b", true), "a\r\nb\tc");
}

TEST(Text, CutsNeverSplitACharacter) {
  // "aé€😀": 1, 2, 3 and 4 bytes.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  // Entry max is the length kept for a limit of max bytes, which is the longest prefix ending on a
  // character boundary; a limit of 5 gives 3 because the 3-byte character spans bytes 3 to 5.
  const size_t boundaries[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
  for (size_t max = 0; max < std::size(boundaries); ++max) {
    EXPECT_EQ(fw::CutAtCharacter(text, max).size(), boundaries[max]) << max;
    EXPECT_TRUE(fw::IsValidUtf8(fw::CutAtCharacter(text, max))) << max;
  }
  // Here the limit counts characters: 3 characters take 6 bytes, and any limit past the 4
  // characters keeps all 10 bytes.
  const size_t characters[] = {0, 1, 3, 6, 10, 10};
  for (size_t max = 0; max < std::size(characters); ++max) {
    EXPECT_EQ(fw::FirstCharacters(text, max).size(), characters[max]) << max;
  }
  // A limit in characters keeps that many characters, however many bytes they take.
  std::string many;
  for (int i = 0; i < 150000; ++i) many += "\xC3\xA4";
  EXPECT_EQ(fw::FirstCharacters(many, 100000).size(), 200000u);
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
    // The flag decides only CR, LF and tab; DEL, escape, bell and C1 controls are removed, while a
    // no-break space and the characters next to them stay.
    EXPECT_EQ(fw::WithoutControlCharacters(c.in, c.keepLineBreaks), c.out) << c.in;
  }
}
