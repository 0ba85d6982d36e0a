/*
 * Tests how kept articles are saved and loaded: SaveArticles writes kept articles not yet marked
 * saved from the shared TAppState to files named by id in the articles folder, LoadKeptArticles
 * reads that folder back into the list, and ArticleToText and ArticleFromText convert one article
 * to and from its line-per-field text. Each test gets a fresh home folder from the fixture, adds
 * articles with Keep, then checks the file text, the loaded fields and what the recording frontend
 * logged. A load sees only what is on disk, so any check of a round trip must save first.
 */
#include <gtest/gtest.h>

#include "core/article_files.h"
#include "core/article_list.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"

namespace {

// Every test gets its own temp folder, prepared as a home folder so the articles folder the saves
// need is in place, and state reports through the recording frontend.
class ArticleFiles : public testing::Test {
 protected:
  ArticleFiles() : state(frontend) { state.folders = fw::PrepareHomeFolder(dir.Path(), ""); }

  fw::TItem& Keep(const std::string& id, const std::string& title, int relevance = 0) {
    fw::TItem a;
    a.id = id;
    a.title = title;
    a.link = "http://x/" + id;
    a.relevance = relevance;
    a.kept = true;
    a.timestamp = fw::EncodeDateTime(2026, 12, 12, 21, 48, 54);
    state.articleList.articles.push_back(a);
    return state.articleList.articles.back();
  }
  // Counts log lines starting with "Saving article: ", one for each file written, so a pass that
  // writes nothing leaves the count unchanged.
  int SavesLogged() const {
    int n = 0;
    for (const std::string& t : frontend.LogTexts()) n += t.rfind("Saving article: ", 0) == 0;
    return n;
  }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
};

}  // namespace

// The expected file shows eight lines: link, title with its CR LF turned into two spaces, reason,
// description with CR and LF escaped as {CR}{LF}, image url, relevance, rating and timestamp.
TEST_F(ArticleFiles, EightLinesWithTheDescriptionEscapedReadBackTheSame) {
  fw::TItem& a = Keep("1796650000123", "Title\r\nwith a break");
  a.description = std::string("a\r\nb {lf} c");
  a.reason = "Keyword: mars,rover";
  a.imageUrl = "http://x/p.jpg";
  a.relevance = -3;
  a.rating = 7;
  fw::SaveArticles(state);
  EXPECT_EQ(dir.Read("articles/1796650000123"),
            "http://x/1796650000123\r\nTitle  with a break\r\nKeyword: mars,rover\r\na{CR}{LF}b {lf} c\r\n"
            "http://x/p.jpg\r\n-3\r\n7\r\n2026-12-12 21:48:54\r\n");
  state.articleList.articles.clear();
  fw::LoadKeptArticles(state);
  ASSERT_EQ(state.articleList.articles.size(), 1u);
  const fw::TItem& b = state.articleList.articles[0];
  EXPECT_EQ(b.id, "1796650000123");
  EXPECT_EQ(b.title, "Title  with a break");
  EXPECT_EQ(b.description, "a\r\nb \n c");  // "{lf}" written by the feed itself reads back as a line feed
  EXPECT_EQ(b.relevance, -3);
  EXPECT_EQ(b.rating, 7);
  EXPECT_DOUBLE_EQ(b.timestamp, fw::EncodeDateTime(2026, 12, 12, 21, 48, 54));
  // Loaded articles come back already marked saved, so the next SaveArticles pass does not write
  // them again.
  EXPECT_TRUE(b.read && b.kept && b.saved);
  EXPECT_EQ(b.previousRating, 0);
  EXPECT_EQ(frontend.Events().back(), "grid");
}

TEST_F(ArticleFiles, AKeptArticleIsWrittenOnceUnlessReRated) {
  Keep("1", "One");
  fw::SaveArticles(state);
  fw::SaveArticles(state);
  EXPECT_EQ(SavesLogged(), 1);
  // A new rating alone does not rewrite the file; the file is written again only after saved is
  // cleared.
  state.articleList.articles[0].rating = 5;
  state.articleList.articles[0].saved = false;  // what a rating click does
  fw::SaveArticles(state);
  EXPECT_EQ(SavesLogged(), 2);
  EXPECT_NE(dir.Read("articles/1").find("\r\n5\r\n"), std::string::npos);
}

