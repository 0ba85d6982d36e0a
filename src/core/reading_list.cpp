#include "core/reading_list.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/article_files.h"
#include "core/article_list.h"
#include "core/cp1252.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/picture_files.h"
#include "core/text.h"

namespace fw {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// An id that can name the article's file should it be kept: the names ids and kept files have. Anything else
// (a list edited by hand) gets a new id.
bool UsableId(std::string_view id) {
  if (id.empty() || id.size() > 64 || id[0] == '.') return false;
  for (const char c : id) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == 127) return false;
  }
  return true;
}

template <class T>
bool ParseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

// Cuts the next blank-separated field off the front of line.
std::string_view NextField(std::string_view& line) {
  const size_t blank = line.find(' ');
  const std::string_view field = line.substr(0, blank);
  line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  return field;
}

int32_t KeepUnreadDays(TConfigStore& config) {
  TLock lock(config.lock);  // the configuration window may be editing the settings beside it
  return config.settings.keepUnreadDays;
}

bool IsListed(const TItem& a, TDateTime oldest, TUnreadArticles unread) {
  return !a.kept && a.timestamp >= oldest && (a.read || unread == TUnreadArticles::Listed);
}

void AppendArticle(std::string& out, const TItem& a) {
  const std::string text = ArticleToText(a);
  out += a.read ? "1 " : "0 ";
  out += a.ratingChanged ? "1 " : "0 ";
  // The rating last learned: after a restart the next learning pass then does exactly what it would have
  // done without one, learning a pending re-rating once and nothing else again.
  out += std::to_string(a.ratingChanged ? a.previousRating : a.rating);
  for (const int32_t n : {a.imageNumber, a.imageWidth, a.imageHeight}) {
    out += ' ';
    out += std::to_string(n);
  }
  out += ' ';
  out += std::to_string(text.size());
  out += ' ';
  if (UsableId(a.id)) out += a.id;
  out += kLineEnd;
  out += text;
}

struct TParsed {
  Items articles;
  size_t skipped = 0;  // articles whose own text was damaged
  std::string damage;  // the first thing found wrong; empty when nothing was
};

// Reads the articles of a list's text that are not older than oldest and whose ids are not in taken (which
// gains theirs). An article without a usable id is given an empty one. Stops at damage to the file's
// structure; skips an article whose text alone is damaged.
TParsed ParseReadingList(std::string_view text, TDateTime oldest, std::unordered_set<std::string>& taken) {
  TParsed out;
  const auto damaged = [&out](std::string what) {
    if (out.damage.empty()) out.damage = std::move(what);
  };
  const std::string_view header = kReadingListHeader;
  if (text.substr(0, header.size()) != header || text.substr(header.size(), kLineEnd.size()) != kLineEnd) {
    damaged("it does not begin with \"" + std::string(header) + "\"");
    return out;
  }
  const TDateTime now = DateTimeNow();
  size_t pos = header.size() + kLineEnd.size();
  while (pos < text.size()) {
    const size_t eol = text.find(kLineEnd, pos);
    std::string_view line =
        text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    const std::string_view readField = NextField(line);
    const std::string_view reratedField = NextField(line);
    const std::string_view learnedField = NextField(line);
    const std::string_view pictureField = NextField(line);
    const std::string_view widthField = NextField(line);
    const std::string_view heightField = NextField(line);
    const std::string_view lengthField = NextField(line);
    int read = 0;
    int rerated = 0;
    int32_t learned = 0;
    int32_t picture = 0;
    int32_t width = 0;
    int32_t height = 0;
    size_t length = 0;
    if (eol == std::string_view::npos || !ParseNumber(readField, read) || read > 1 || read < 0 ||
        !ParseNumber(reratedField, rerated) || rerated > 1 || rerated < 0 ||
        !ParseNumber(learnedField, learned) || !ParseNumber(pictureField, picture) ||
        !ParseNumber(widthField, width) || !ParseNumber(heightField, height) ||
        !ParseNumber(lengthField, length)) {
      damaged("unreadable article heading at byte " + std::to_string(pos));
      break;
    }
    const size_t start = eol + kLineEnd.size();
    if (length > text.size() - start) {
      damaged("the article at byte " + std::to_string(pos) + " is cut short");
      break;
    }
    pos = start + length;
    TItem a;
    // An unreadable, empty or future timestamp is taken as now: the article is then listed for
    // keepUnreadDays from this start, and not for ever.
    a.timestamp = now;
    try {
      // The lengths count the bytes as written, so the encoding is decided per article's text, after it is
      // cut out: a text written by a faulty version (a description cut inside a character) is read alone.
      ArticleFromText(TextFromFile(std::string(text.substr(start, length))), a,
                      TUnreadableTimestamp::LeftAsItWas);
      if (learned < kLowestRating || learned > kHighestRating) {
        throw EConvertError("the rating learned " + std::to_string(learned) + " lies outside " +
                            std::to_string(kLowestRating) + ".." + std::to_string(kHighestRating));
      }
    } catch (const EError& e) {
      damaged("the article at byte " + std::to_string(start) + ": " + e.what());
      ++out.skipped;
      continue;
    }
    a.timestamp = PastDateTime(a.timestamp, now);
    if (a.timestamp < oldest) continue;
    if (UsableId(line)) {
      a.id = line;
      if (!taken.insert(a.id).second) continue;
    }
    a.read = read == 1;
    a.ratingChanged = rerated == 1;
    a.previousRating = a.ratingChanged ? learned : a.rating;
    a.imageNumber = std::max(picture, 0);  // checked against temp/ by the caller
    a.imageWidth = width;
    a.imageHeight = height;
    out.articles.push_back(std::move(a));
  }
  return out;
}

}  // namespace

