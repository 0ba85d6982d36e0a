// The reading list: the listed articles that are not kept, stored together in one file so that they, their
// read state, ratings and pictures are still there after a restart, for keepUnreadDays days from admission.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/app_state.h"

namespace fw {

// In the data folder. The file begins with the line kReadingListHeader; then each article is one line
// "<read> <re-rated> <rating learned> <picture> <width> <height> <length> <id>" (read and re-rated are 0 or
// 1; the rating learned is the one in force at the last learning pass; picture is the number of its picture
// file image_<n> in temp/, 0 for none, and width and height are the picture's stated size, 0 when not
// stated) followed by length bytes: the article's text as an article file holds it (ArticleToText). Written
// in UTF-8 like everything else, and read back byte for byte.
inline constexpr const char* kReadingListFile = "readinglist.dat";
inline constexpr const char* kReadingListHeader = "Feedwarden reading list 2";

std::string ReadingListPath(const TFolders& folders);

// What the list holds of the articles that were never read.
enum class TUnreadArticles {
  Listed,
  // At the close with resetUnreadArticlesOnExit, whose links were just forgotten: they are left out, so a
  // later scan admits them afresh instead of finding them listed still.
  LeftOut,
};

// The most articles not kept that the list holds. A reader never gets through more; a feed that sends new
// articles every cycle cannot make the list, memory and this file grow for keepUnreadDays days.
inline constexpr size_t kMaxListedArticles = 5000;

// After added articles joined the list: when more than kMaxListedArticles are not kept, drops the excess,
// the oldest read ones (by timestamp) first, then the oldest unread ones; of the same age the less relevant
// first. Kept articles never go, nor a re-rating not yet learned. The list's order stays. Logs the first
// time in a run that it drops any (later times verbose-only). Returns how many it dropped. Cheap while the
// list cannot be over: it walks the list only when the articles counted at its last walk and those added
// since exceed the bound (an article the reader stops keeping counts from its next walk). Takes
// articleList.lock. Only the thread that adds to the list calls it.
size_t BoundListedArticles(TAppState& state, size_t added);

// Writes every article that is not kept (a kept one has its own file) and is at most keepUnreadDays days
// old by its timestamp, in list order, crash-safe. Not written when nothing changed since the last write,
// and not created while there is nothing to list. keepUnreadDays 0 deletes the file. Takes articleList.lock
// while it reads the list. EInOutError when the file cannot be written.
void SaveReadingList(TAppState& state, TUnreadArticles unread = TUnreadArticles::Listed);

// The picture numbers of the articles SaveReadingList lists: the pictures that must survive the clean-up
// of temp/ at the end of a run for the list to show them again. Empty with keepUnreadDays 0. Takes
// articleList.lock.
std::set<int32_t> ReadingListPictures(TAppState& state, TUnreadArticles unread = TUnreadArticles::Listed);

// Adds the stored articles to articles, after the kept ones are loaded: those within keepUnreadDays days,
// with their read state, rating (a re-rating not yet learned stays pending) and picture, not kept, skipping
// any whose id is listed already (an article kept after the list was last written). An article whose
// picture file is no longer in temp/ (or whose number another article has) gets picture number 0, so its
// picture is fetched again. Then makes sure new ids cannot meet the loaded ones and new picture numbers
// pass every picture file in temp/ (raising nextImageNumber, so run it after whatever resets that), sorts
// the list and rebuilds the grid. Never fails: a file that cannot be read, or is damaged, is set aside as
// "<name>.damaged" with a line in the log, keeping every article read before the damage; an article whose
// own text is damaged (a rating or rating learned outside -10..+10 included) is skipped alone. A timestamp
// that is empty, unreadable or later than now is taken as now, so the article expires in its turn.
void LoadReadingList(TAppState& state);

}  // namespace fw