TEST_F(ArticleFiles, AFailedSaveStopsThePassAndTheRestAreTriedAgain) {
  Keep("1", "One");
  Keep("2", "Two");
  // Without the folder the first write fails, the pass stops there and leaves both articles
  // unsaved; once the folder is back, the next pass writes both.
  std::filesystem::remove_all(dir.File("articles"));
  fw::SaveArticles(state);
  EXPECT_FALSE(state.articleList.articles[0].saved || state.articleList.articles[1].saved);
  EXPECT_EQ(frontend.LogTexts().back().rfind("Error saving articles: EInOutError: ", 0), 0u);
  fw::CreateDirectories(dir.File("articles"));
  fw::SaveArticles(state);
  EXPECT_TRUE(state.articleList.articles[0].saved && state.articleList.articles[1].saved);
}

TEST_F(ArticleFiles, LoadingSortsByRelevanceAndTakesTheTimestampForms) {
  // The clock is fixed so that both an empty timestamp line (file 11) and a missing eighth line
  // (file 12) load as this time. It is reset before the checks so other tests see the real clock.
  fw::SetClockForTesting([] { return fw::DateTimeToMsTime(fw::EncodeDateTime(2026, 1, 2, 3, 4, 5)); });
  dir.Write("articles/10", "l\r\nt\r\nr\r\nd\r\n\r\n5\r\n0\r\n2025-06-01\r\n");
  dir.Write("articles/11", "l2\r\nt2\r\nr\r\nd\r\n\r\n50\r\n0\r\n\r\n");
  dir.Write("articles/12", "l3\r\nt3\r\nr\r\nd\r\n\r\n20\r\n-4\r\n");  // seven lines
  fw::LoadKeptArticles(state);
  fw::SetClockForTesting(nullptr);
  // Articles are ordered by relevance, highest first: 50, 20 and 5 give ids 11, 12 and 10. A date
  // without a time loads as midnight.
  ASSERT_EQ(state.articleList.articles.size(), 3u);
  EXPECT_EQ(state.articleList.articles[0].id, "11");
  EXPECT_EQ(state.articleList.articles[1].id, "12");
  EXPECT_EQ(state.articleList.articles[2].id, "10");
  EXPECT_DOUBLE_EQ(state.articleList.articles[2].timestamp, fw::EncodeDateTime(2025, 6, 1, 0, 0, 0));
  EXPECT_DOUBLE_EQ(state.articleList.articles[0].timestamp, fw::EncodeDateTime(2026, 1, 2, 3, 4, 5));
  EXPECT_DOUBLE_EQ(state.articleList.articles[1].timestamp, fw::EncodeDateTime(2026, 1, 2, 3, 4, 5));
}

// Files 20 and 21 fail on their relevance and timestamp lines, while 23, 24 and 25 hold ratings
// that are refused. A rating of -10 in file 26 is accepted, and file 22 loads normally.
TEST_F(ArticleFiles, AnUnreadableFileIsReportedSkippedAndRemembered) {
  dir.Write("articles/20", "l\r\nt\r\nr\r\nd\r\n\r\nhigh\r\n0\r\n\r\n");
  dir.Write("articles/21", "l\r\nt\r\nr\r\nd\r\n\r\n1\r\n0\r\nnot a date\r\n");
  dir.Write("articles/22", "l\r\nt\r\nr\r\nd\r\n\r\n1\r\n0\r\n\r\n");
  // Ratings no version writes: learning would negate them (INT32_MIN overflows) and show them as the user's.
  dir.Write("articles/23", "l\r\nt\r\nr\r\nd\r\n\r\n1\r\n2147483647\r\n\r\n");
  dir.Write("articles/24", "l\r\nt\r\nr\r\nd\r\n\r\n1\r\n-2147483648\r\n\r\n");
  dir.Write("articles/25", "l\r\nt\r\nr\r\nd\r\n\r\n1\r\n11\r\n\r\n");
  dir.Write("articles/26", "l\r\nt\r\nr\r\nd\r\n\r\n1\r\n-10\r\n\r\n");
  fw::LoadKeptArticles(state);
  ASSERT_EQ(state.articleList.articles.size(), 2u);
  EXPECT_EQ(state.articleList.unreadableArticleFiles,
            (std::vector<std::string>{"20", "21", "23", "24", "25"}));
  EXPECT_GE(fw::FindArticleById(state.articleList.articles, "26"), 0);
  const auto events = frontend.Events();
  EXPECT_NE(
      std::find(
          events.begin(), events.end(),
          "message: Error loading kept article 20 - EConvertError: 'high' is not a valid integer value"),
      events.end());
}