size_t BoundListedArticles(TAppState& state, size_t added) {
  TArticleStore& list = state.articleList;
  size_t dropped = 0;
  {
    TLock lock(list.lock);
    list.unkeptAtMost += added;
    if (list.unkeptAtMost <= kMaxListedArticles) return 0;
    Items& articles = list.articles;
    std::vector<size_t> candidates;
    size_t unkept = 0;
    for (size_t i = 0; i < articles.size(); ++i) {
      if (articles[i].kept) continue;
      ++unkept;
      // A rating not yet learned would be lost with its article.
      if (!articles[i].ratingChanged) candidates.push_back(i);
    }
    if (unkept > kMaxListedArticles) {
      dropped = std::min(unkept - kMaxListedArticles, candidates.size());
      const auto goesFirst = [&articles](size_t x, size_t y) {
        const TItem& a = articles[x];
        const TItem& b = articles[y];
        if (a.read != b.read) return a.read;
        if (a.timestamp != b.timestamp) return a.timestamp < b.timestamp;
        return x > y;
      };
      std::nth_element(candidates.begin(), candidates.begin() + static_cast<ptrdiff_t>(dropped),
                       candidates.end(), goesFirst);
      std::vector<bool> drop(articles.size());
      for (size_t k = 0; k < dropped; ++k) drop[candidates[k]] = true;
      size_t to = 0;
      for (size_t from = 0; from < articles.size(); ++from) {
        if (drop[from]) continue;
        if (to != from) articles[to] = std::move(articles[from]);
        ++to;
      }
      articles.resize(to);
    }
    list.unkeptAtMost = unkept - dropped;
  }
  if (dropped > 0) {
    const bool first = !list.boundLogged.exchange(true);
    state.Log("The list holds more than " + std::to_string(kMaxListedArticles) +
                  " articles that are not kept: dropped the " + std::to_string(dropped) +
                  " oldest, read ones first",
              !first);
  }
  return dropped;
}

std::string ReadingListPath(const TFolders& folders) {
  return JoinPath(folders.dataDir, kReadingListFile);
}

