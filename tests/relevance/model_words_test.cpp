/*
 * Tests how article text becomes the words the relevance models learn from. ExtractModelWords
 * strips markup and folds case in every script. ModelWordsOfPlainText takes text that is already
 * plain. FoldModelWord folds one word the reader names. SiteWords and ArticleModelWords add the
 * sites an article comes from or links to. Most tests run a table of cases and compare whole word
 * lists in order; the optional spelt list is checked alongside to show that it stays in step with
 * the folded words.
 */
#include "relevance/model_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calibrated_model.h"

namespace {

using TWords = std::vector<std::string>;

// One input and the exact folded words expected from it, in order; `what` labels the case in
// failure output.
struct TCase {
  const char* what;
  std::string text;
  TWords words;
};

TEST(ModelWords, LettersOfEveryScriptFoldedWithoutEndingsCut) {
  const TCase cases[] = {
      {"Latin, endings kept, one-letter words and digits dropped",
       "The rovers' 3 basic tests: a DevOps run",
       {"the", "rovers", "basic", "tests", "devops", "run"}},
      {"diacritics and full folding of ß",
       "Straße STRASSE Ärger ÉCOLE",
       {"strasse", "strasse", "ärger", "école"}},
      {"Portuguese", "Não há eleições", {"não", "há", "eleições"}},
      {"Greek, final sigma folds like sigma", "ΟΔΟΣ Αθήνα", {"οδοσ", "αθήνα"}},
      {"Cyrillic", "Москва, ПУТИН и Ёж", {"москва", "путин", "ёж"}},
      {"a combining mark stays with its letter", "cafe\xCC\x81 e\xCC\x81 \xCC\x81x", {"cafe\xCC\x81"}},
      {"apostrophes and hyphens separate", "l'été don't well-known", {"été", "don", "well", "known"}},
      {"markup and references go first", "<p>Gr&uuml;&szlig;e</p><b>aus</b>", {"grüsse", "aus"}},
      {"Han gives overlapping pairs", "東京都", {"東京", "京都"}},
      {"a lone Han character is a word", "在 中国", {"在", "中国"}},
      {"Kana", "ひらがな カタカナ", {"ひら", "らが", "がな", "カタ", "タカ", "カナ"}},
      {"the long-vowel mark stays in its Katakana run", "コーヒー", {"コー", "ーヒ", "ヒー"}},
      {"Hangul", "한국어 뉴스", {"한국", "국어", "뉴스"}},
      {"Thai, its vowel marks with their consonants", "ข่าวไทย", {"ข่า", "าว", "วไ", "ไท", "ทย"}},
      {"a run splits where it changes to or from such a script",
       "iPhone発売 Москва東京",
       {"iphone", "発売", "москва", "東京"}},
      {"Latin beside Greek is one word", "abγδ", {"abγδ"}},
  };
  // EXPECT rather than ASSERT, so one failing case does not hide the rest, and each failure names
  // its case.
  for (const TCase& c : cases) {
    EXPECT_EQ(fw::ExtractModelWords(c.text), c.words) << c.what;
  }
}

TEST(ModelWords, BytesThatAreNotUtf8SeparateWordsAndNeverEnterOne) {
  const TCase cases[] = {
      {"a stray continuation byte", "abc\x80xyz", {"abc", "xyz"}},
      {"a cut sequence", "stra\xC3 \xC3\xA4rger", {"stra", "ärger"}},
      {"a cut three-byte sequence at the end", "москва\xD0", {"москва"}},
      {"an overlong form of a letter",
       "ab\xC1\xA1"
       "cd",
       {"ab", "cd"}},
      {"a surrogate",
       "ab\xED\xA0\x80"
       "cd",
       {"ab", "cd"}},
      {"nothing but bad bytes", "\xFF\xFE\xC0", {}},
  };
  for (const TCase& c : cases) {
    TWords spelt;
    // These cases are written already folded, so the spelt list must equal the folded one; a bad
    // byte leaking into either list would break the equality.
    EXPECT_EQ(fw::ModelWordsOfPlainText(c.text, &spelt), c.words) << c.what;
    EXPECT_EQ(spelt, c.words) << c.what << ": the text's own spelling holds no stray byte either";
  }
  // Through the markup pass a stray byte is read as Windows-1252, as everywhere in the program.
  EXPECT_EQ(fw::ExtractModelWords("caf\xE9 ok"), (TWords{"café", "ok"}));
}

// Words over kFirst are dropped outright, never cut short, and the length is checked on the folded
// form.
TEST(ModelWords, AWordLongerThanTheBoundIsDroppedWhereItsFoldingEndsUp) {
  const size_t bound = static_cast<size_t>(fw::kLongestWordLength);
  const std::string atBound(bound, 'Q');
  // A word of exactly the bound survives, folded to lower case.
  EXPECT_EQ(fw::ExtractModelWords("ok " + atBound + " yes"), (TWords{"ok", std::string(bound, 'q'), "yes"}));
  // One letter more drops the whole word, while its neighbours stay.
  EXPECT_EQ(fw::ExtractModelWords("ok " + atBound + "Z yes"), (TWords{"ok", "yes"}));
  // Two bytes in the text, two after folding, so the bound holds the same; ß folds to two letters.
  std::string sharp;
  while (sharp.size() + 2 <= bound) sharp += "\xC3\x9F";
  // The loop adds two-byte letters while they fit; with a bound of 20 that is ten of them, 20
  // bytes. Each folds to "ss", so the folded word is also 20 bytes and survives.
  EXPECT_TRUE(fw::ExtractModelWords(sharp).size() == 1);
  // Two more letters make 24 bytes before and after folding, past the bound, so nothing is left.
  EXPECT_TRUE(fw::ExtractModelWords(sharp + "\xC3\x9F\xC3\x9F").empty());
}

TEST(ModelWords, SpeltGivesEachWordAsTheTextWritesIt) {
  TWords spelt;
  // Markup is stripped before the words are split. The spelt list keeps the case and the ß, and
  // Han pairs read the same in both lists.
  const TWords words = fw::ExtractModelWords("<i>Berlin</i> und BERLIN, Straße 東京都", &spelt);
  EXPECT_EQ(words, (TWords{"berlin", "und", "berlin", "strasse", "東京", "京都"}));
  EXPECT_EQ(spelt, (TWords{"Berlin", "und", "BERLIN", "Straße", "東京", "京都"}));
  // A list handed in with earlier content is refilled, not appended to.
  fw::ExtractModelWords("Mars", &spelt);
  EXPECT_EQ(spelt, TWords{"Mars"});
}

TEST(ModelWords, AWordTheReaderNamesFoldsAsTheTextsDo) {
  for (const char* word : {"Berlin", "STRASSE", "Straße", "Ёж", "東京", "Αθήνα"}) {
    const TWords words = fw::ExtractModelWords(word);
    ASSERT_EQ(words.size(), 1u) << word;
    // A word typed by the reader must fold to the same string the extractor stores, or forgetting
    // or looking up that word would miss it.
    EXPECT_EQ(fw::FoldModelWord(word), words[0]) << word;
  }
}

TEST(ModelWords, AnArticleIsAlsoKnownByTheSitesItComesFromAndPointsTo) {
  struct TSiteCase {
    const char* what;
    const char* text;
    const char* link;
    TWords sites;
  };
  const TSiteCase cases[] = {
      {"the link's site, lower case, without www., user and port",
       "",
       "https://user@WWW.Example.COM:8080/a?b",
       {"example.com"}},
      {"addresses in the markup and the text, each site once with the domains above it, in the order met",
       "<a href=\"http://news.example.org/x\">x</a> see HTTPS://cdn.example.net/i.png and "
       "http://news.example.org/y",
       "http://example.com/1",
       {"example.com", "news.example.org", "example.org", "cdn.example.net", "example.net"}},
      {"what names no site gives none",
       "ftp://files.example.com mailto:a@b.c http:// https://localhost/ "
       "http://bad_host.example.com/ xhttps://",
       "/relative/link",
       {}},
      {"an address in the link's query is not its site",
       "",
       "http://proxy.example.com/?u=http://other.example.com",
       {"proxy.example.com", "example.com"}},
      {"an address of numbers has no domains above it", "http://192.0.2.7:8080/x", "", {"192.0.2.7"}},
  };
  // Expected sites come from the link first, then from the text in the order met; each parent
  // domain follows its site unless already listed.
  for (const TSiteCase& c : cases) EXPECT_EQ(fw::SiteWords(c.text, c.link), c.sites) << c.what;
  // A text naming a thousand sites gives the first sixteen.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += " http://s" + std::to_string(i) + ".example.com/";
  // The home link gives two entries, its site and example.com. After that each sN.example.com adds
  // only itself, because example.com is already present.
  const TWords first = fw::SiteWords(many, "http://home.example.com/");
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(first[0], "home.example.com");
  EXPECT_EQ(first[1], "example.com");
  // Two from the link plus s0 to s13 makes sixteen, so the 15th address, s14, is the first cut.
  EXPECT_EQ(first.back(), "s13.example.com");
  // A site holds a dot, so it never meets a word; both come spelt, the site as its word.
  TWords spelt;
  // Text words come before site words. The site keeps its dots, so it can never collide with a
  // plain word like "example".
  EXPECT_EQ(fw::ArticleModelWords("Example news", "http://www.example.co.uk/a", &spelt),
            (TWords{"example", "news", "example.co.uk", "co.uk"}));
  EXPECT_EQ(spelt, (TWords{"Example", "news", "example.co.uk", "co.uk"}));
}

}  // namespace