// Text is written in UTF-8; a file an earlier version wrote in Windows-1252 reads back converted, and the
// feed's guid travels in a ninth line only when there is one.
TEST_F(ArticleFiles, Utf8AndTheGuidReadBackAndAnOlderWindows1252FileIsConverted) {
  fw::TItem& a = Keep("1796650000124", "Caf\xC3\xA9 \xE2\x80\x9C\xE4\xB8\xAD\xE6\x96\x87\xE2\x80\x9D");
  a.guid = "tag:news.test,2026:42";
  fw::SaveArticles(state);
  // Written by hand rather than through SaveArticles, with eight lines and no guid line, so its
  // guid reads back empty.
  dir.Write(
      "articles/1796650000125",
      "http://x/old\r\nCaf\xE9 \x93old\x94\r\nr\r\nd\xE9j\xE0\r\n\r\n1\r\n2\r\n2024-01-02 10:00:00\r\n");
  state.articleList.articles.clear();
  fw::LoadKeptArticles(state);
  ASSERT_EQ(state.articleList.articles.size(), 2u);
  for (const fw::TItem& b : state.articleList.articles) {
    if (b.id == "1796650000124") {
      EXPECT_EQ(b.title, "Caf\xC3\xA9 \xE2\x80\x9C\xE4\xB8\xAD\xE6\x96\x87\xE2\x80\x9D");
      EXPECT_EQ(b.guid, "tag:news.test,2026:42");
    } else {
      EXPECT_EQ(b.title, "Caf\xC3\xA9 \xE2\x80\x9Cold\xE2\x80\x9D");
      EXPECT_EQ(b.description, "d\xC3\xA9j\xC3\xA0");
      EXPECT_EQ(b.guid, "");
    }
  }
}

// The feed's address travels in a tenth line, after a guid line that stays empty when there is no guid; files
// without either keep their eight lines, and the eight- and nine-line files of earlier versions still load.
TEST_F(ArticleFiles, TheFeedFollowsTheGuidLineAndShorterFilesStillLoad) {
  // Each case round-trips through ArticleToText and ArticleFromText. A feed url with no guid still
  // writes an empty ninth line so the url stays on the tenth, and with neither the text ends after
  // the timestamp.
  const struct {
    const char* guid;
    const char* feedUrl;
    const char* tail;  // what follows the timestamp line
  } cases[] = {
      {"", "", ""},
      {"g-1", "", "g-1\r\n"},
      {"", "http://x/rss", "\r\nhttp://x/rss\r\n"},
      {"g-1", "http://x/rss", "g-1\r\nhttp://x/rss\r\n"},
  };
  for (const auto& c : cases) {
    fw::TItem a;
    a.link = "http://x/1";
    a.timestamp = fw::EncodeDateTime(2026, 12, 12, 21, 48, 54);
    a.guid = c.guid;
    a.feedUrl = c.feedUrl;
    const std::string text = fw::ArticleToText(a);
    EXPECT_EQ(text, std::string("http://x/1\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n2026-12-12 21:48:54\r\n") + c.tail);
    fw::TItem b;
    fw::ArticleFromText(text, b);
    EXPECT_EQ(b.guid, c.guid);
    EXPECT_EQ(b.feedUrl, c.feedUrl);
  }
}

// Escaped line breaks come back in any letter case; braces that do not make one stay as written.
TEST_F(ArticleFiles, OnlyWholeEscapesInTheDescriptionBecomeLineBreaks) {
  // Only a complete {CR} or {LF} in any letter case is replaced. A stray brace before one, as in
  // "{{CR}", stays, and half-formed ones such as "{C}R}" are left as written.
  const struct {
    const char* stored;
    const char* description;
  } cases[] = {
      {"{{CR}", "{\r"},         {"{CR", "{CR"},         {"{cR}{Lf}}", "\r\n}"},
      {"x{L{LF}F}", "x{L\nF}"}, {"{C}R}{}", "{C}R}{}"},
  };
  for (const auto& c : cases) {
    fw::TItem a;
    fw::ArticleFromText(std::string("l\r\nt\r\nr\r\n") + c.stored + "\r\n\r\n0\r\n0\r\n\r\n", a);
    EXPECT_EQ(a.description, c.description) << c.stored;
  }
}
