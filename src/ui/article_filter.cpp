/*
 * Decides which articles the list shows and where "new" begins. NewArticleCutoff picks one
 * timestamp per rebuild. A TArticleListing is then built from the filter, that cutoff and the
 * current article's id, and its constructor folds the text filter to upper case once. Listed is
 * then called for each article: it rejects on feed first, then on each of the four choice lists,
 * and searches text last, so the string work runs only for articles that pass everything else.
 */
#include "ui/article_filter.h"

#include <algorithm>
#include <vector>

namespace fw {

namespace {
// Only the ASCII letters are folded: the filter ignores the case of a-z and nothing else.
inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Upper-cases only the part it appends and leaves earlier contents of out untouched, which lets
// TextMatches build its haystack piece by piece.
void AppendAsciiUpper(std::string& out, std::string_view text) {
  const size_t start = out.size();
  out.append(text);
  for (size_t i = start; i < out.size(); ++i) out[i] = AsciiUpper(out[i]);
}
}  // namespace

TDateTime NewArticleCutoff(const Items& articles) {
  if (articles.empty()) return DateTimeNow();
  std::vector<TDateTime> times;
  times.reserve(articles.size());
  for (const TItem& a : articles) times.push_back(a.timestamp);
  // After a descending partial sort, index nth holds the 31st newest timestamp. With 100 articles
  // nth is 30; with 5 articles nth is 4, the oldest.
  const size_t nth = std::min<size_t>(times.size() - 1, 30);
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(nth), times.end(),
                   std::greater<TDateTime>());
  return times[nth];
}

TArticleListing::TArticleListing(const TArticleFilter& filter, TDateTime cutoff, std::string currentId)
    : filter_(filter), cutoff_(cutoff), currentId_(std::move(currentId)) {
  std::string folded;
  AppendAsciiUpper(folded, filter_.text);
  filter_.text = std::move(folded);
}

bool TArticleListing::Listed(const TItem& a) {
  if (!filter_.feedUrl.empty() && a.feedUrl != filter_.feedUrl) return false;
  switch (filter_.readUnread) {
    case TShowChoice::First:
      if (!a.read) return false;
      break;
    case TShowChoice::Second:
      // "Unread only" drops a read article unless its id is the current one, so the article being
      // read stays listed after it becomes read. An empty currentId spares nothing.
      if (a.read && (currentId_.empty() || a.id != currentId_)) return false;
      break;
    case TShowChoice::All:
      break;
  }
  switch (filter_.newOld) {
    case TShowChoice::First:
      // New means at or after the cutoff and Old means strictly before it, so every article falls
      // in exactly one of the two.
      if (a.timestamp < cutoff_) return false;
      break;
    case TShowChoice::Second:
      if (a.timestamp >= cutoff_) return false;
      break;
    case TShowChoice::All:
      break;
  }
  switch (filter_.ratedUnrated) {
    case TShowChoice::First:
      if (a.rating == 0) return false;
      break;
    case TShowChoice::Second:
      if (a.rating != 0) return false;
      break;
    case TShowChoice::All:
      break;
  }
  switch (filter_.keptUnkept) {
    case TShowChoice::First:
      if (!a.kept) return false;
      break;
    case TShowChoice::Second:
      if (a.kept) return false;
      break;
    case TShowChoice::All:
      break;
  }
  // An empty text filter passes everything without building the haystack.
  return filter_.text.empty() || TextMatches(a);
}

bool TArticleListing::TextMatches(const TItem& a) {
  // The three fields are searched as one text joined by blanks, so a filter may span link and title.
  haystack_.clear();
  AppendAsciiUpper(haystack_, a.link);
  haystack_ += ' ';
  AppendAsciiUpper(haystack_, a.title);
  haystack_ += ' ';
  AppendAsciiUpper(haystack_, a.description);
  return haystack_.find(filter_.text) != std::string::npos;
}

}  // namespace fw
