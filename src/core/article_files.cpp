#include "core/article_files.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <ctime>

#include "core/article_list.h"
#include "core/cp1252.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/text.h"

namespace fw {
namespace {

int32_t ParseWholeNumber(const std::string& text) {
  int32_t value;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

std::string FormatTimestamp(TDateTime dt) {
  const TDateTimeParts p = DecodeDateTime(dt);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

// The description as stored: every "{CR}" back to CR and every "{LF}" to LF, in any letter case, as replacing
// the one and then the other would give (neither can form or break the other), in one pass: a long list of
// articles loads about as fast as it is read.
std::string UnescapeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (size_t brace = text.find('{'); brace != std::string_view::npos; brace = text.find('{', brace + 1)) {
    const std::string_view tag = text.substr(brace, 4);
    const char c = tag.size() == 4 && tag[3] == '}' ? UpCase(tag[1]) : 0;
    const char d = c != 0 ? UpCase(tag[2]) : 0;
    const char lineBreak = c == 'C' && d == 'R' ? '\r' : c == 'L' && d == 'F' ? '\n' : 0;
    if (lineBreak == 0) continue;
    out.append(text.substr(pos, brace - pos)).push_back(lineBreak);
    pos = brace + 4;
    brace += 3;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string StoredLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

std::string ArticleToText(const TItem& a) {
  std::string out;
  out.reserve(a.description.size() + a.title.size() + a.link.size() + 128);
  const auto line = [&out](std::string_view text) { out.append(text).append("\r\n"); };
  line(StoredLine(a.link));
  line(StoredLine(a.title));
  line(StoredLine(a.reason));
  line(ReplaceAll(ReplaceAll(a.description, "\r", "{CR}"), "\n", "{LF}"));
  line(StoredLine(a.imageUrl));
  line(std::to_string(a.relevance));
  line(std::to_string(a.rating));
  line(FormatTimestamp(a.timestamp));
  // The feed's own identifier, when it has one, tells articles that share a link apart after a restart. The
  // feed's address follows it, so an article with a feed and no guid has an empty guid line; files without
  // either keep the eight lines earlier versions read.
  if (!a.guid.empty() || !a.feedUrl.empty()) line(StoredLine(a.guid));
  if (!a.feedUrl.empty()) line(StoredLine(a.feedUrl));
  return out;
}

bool ParseArticleTimestamp(std::string_view text, TDateTime& value) {
  const std::string s = Trim(text);
  int y, mo, d, h = 0, mi = 0, sec = 0;
  char tail = 0;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &tail) == 6 ||
      std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) == 3) {
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return false;
    value = EncodeDateTime(y, mo, d, h, mi, sec);
    return true;
  }
  // Files written in the locale's form: date and time, or the date alone for midnight.
  for (const char* format : {"%x %X", "%x"}) {
    std::tm tm{};
    const char* end = ::strptime(s.c_str(), format, &tm);
    if (end != nullptr && *end == '\0') {
      value = EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
      return true;
    }
  }
  return false;
}

void ArticleFromText(std::string_view text, TItem& a, TUnreadableTimestamp unreadable) {
  // The first ten lines, without their CR; a shorter text leaves the rest empty.
  std::array<std::string_view, 10> lines{};
  for (size_t n = 0, pos = 0; n < lines.size() && pos <= text.size(); ++n) {
    const size_t eol = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines[n] = line;
    pos = eol + 1;
  }
  a.link = lines[0];
  a.title = lines[1];
  a.reason = lines[2];
  a.description = UnescapeLineBreaks(lines[3]);
  a.imageUrl = lines[4];
  a.relevance = ParseWholeNumber(std::string(lines[5]));
  a.rating = ParseWholeNumber(std::string(lines[6]));
  if (a.rating < kLowestRating || a.rating > kHighestRating) {
    throw EConvertError("the rating " + std::string(lines[6]) + " lies outside " +
                        std::to_string(kLowestRating) + ".." + std::to_string(kHighestRating));
  }
  a.guid = lines[8];
  a.feedUrl = lines[9];
  if (lines[7].empty()) return;
  TDateTime stamp = 0;
  if (ParseArticleTimestamp(lines[7], stamp)) {
    a.timestamp = stamp;
  } else if (unreadable == TUnreadableTimestamp::Refused) {
    throw EConvertError("'" + std::string(lines[7]) + "' is not a valid date and time");
  }
}

void SaveArticles(TAppState& state) {
  TLock lock(state.data.lock);
  // The window may re-rate or un-keep an article at any moment: each article is read and marked saved under
  // articleList.lock, and marked only when its rating is still the one written. Only this thread (or the
  // shutdown, once the scan has ended) changes the list itself, so positions hold between the locked parts.
  size_t count;
  {
    TLock listLock(state.articleList.lock);
    count = state.articleList.articles.size();
  }
  try {
    for (size_t i = 0; i < count; ++i) {
      std::string id;
      std::string title;
      std::string text;
      int32_t rating;
      {
        TLock listLock(state.articleList.lock);
        const TItem& a = state.articleList.articles[i];
        if (!a.kept || a.saved) continue;
        id = a.id;
        title = a.title;
        rating = a.rating;
        text = ArticleToText(a);
      }
      state.Log("Saving article: " + title);
      WriteFileAtomically(JoinPath(state.folders.articlesDir, id), text);
      TLock listLock(state.articleList.lock);
      TItem& a = state.articleList.articles[i];
      if (a.id == id && a.rating == rating) a.saved = true;
    }
  } catch (const EError& e) {
    state.Log("Error saving articles: " + ErrorKindName(e) + ": " + e.what());
  }
}

void LoadKeptArticles(TAppState& state) {
  Items loaded;
  for (const std::string& name : ListPlainFiles(state.folders.articlesDir)) {
    if (name.empty() || name[0] == '.') continue;  // hidden files, such as a save in progress
    TItem a;
    ResetArticle(a, state.articleList.idCounter);
    try {
      std::string text;
      if (!ReadFileToString(JoinPath(state.folders.articlesDir, name), text)) {
        throw EInOutError("Cannot open file \"" + TextFromOutside(name) + "\"");
      }
      a.id = name;
      ArticleFromText(TextFromFile(std::move(text)), a);
      a.read = a.kept = a.saved = true;
      loaded.push_back(std::move(a));
    } catch (const EError& e) {
      state.articleList.unreadableArticleFiles.push_back(name);
      state.frontend->ShowMessage("Error loading kept article " + TextFromOutside(name) + " - " +
                                  ErrorKindName(e) + ": " + e.what());
    }
  }
  AppendArticles(state.articleList.articles, loaded, state.articleList.lock);
  SortArticlesByRelevance(state.articleList.articles, state.articleList.lock);
  ReserveArticleIds(state.articleList.articles, state.articleList.idCounter);
  state.frontend->RebuildArticleGrid();
}

}  // namespace fw
