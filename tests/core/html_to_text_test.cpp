/*
 * Tests HtmlToText, which turns feed markup into text either for scoring (keepLineBreaks false) or
 * for showing (true). Each table case runs through both fw::HtmlToText and the helper
 * LiteralHtmlToText, and both must give the expected text. Random markup from MarkupSoup checks
 * that the two always agree and that the result is valid UTF-8 without control characters. Real
 * feed files, when the corpus folder exists, check agreement too. Texts are compared through
 * Visible so a mismatch prints readably.
 */
#include "core/html_to_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/cp1252.h"
#include "core/file_util.h"
#include "core/text.h"
#include "helpers/literal_html_to_text.h"
#include "helpers/markup_soup.h"

namespace {

// Control characters and bytes above 127 as escapes, so a failing case reads clearly.
std::string Visible(const std::string& text) {
  // Keeps bytes 32 to 126 and writes every other byte as \xHH in uppercase hex, so CR LF shows as
  // \x0D\x0A; buf holds those four characters and the terminator.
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

// One case: a name for the failure message, the input markup and the expected text.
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

// Balancing works on the raw input. A > with no open < before it drops everything up to it, and an
// unclosed < drops everything after it. So "x > y" gives " y" and "a>b<c" gives "b"; in "<i>a</i>
// > b" the > follows a whole tag and stays.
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

// In scoring mode each block tag becomes one space, and each CR, LF or tab one more space, so
// "a\r\nb" gives two spaces. Inline tags, and names that only begin like a block's, leave nothing,
// and nothing is trimmed.
TEST(HtmlToText, BlockTagsBecomeSpacesWhenScoring) {
  CheckCases(
      {
          {"break tags in any case", "A<Br>b<P>c", "A b c"},
          {"every spelling of a break", "a<br/>b<br />c<p class=x>d</P>e", "a b c d e"},
          {"line breaks and tabs become spaces", "a\r\nb\tc", "a  b c"},
          {"one space per break tag",
           "test<br><p><script language=javascript>function x():</script>end&quot;", "test  end\""},
          {"runs of spaces stay, nothing is trimmed", "  a  b  ", "  a  b  "},
          {"a definition list no longer runs together", "<dt>Time</dt><dd>2018-11-19 10:00 UTC</dd>",
           " Time  2018-11-19 10:00 UTC "},
          {"items, cells, headings and rules",
           "<ul><li>one</li><li>two</li></ul><td>a</td><TH>b</TH><h2 id=x>c<hr/>d", "  one  two   a  b  c d"},
          {"inline tags join their texts", "<b>bo</b><i>ld</i><span class=x>er</span><a href=y>!</a>",
           "bolder!"},
          {"names that only begin like a block's", "<pa>a</pa><bread>b<p-x>c<h7>d<divx>e", "abcde"},
      },
      false);
}

// In shown mode blocks stand on CR LF lines, with an empty line after paragraphs and headings.
// White space next to a block is absorbed by it, and no break comes before the first text or after
// the last.
TEST(HtmlToText, BlocksStandOnLinesOfTheirOwnWhenShown) {
  CheckCases(
      {
          {"a definition list", "<dl><dt>Time</dt><dd>2018-11-19 10:00 UTC</dd></dl>",
           "Time\r\n2018-11-19 10:00 UTC"},
          {"paragraphs and headings leave an empty line", "<h1>Title</h1>Body<p>Next</p>",
           "Title\r\n\r\nBody\r\n\r\nNext"},
          {"the white space around blocks is theirs", "<ul>\n  <li>one</li>\r\n  <li>two</li>\n</ul>",
           "one\r\ntwo"},
          {"paragraphs on lines of their own", "<p>One</p>\n<p>Two</p>\n", "One\r\n\r\nTwo"},
          {"divs and sections", "<div>a</div><section>b</section><footer>c</footer>", "a\r\nb\r\nc"},
          {"cells take a space, rows a line",
           "<table><tr><td>a</td> <td>b</td></tr><tr><td>c</td></tr></table>", "a b\r\nc"},
          {"every break tag counts", "line<br><br/>next", "line\r\n\r\nnext"},
          {"a break takes the line break after it", "line<br>\r\nnext", "line\r\nnext"},
          {"nothing before the first text or after the last", "<div><p>text</p></div><br>", "text"},
          {"inline tags join their texts", "<b>bo</b><i>ld</i>", "bold"},
      },
      true);
}

// Script and style blocks go with their content, whatever the case of the name; an unclosed script
// loses only its tag. Removal can join two halves: in "<scr<script>x</script>ipt>" the inner block
// goes and leaves a new "<script>", which goes too. Scripts go first, so
// "<style><script></style>x</script>y" leaves "<style>y".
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

TEST(HtmlToText, EveryNamedReferenceOfHtmlIsDecodedAfterTagsGo) {
  // References decode after tags go, so "&lt;b&gt;" stays as text. Names match with exact case
  // (&LT; and &Gt; are known, &NBSP; and &AUML; are not) and need their semicolon. Unknown names
  // stay as written.
  CheckCases(
      {
          {"escaped markup stays visible", "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
          {"the names that had rules of their own",
           "&ldquo;&rdquo;&lsquo;&rsquo;&raquo;&laquo;&copy;&mdash;&ndash;&euro;&pound;&hellip;&bull;",
           "\"\"''"
           "\xC2\xBB\xC2\xAB\xC2\xA9\xE2\x80\x94\xE2\x80\x93\xE2\x82\xAC\xC2\xA3\xE2\x80\xA6\xE2\x80\xA2"},
          {"German quotes and letters", "&bdquo;M&auml;rz&ldquo;, 5&deg;C",
           "\xE2\x80\x9EM\xC3\xA4rz\", 5\xC2\xB0"
           "C"},
          {"HTML5 names, one of two characters", "&NotEqualTilde;&Auml;&AElig;&szlig;&check;",
           "\xE2\x89\x82\xCC\xB8\xC3\x84\xC3\x86\xC3\x9F\xE2\x9C\x93"},
          {"letter case counts as in HTML", "&LT;&Gt;&AMP;&NBSP;&Auml;&AUML;",
           "<\xE2\x89\xAB&&NBSP;\xC3\x84&AUML;"},
          {"the no-break space is a plain space", "a&nbsp;b&#160;c&#xA0;d", "a b c d"},
          {"amp is decoded once", "&amp;quot; &amp;lt; &amp;copy; &amp;amp; &amp;auml;",
           "&quot; &lt; &copy; &amp; &auml;"},
          {"unknown names, bare ampersands, names without a semicolon stay",
           "&foo; AT&T & &amp &auml &copy x &;", "&foo; AT&T & &amp &auml &copy x &;"},
          {"the longest name, and one longer",
           "&CounterClockwiseContourIntegral; &CounterClockwiseContourIntegralX;",
           "\xE2\x88\xB3 &CounterClockwiseContourIntegralX;"},
      },
      false);
}

TEST(HtmlToText, NumericReferencesGiveTheirCharacters) {
  // Decimal or hex numbers, with leading zeros allowed, decode to UTF-8. Zero, a surrogate and a
  // number too big each give U+FFFD. 128 to 159 are read as Windows-1252, so 150 gives an en dash.
  // Curly quotes written as references become ASCII quotes, but raw curly quotes stay.
  CheckCases(
      {
          {"Latin-1 letter", "caf&#233;", "caf\xC3\xA9"},
          {"em dash", "&#8212;", "\xE2\x80\x94"},
          {"euro sign", "&#8364;", "\xE2\x82\xAC"},
          {"hexadecimal, either x", "&#x2014;&#X41;&#x61;",
           "\xE2\x80\x94"
           "Aa"},
          {"leading zeros", "&#0065;", "A"},
          {"beyond Latin-1", "&#256;&#x1F600;&#x4E2D;", "\xC4\x80\xF0\x9F\x98\x80\xE4\xB8\xAD"},
          {"numbers that name no character", "&#0;&#xD800;&#99999999999999999999;",
           "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
          {"128 to 159 as HTML reads them", "&#150;&#128;", "\xE2\x80\x93\xE2\x82\xAC"},
          {"curly quotes written as references become ASCII", "&#8217;&#8220;Hi&#8221; &#8216;&#x2019;&#146;",
           "'\"Hi\" '''"},
          {"curly quotes written as characters stay", "\xE2\x80\x98\xE2\x80\x99", "\xE2\x80\x98\xE2\x80\x99"},
      },
      false);
}

TEST(HtmlToText, AnAmpersandHashWithoutANumberStaysAndLaterReferencesStillDecode) {
  // A malformed numeric reference stays as written and does not swallow what follows: in "&#&#65;"
  // the first "&#" stays and the second decodes to A.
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

// A reference is decoded once: what it decodes to never completes or begins another one. So text a feed
// escaped twice shows as it was written, and a control character escaped twice never becomes one.
TEST(HtmlToText, DecodedTextIsNeverReadAgain) {
  // Each result is final: "&#38;#233;" gives "&#233;", not é, because the & made by the first
  // reference is not read again.
  CheckCases(
      {
          {"ampersand before #", "&#38;#233;", "&#233;"},
          {"hash after ampersand", "&&#35;65;", "&#65;"},
          {"a digit does not complete an outer reference", "&#5&#51;;", "&#53;"},
          {"a semicolon does not end an outer reference", "&#65&#59;", "&#65;"},
          {"numeric then named", "&#38;lt; &#38;amp;copy;", "&lt; &amp;copy;"},
          {"an escape escaped twice", "&amp;#27;[2J &amp;#x9B;", "&#27;[2J &#x9B;"},
      },
      false);
}

// Escapes and the C1 controls reach the terminal through feedwarden-scan and the log; whichever way a feed
// writes them, they go. Tab, CR and LF stay only as the line breaks of the shown text.
TEST(HtmlToText, ControlCharactersNeverComeOut) {
  // Each case runs in both modes. ESC, BEL, DEL and the C1 controls go, whether raw or referenced.
  // References in 128 to 159 that Windows-1252 fills give its characters (0x9B gives ›), while
  // 0x81, 0x8D, 0x8F, 0x90 and 0x9D go.
  const std::vector<TCase> both = {
      {"raw", "a\x1B[31mb\x07\x7F", "a[31mb"},
      {"C1 controls raw",
       "a\xC2\x9B"
       "2Jb\xC2\x9D"
       "0;x\xC2\x85",
       "a2Jb0;x"},
      {"decimal and hexadecimal references", "a&#27;[2J&#x1b;]0;t&#7;&#127;&#0011;b", "a[2J]0;tb"},
      {"C1 references that name controls", "&#x9D;&#157;&#x81;&#144;x", "x"},
      {"C1 references that name Windows-1252 characters", "&#x9B;&#150;", "\xE2\x80\xBA\xE2\x80\x93"},
      {"C1 characters above 159", "&#xA0;&#x85;&#x2028;", " \xE2\x80\xA6\xE2\x80\xA8"},
  };
  CheckCases(both, false);
  CheckCases(both, true);
  // Scoring mode turns a referenced tab, LF or CR into one space each, so CR LF gives two spaces.
  CheckCases({{"tab and line breaks become spaces", "a&#9;b&#10;c&#13;d&#x0D;&#x0A;e", "a b c d  e"}}, false);
  // Shown mode treats referenced LF and CR like raw ones, so CR LF becomes an empty line.
  CheckCases({{"tab becomes a space, line breaks stay", "a&#9;b&#10;c&#13;&#10;d", "a b\r\nc\r\n\r\nd"}},
             true);
}

// A stray byte is a Windows-1252 character, read before the tags go, so removing a tag never joins the two
// halves of a broken character.
TEST(HtmlToText, TheTextIsValidUtf8WhateverTheInput) {
  // A byte above 127 that is not part of valid UTF-8 is read as one Windows-1252 character before
  // tags go. So "\xC3<b>\xA9" gives two characters rather than é, and a surrogate or overlong form
  // is read byte by byte.
  const std::vector<TCase> cases = {
      {"Latin-1 letter",
       "caf\xE9 \xFC"
       "ber",
       "caf\xC3\xA9 \xC3\xBC"
       "ber"},
      {"Windows-1252 quotes", "\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"a tag between the halves of a character", "\xC3<b>\xA9", "\xC3\x83\xC2\xA9"},
      {"cut short at the end", "ok\xE2\x82", "ok\xC3\xA2\xE2\x80\x9A"},
      {"the undefined bytes are controls",
       "a\x81\x8D\x8F\x90\x9D"
       "b",
       "ab"},
      {"a surrogate and an overlong form", "\xED\xA0\x80\xC0\xAF",
       "\xC3\xAD\xC2\xA0\xE2\x82\xAC\xC3\x80\xC2\xAF"},
  };
  CheckCases(cases, false);
  CheckCases(cases, true);
}

// CR LF counts as two breaks and a lone CR or LF as one. Runs are capped at two line breaks.
// Breaks before the first text go, while those after the last text stay.
TEST(HtmlToText, KeepingLineBreaksGivesCrLfPairsAndAtMostOneEmptyLine) {
  CheckCases(
      {
          {"paragraphs", "<p>One</p><p>Two</p>", "One\r\n\r\nTwo"},
          {"CR LF in the input gives an empty line", "Line one\r\nLine two", "Line one\r\n\r\nLine two"},
          {"lone LF and lone CR", "a\nb\rc", "a\r\nb\r\nc"},
          {"break tags capped at two", "a<br>b<BR><br><br><br>c", "a\r\nb\r\n\r\nc"},
          {"input breaks capped at two", "a\r\n\r\n\r\n\r\nb", "a\r\n\r\nb"},
          {"leading breaks go, the rest stays", "\r\n\n start", " start"},
          {"trailing line breaks of the text stay", "end\n", "end\r\n"},
          {"tabs become spaces", "\ta\tb", " a b"},
          {"decoded line breaks", "a&#10;b&#13;&#10;c", "a\r\nb\r\n\r\nc"},
          {"every break spelling", "a<br/>b<BR class=x>c", "a\r\nb\r\nc"},
          {"scripts still go", "text<script>x</script>", "text"},
      },
      true);
}

// Whatever comes in, what comes out is valid UTF-8 without a control character (tab, CR and LF only as the
// line breaks of the shown text).
TEST(HtmlToText, RandomBytesGiveValidTextWithoutControls) {
  // Fixed seeds repeat the inputs. Each input is 20 pieces of markup plus up to 60 random bytes,
  // shuffled so tags, references and characters end up cut.
  std::mt19937 rng(20250301);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 60);
  for (int i = 0; i < 4000; ++i) {
    std::string html = fwtest::MarkupSoup(rng, 20);
    for (int n = length(rng); n > 0; --n) html += static_cast<char>(byte(rng));
    std::shuffle(html.begin(), html.end(), rng);
    for (bool keep : {false, true}) {
      const std::string text = fw::HtmlToText(html, keep);
      ASSERT_TRUE(fw::IsValidUtf8(text)) << Visible(html);
      // Removing control characters must change nothing once the CR LF pairs are taken out of
      // shown text, so tab, lone CR and lone LF never appear.
      ASSERT_EQ(Visible(fw::WithoutControlCharacters(text, false)),
                Visible(keep ? fw::ReplaceAll(text, "\r\n", "") : text))
          << Visible(html) << " keepLineBreaks " << keep;
    }
  }
}

// The literal passes are the reference for every input, not only the cases above.
TEST(HtmlToText, SweepsEqualLiteralPassesOnRandomMarkup) {
  // Markup of 40 pieces with no random bytes; in each mode both functions must give the same
  // bytes.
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
  // Skips rather than fails when the corpus folder is absent.
  if (!std::filesystem::is_directory(real)) GTEST_SKIP() << "no corpus at " << real;
  int documents = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(real)) {
    if (!entry.is_regular_file()) continue;
    // The literal passes are quadratic; the head of each document is plenty.
    std::string html;
    ASSERT_TRUE(fw::ReadFileToString(entry.path().string(), html)) << entry.path();
    // Both functions get the same head, even when the cut splits a tag, reference or character.
    html.resize(std::min<size_t>(html.size(), 16384));
    for (bool keep : {false, true}) {
      ASSERT_EQ(fw::HtmlToText(html, keep), fwtest::LiteralHtmlToText(html, keep))
          << entry.path() << " keepLineBreaks " << keep;
    }
    ++documents;
  }
  // An existing corpus folder must hold at least one file.
  EXPECT_GT(documents, 0);
}

}  // namespace