void SaveReadingList(TAppState& state, TUnreadArticles unread) {
  const std::string path = ReadingListPath(state.folders);
  const int32_t days = KeepUnreadDays(state.config);
  if (days <= 0) {
    // Nothing is to survive a restart; a list left from before must not come back when the setting does.
    if (FileExists(path) && !DeleteFile(path)) throw EInOutError("Cannot delete file \"" + path + "\"");
    state.articleList.readingListHash = 0;
    return;
  }
  const TDateTime oldest = DateTimeNow() - days;
  std::string text(kReadingListHeader);
  text += kLineEnd;
  size_t count = 0;
  {
    TLock lock(state.articleList.lock);
    for (const TItem& a : state.articleList.articles) {
      if (!IsListed(a, oldest, unread)) continue;
      AppendArticle(text, a);
      ++count;
    }
  }
  const uint64_t hash = HashBytes(text);
  if (FileExists(path) ? hash == state.articleList.readingListHash : count == 0) return;
  WriteFileAtomically(path, text);
  state.articleList.readingListHash = hash;
  state.Log("Saved the reading list: " + std::to_string(count) + " articles", true);
}

std::set<int32_t> ReadingListPictures(TAppState& state, TUnreadArticles unread) {
  std::set<int32_t> numbers;
  const int32_t days = KeepUnreadDays(state.config);
  if (days <= 0) return numbers;
  const TDateTime oldest = DateTimeNow() - days;
  TLock lock(state.articleList.lock);
  for (const TItem& a : state.articleList.articles) {
    if (a.imageNumber > 0 && IsListed(a, oldest, unread)) numbers.insert(a.imageNumber);
  }
  return numbers;
}

void LoadReadingList(TAppState& state) {
  const int32_t days = state.config.settings.keepUnreadDays;
  if (days <= 0) return;
  const std::string path = ReadingListPath(state.folders);
  std::unordered_set<std::string> taken;
  {
    TLock lock(state.articleList.lock);
    for (const TItem& a : state.articleList.articles) taken.insert(a.id);
  }
  TParsed parsed;
  try {
    std::string text;
    if (!ReadFileToString(path, text)) return;  // no list yet
    parsed = ParseReadingList(text, DateTimeNow() - days, taken);
  } catch (const EError& e) {
    parsed.damage = e.what();
  }
  if (!parsed.damage.empty()) {
    const std::string aside = SetFileAside(path);
    state.Log("The reading list " + path + " is damaged (" + parsed.damage + "); " +
              std::to_string(parsed.articles.size()) + " articles were read from it, " +
              std::to_string(parsed.skipped) + " skipped, and the file was set aside as " +
              (aside.empty() ? std::string("(could not be moved)") : aside));
  }
  // The ids of everything listed are reserved first, so an article given a new one cannot take another's.
  {
    TLock lock(state.articleList.lock);
    ReserveArticleIds(state.articleList.articles, state.articleList.idCounter);
  }
  ReserveArticleIds(parsed.articles, state.articleList.idCounter);
  for (TItem& a : parsed.articles) {
    if (a.id.empty()) a.id = NewArticleId(state.articleList.idCounter);
  }
  // A picture comes back with its article only when its file survived the close and no other article
  // claims its number; otherwise the picture pass fetches it again. New pictures are numbered past every
  // file in temp/, so that none is written over a picture listed here.
  const std::set<int32_t> files = PictureNumbersIn(state.folders.tempDir);
  {
    std::set<int32_t> claimed;
    {
      TLock lock(state.articleList.lock);
      for (const TItem& a : state.articleList.articles) {
        if (a.imageNumber > 0) claimed.insert(a.imageNumber);
      }
    }
    for (TItem& a : parsed.articles) {
      if (a.imageNumber > 0 && (files.count(a.imageNumber) == 0 || !claimed.insert(a.imageNumber).second)) {
        a.imageNumber = 0;
      }
    }
  }
  if (!files.empty() && state.articleList.nextImageNumber <= *files.rbegin())
    state.articleList.nextImageNumber = *files.rbegin() + 1;
  const size_t added = parsed.articles.size();
  AppendArticles(state.articleList.articles, std::move(parsed.articles), state.articleList.lock);
  SortArticlesByRelevance(state.articleList.articles, state.articleList.lock);
  // A list written before the bound, or under a larger one, comes back within it.
  BoundListedArticles(state, added);
  state.frontend->RebuildArticleGrid();
}

}  // namespace fw
