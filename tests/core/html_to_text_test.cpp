#include "core/html_to_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/file_util.h"
#include "helpers/literal_html_to_text.h"
#include "helpers/markup_soup.h"

namespace {

// Control characters and bytes above 127 as escapes, so a failing case reads clearly.
std::string Visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

struct TCase {
  const char* name;
  const char* html;
  const char* text;
};

// Every case must come out the same from the fast sweeps and from the literal passes.
void CheckCases(const std::vector<TCase>& cases, bool keepLineBreaks) {
  for (const TCase& c : cases) {
    EXPECT_EQ(Visible(fw::HtmlToText(c.html, keepLineBreaks)), Visible(c.text)) << c.name;
    EXPECT_EQ(Visible(fwtest::LiteralHtmlToText(c.html, keepLineBreaks)), Visible(c.text)) << c.name;
  }
}

TEST(HtmlToText, AngleBracketsAreBalancedOnTheInputBeforeTagsGo) {
  CheckCases(
      {
          {"no markup", "plain text", "plain text"},
          {"empty", "", ""},
          {"starts inside a tag", "bar><nobar>", ""},
          {"lone open bracket", "<nobr", ""},
          {"lone close bracket", "nobr>", ""},
          {"two open brackets", "<<nobr", ""},
          {"tail of one tag, head of another", "nobr><blah", ""},
          {"greater-than in text drops what precedes it", "x > y", " y"},
          {"only a greater-than", "1 > 0", " 0"},
          {"less-than in text drops everything", "x < y", ""},
          {"unclosed tag cuts the rest", "a>b<c", "b"},
          {"tags go, text between stays", "a<b>c</b>d<img src=\"x.png\"/>", "acd"},
          {"a close after the first tag stays", "<i>a</i> > b", "a > b"},
      },
      false);
}

TEST(HtmlToText, OnlyPlainBreakTagsBecomeSpacesWhenScoring) {
  CheckCases(
      {
          {"break tags in any case", "A<Br>b<P>c", "A b c"},
          {"other spellings vanish", "a<br/>b<br />c<p class=x>d", "abcd"},
          {"line breaks and tabs become spaces", "a\r\nb\tc", "a  b c"},
          {"one space per break tag",
           "test<br><p><script language=javascript>function x():</script>end&quot;", "test  end\""},
          {"runs of spaces stay, nothing is trimmed", "  a  b  ", "  a  b  "},
      },
      false);
}

TEST(HtmlToText, ScriptAndStyleBlocksGoWithTheirContent) {
  CheckCases(
      {
          {"script in any case", "a<SCRIPT type=x>if (a<b) x();</SCRIPT>b", "ab"},
          {"unclosed script leaves its text", "a<script>var x;", "avar x;"},
          {"a removal can join a new script opening", "<scr<script>x</script>ipt>y</script>z", "z"},
          {"styles", "<style>p { color: red }</style>Text<STYLE>x</STYLE>", "Text"},
          {"scripts go before styles", "<style><script></style>x</script>y", "y"},
          {"a close before the open only brackets the text", "a/script>b<script>c</script>d", "bd"},
      },
      false);
}

TEST(HtmlToText, NamedReferencesAreDecodedAfterTagsInAFixedOrder) {
  CheckCases(
      {
          {"escaped markup stays visible", "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
          {"every named reference",
           "&nbsp;&ldquo;&rdquo;&lsquo;&rsquo;&raquo;&laquo;&copy;&mdash;&ndash;&euro;&pound;&hellip;&bull;",
           " \"\"''>><<(c)-----EURO\xC2\xA3...* "},
          {"names in any case", "&LT;&Gt;&NBSP;&Quot;", "<> \""},
          {"amp before an earlier name stays", "&amp;quot; &amp;lt;", "&quot; &lt;"},
          {"amp before a later name decodes twice", "&amp;copy; &AMP;Bull;", "(c) * "},
          {"amp is decoded once per pass", "&amp;amp;", "&amp;"},
          {"unknown names and bare ampersands stay", "&foo; AT&T & &amp", "&foo; AT&T & &amp"},
      },
      false);
}

TEST(HtmlToText, NumericReferencesGiveTheirCharacters) {
  CheckCases(
      {
          {"Latin-1 letter", "caf&#233;", "caf\xC3\xA9"},
          {"em dash", "&#8212;", "\xE2\x80\x94"},
          {"euro sign", "&#8364;", "\xE2\x82\xAC"},
          {"hexadecimal, either x", "&#x2019;&#X41;&#x61;",
           "\xE2\x80\x99"
           "Aa"},
          {"leading zeros", "&#0065;", "A"},
          {"beyond Latin-1", "&#256;&#x1F600;&#x4E2D;", "\xC4\x80\xF0\x9F\x98\x80\xE4\xB8\xAD"},
          {"numbers that name no character", "&#0;&#xD800;&#99999999999999999999;",
           "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
          {"128 to 159 as HTML reads them", "&#146;&#128;", "\xE2\x80\x99\xE2\x82\xAC"},
          {"typographic quotes first become ASCII", "&#8217;&#8220;Hi&#8221;", "'\"Hi\""},
          {"other quotes stay", "&#8216;", "\xE2\x80\x98"},
      },
      false);
}

TEST(HtmlToText, AnAmpersandHashWithoutANumberStaysAndLaterReferencesStillDecode) {
  CheckCases(
      {
          {"word before the semicolon", "AT&#T; &#233;", "AT&#T; \xC3\xA9"},
          {"empty, bare x, sign, blank, trailing letter", "&#; &#x; &#-5; &# 65; &#12a;",
           "&#; &#x; &#-5; &# 65; &#12a;"},
          {"no semicolon at all", "a &#65 b", "a &#65 b"},
          {"a reference right after", "&#&#65;", "&#A"},
          {"a far semicolon", "&#x &#233; later;", "&#x \xC3\xA9 later;"},
      },
      false);
}

TEST(HtmlToText, ADecodedCharacterTakesPartInTheNextSearch) {
  CheckCases(
      {
          {"ampersand before #", "&#38;#233;", "\xC3\xA9"},
          {"hash after ampersand", "&&#35;65;", "A"},
          {"digit completes an outer reference", "&#5&#51;;", "5"},
          {"semicolon ends an outer reference", "&#65&#59;", "A"},
          {"numeric then named", "&#38;lt; &#38;amp;copy;", "< (c)"},
          {"a decoded tab stays when scoring", "a&#9;b", "a\tb"},
      },
      false);
}

TEST(HtmlToText, KeepingLineBreaksGivesCrLfPairsAndAtMostOneEmptyLine) {
  CheckCases(
      {
          {"paragraphs", "<p>One</p><p>Two</p>", "One\r\n\r\nTwo"},
          {"CR LF in the input gives an empty line", "Line one\r\nLine two", "Line one\r\n\r\nLine two"},
          {"lone LF and lone CR", "a\nb\rc", "a\r\nb\r\nc"},
          {"break tags capped at two", "a<br>b<BR><br><br><br>c", "a\r\nb\r\n\r\nc"},
          {"input breaks capped at two", "a\r\n\r\n\r\n\r\nb", "a\r\n\r\nb"},
          {"leading breaks go, the rest stays", "\r\n<br>\n start", " start"},
          {"trailing breaks stay", "end<p>", "end\r\n\r\n"},
          {"tabs become spaces", "\ta\tb", " a b"},
          {"decoded line breaks", "a&#10;b&#13;&#10;c", "a\r\nb\r\n\r\nc"},
          {"other break spellings vanish", "a<br/>b", "ab"},
          {"scripts still go", "text<script>x</script>", "text"},
      },
      true);
}

// The literal passes are the reference for every input, not only the cases above.
TEST(HtmlToText, SweepsEqualLiteralPassesOnRandomMarkup) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 4000; ++i) {
    const std::string html = fwtest::MarkupSoup(rng, 40);
    for (bool keep : {false, true}) {
      ASSERT_EQ(Visible(fw::HtmlToText(html, keep)), Visible(fwtest::LiteralHtmlToText(html, keep)))
          << "input " << Visible(html) << " keepLineBreaks " << keep;
    }
  }
}

// Real feed documents, markup escaped and unescaped, CDATA and all, as one long fragment each.
TEST(HtmlToText, SweepsEqualLiteralPassesOnRealFeeds) {
  const std::filesystem::path real = std::filesystem::path(FEEDWARDEN_CORPUS_DIR) / "real";
  if (!std::filesystem::is_directory(real)) GTEST_SKIP() << "no corpus at " << real;
  int documents = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(real)) {
    if (!entry.is_regular_file()) continue;
    // The literal passes are quadratic; the head of each document is plenty.
    std::string html;
    ASSERT_TRUE(fw::ReadFileToString(entry.path().string(), html)) << entry.path();
    html.resize(std::min<size_t>(html.size(), 16384));
    for (bool keep : {false, true}) {
      ASSERT_EQ(fw::HtmlToText(html, keep), fwtest::LiteralHtmlToText(html, keep))
          << entry.path() << " keepLineBreaks " << keep;
    }
    ++documents;
  }
  EXPECT_GT(documents, 0);
}

}  // namespace
