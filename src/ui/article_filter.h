// Which articles the article list shows: the four filter lists, the text filter and the new-article cutoff.
#pragma once

#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/records.h"

namespace fw {

// The choices of the four filter lists; the numbers are the lists' item positions.
enum class TShowChoice { All = 0, First = 1, Second = 2 };  // "Read only"/"Unread only", "Kept only"/...

struct TArticleFilter {
  TShowChoice readUnread = TShowChoice::All;    // Read only, Unread only
  TShowChoice keptUnkept = TShowChoice::All;    // Kept only, Unkept only
  TShowChoice newOld = TShowChoice::All;        // New only, Old only
  TShowChoice ratedUnrated = TShowChoice::All;  // Rated only, Unrated only
  std::string text;                             // exactly as typed; empty = no text filter
  std::string feedUrl;                          // only this feed's articles; empty = every feed's
};

// The time from which an article counts as new: the 31st newest timestamp, or the oldest when there are
// fewer than 31 articles; now when there are none. Linear in the number of articles.
TDateTime NewArticleCutoff(const Items& articles);

// Decides article by article whether it is listed. Built once per rebuild, so the text filter's upper-case
// form and its scratch buffer are made once and not per article.
class TArticleListing {
 public:
  // currentId names the article the user is reading: "Unread only" keeps it listed although it is read.
  TArticleListing(const TArticleFilter& filter, TDateTime cutoff, std::string currentId);
  bool Listed(const TItem& article);

 private:
  bool TextMatches(const TItem& article);
  TArticleFilter filter_;
  TDateTime cutoff_;
  std::string currentId_;
  std::string haystack_;  // reused for every article
};

}  // namespace fw
