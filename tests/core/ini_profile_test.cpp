/*
 * Checks the INI profile reader and writer. Text goes in through SetText or Load, is read with
 * ReadString and HasKey, is edited with WriteString, and comes back out through Text or Save. The
 * cases fix the parsing rules (comments, trimming, quotes, case-insensitive names, first
 * occurrence wins, a length cap), one-line edits, line breaks inside values, file permissions and
 * the byte order mark.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/ini_profile.h"
#include "helpers/temp_dir.h"

using fw::TIniProfile;

TEST(IniProfile, ReadsSectionsAndKeysWithoutRegardToCase) {
  TIniProfile ini;
  // Keys and values lose surrounding spaces and one pair of quotes, and lines starting with ';'
  // are comments. A second 'key' in the same section and the second [MAIN] section are both
  // ignored, so the first occurrence wins.
  ini.SetText(
      "; comment=ignored\r\n[Main]\r\n Key = value \r\nquoted=\"  spaced  \"\r\nsingle='x'\r\n"
      "key=second\r\n;hidden=1\r\n[rss]\r\nfeedCount=2\r\n[MAIN]\r\nlater=1\r\n");
  EXPECT_EQ(ini.ReadString("main", "KEY", "d"), "value");
  EXPECT_EQ(ini.ReadString("main", "quoted", "d"), "  spaced  ");
  EXPECT_EQ(ini.ReadString("main", "single", "d"), "x");
  EXPECT_EQ(ini.ReadString("main", "hidden", "d"), "d");
  EXPECT_EQ(ini.ReadString("RSS", "FEEDCOUNT", "d"), "2");
  EXPECT_EQ(ini.ReadString("main", "later", "d"), "d");  // only the first [main] counts
  EXPECT_EQ(ini.ReadString("other", "key", "d"), "d");
  EXPECT_FALSE(ini.HasKey("main", "absent"));
}

TEST(IniProfile, ValuesAreCutAt2047Characters) {
  TIniProfile ini;
  // A 3000-character value comes back cut to its first 2047 characters.
  ini.SetText("[main]\nlong=" + std::string(3000, 'x') + "\n");
  EXPECT_EQ(ini.ReadString("main", "long", "").size(), 2047u);
}

TEST(IniProfile, WritingChangesOneLineAndKeepsEverythingElse) {
  TIniProfile ini;
  const std::string original =
      "; my notes\r\n[main]\r\nShowImages=true\r\nunknownKey=keep me\r\n\r\n[rss]\r\nfeedCount=1\r\n";
  ini.SetText(original);
  // An existing key keeps its stored spelling and place. New keys go after the section's last key
  // and before its blank line. A new section is added after a blank line, and every added line
  // uses the text's CRLF ending.
  ini.WriteString("MAIN", "showimages", "false");
  ini.WriteString("main", "newKey", "1");
  ini.WriteString("rss", "feed.0.url", "http://a");
  ini.WriteString("extra", "k", "v");
  EXPECT_EQ(ini.Text(),
            "; my notes\r\n[main]\r\nShowImages=false\r\nunknownKey=keep me\r\nnewKey=1\r\n\r\n[rss]\r\n"
            "feedCount=1\r\nfeed.0.url=http://a\r\n\r\n[extra]\r\nk=v\r\n");
}

TEST(IniProfile, AValueCannotBreakIntoNewLines) {
  TIniProfile ini;
  ini.WriteString("rss", "feed.0.url", "http://a\r\n[main]\r\nproxyHost=evil");
  // Each CR and each LF becomes one space, so the two-character break gives two spaces and the
  // bracketed text stays inside the value.
  EXPECT_EQ(ini.Text(), "[rss]\nfeed.0.url=http://a  [main]  proxyHost=evil\n");
  EXPECT_FALSE(ini.HasKey("main", "proxyHost"));
}

TEST(IniProfile, SavesOwnerOnlyAndLoadsBack) {
  fwtest::TTempDir dir;
  TIniProfile ini;
  // Loading a file that does not exist leaves an empty profile instead of failing.
  ini.Load(dir.File("absent.conf"));
  ini.WriteString("main", "proxyPassword", "secret");
  ini.Save(dir.File("f.conf"));
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("f.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TIniProfile back;
  back.Load(dir.File("f.conf"));
  EXPECT_EQ(back.ReadString("main", "proxypassword", ""), "secret");
}

TEST(IniProfile, AByteOrderMarkHidesNoSectionAndIsWrittenBackAsItWas) {
  const std::string mark = "\xEF\xBB\xBF";
  for (const std::string& lineEnd : {std::string("\n"), std::string("\r\n")}) {
    fwtest::TTempDir dir;
    const std::string path = dir.Write("f.conf", mark + "[main]" + lineEnd + "fontSize=12" + lineEnd);
    TIniProfile ini;
    ini.Load(path);
    EXPECT_EQ(ini.ReadString("main", "fontSize", "d"), "12");
    ini.WriteString("main", "fontSize", "9");
    ini.Save(path);
    // The key was changed in place, not added in a second [main] section at the end.
    EXPECT_EQ(dir.Read("f.conf"), mark + "[main]" + lineEnd + "fontSize=9" + lineEnd);
  }
  // A profile that had no mark gets none.
  TIniProfile plain;
  plain.WriteString("main", "k", "v");
  EXPECT_EQ(plain.Text(), "[main]\nk=v\n");
}
