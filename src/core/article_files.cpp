#include "core/article_files.h"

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

std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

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


}  // namespace

std::string ArticleToText(const TItem& a) {
  std::string out;
  out.reserve(a.description.size() + a.title.size() + a.link.size() + 128);
  const auto line = [&out](std::string_view text) { out.append(text).append("\r\n"); };
  line(OneLine(a.link));
  line(OneLine(a.title));
  line(OneLine(a.reason));
  line(ReplaceAll(ReplaceAll(a.description, "\r", "{CR}"), "\n", "{LF}"));
  line(OneLine(a.imageUrl));
  line(std::to_string(a.relevance));
  line(std::to_string(a.rating));
  line(FormatTimestamp(a.timestamp));
  // The feed's own identifier, when it has one, tells articles that share a link apart after a restart.
  if (!a.guid.empty()) line(OneLine(a.guid));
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

void ArticleFromText(std::string_view text, TItem& a) {
  std::vector<std::string> lines = SplitString(text, "\n");
  for (std::string& l : lines) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
  }
  lines.resize(std::max<size_t>(lines.size(), 9));
  a.link = lines[0];
  a.title = lines[1];
  a.reason = lines[2];
  a.description = ReplaceText(ReplaceText(lines[3], "{CR}", "\r"), "{LF}", "\n");
  a.imageUrl = lines[4];
  a.relevance = ParseWholeNumber(lines[5]);
  a.rating = ParseWholeNumber(lines[6]);
  a.guid = lines[8];
  if (!lines[7].empty() && !ParseArticleTimestamp(lines[7], a.timestamp)) {
    throw EConvertError("'" + lines[7] + "' is not a valid date and time");
  }
}

void SaveArticles(TAppState& state) {
  TLock lock(state.dataLock);
  // The window may re-rate or un-keep an article at any moment: each article is read and marked saved under
  // articleListLock, and marked only when its rating is still the one written. Only this thread (or the
  // shutdown, once the scan has ended) changes the list itself, so positions hold between the locked parts.
  size_t count;
  {
    TLock listLock(state.articleListLock);
    count = state.articles.size();
  }
  try {
    for (size_t i = 0; i < count; ++i) {
      std::string id;
      std::string title;
      std::string text;
      int32_t rating;
      {
        TLock listLock(state.articleListLock);
        const TItem& a = state.articles[i];
        if (!a.kept || a.saved) continue;
        id = a.id;
        title = a.title;
        rating = a.rating;
        text = ArticleToText(a);
      }
      state.Log("Saving article: " + title);
      WriteFileAtomically(JoinPath(state.folders.articlesDir, id), text);
      TLock listLock(state.articleListLock);
      TItem& a = state.articles[i];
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
    ResetArticle(a, state.idCounter);
    try {
      std::string text;
      if (!ReadFileToString(JoinPath(state.folders.articlesDir, name), text)) {
        throw EInOutError("Cannot open file \"" + name + "\"");
      }
      a.id = name;
      ArticleFromText(TextFromFile(std::move(text)), a);
      a.read = a.kept = a.saved = true;
      loaded.push_back(std::move(a));
    } catch (const EError& e) {
      state.unreadableArticleFiles.push_back(name);
      state.frontend->ShowMessage("Error loading kept article " + name + " - " + ErrorKindName(e) + ": " + e.what());
    }
  }
  AppendArticles(state.articles, loaded, state.articleListLock);
  SortArticlesByRelevance(state.articles, state.articleListLock);
  state.frontend->RebuildArticleGrid();
}

}  // namespace fw
