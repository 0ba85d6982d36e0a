// Kept articles on disk: one file of eight to ten lines per article in the articles folder, named by its id.
// Written in UTF-8; a file of an earlier version, in Windows-1252, reads back converted.
#pragma once

#include <string>
#include <string_view>

#include "core/app_state.h"

namespace fw {

// The eight lines of an article file: link, title, reason, description (CR and LF written as "{CR}" and
// "{LF}"), picture address, relevance, rating, timestamp ("YYYY-MM-DD hh:mm:ss"); a ninth, the feed's guid,
// when the article has a guid or a feed; a tenth, the address of the feed it came from, when known. A line
// break inside the other text fields is written as a blank so that the lines always read back.
std::string ArticleToText(const TItem& article);
// A one-line field (link, title, reason, ...) as the article files store it, so as it reads back: every CR
// and LF a blank. What identifies an article across restarts must be made from this form.
std::string StoredLine(std::string_view text);

// What ArticleFromText does with a timestamp line it cannot read.
enum class TUnreadableTimestamp {
  Refused,      // EConvertError: a kept article is reported and its file left alone
  LeftAsItWas,  // the timestamp the caller set stays, as for an empty line
};

// Fills the stored fields of article from a file's text; EConvertError when relevance or rating are not
// readable, when the rating lies outside kLowestRating..kHighestRating (no version wrote one: the text is
// damaged, and a made-up rating would be learned and shown as the user's), and for an unreadable timestamp as
// the rule says. An empty or missing timestamp line leaves the timestamp as it was; missing guid and feed
// lines (files of earlier versions) leave those empty.
void ArticleFromText(std::string_view text, TItem& article,
                     TUnreadableTimestamp unreadable = TUnreadableTimestamp::Refused);

// Reads a timestamp written as "YYYY-MM-DD hh:mm:ss", "YYYY-MM-DD", or in the locale's date and time form.
bool ParseArticleTimestamp(std::string_view text, TDateTime& value);

// Writes every kept article not yet saved, under data.lock; stops at the first failure with a log line, so
// the rest are tried again by the next save.
void SaveArticles(TAppState& state);

// Reads every article file into articles (read, kept and saved set), then sorts the list and rebuilds the
// grid. A file that cannot be read is reported, skipped and remembered so the shutdown clean-up spares it.
void LoadKeptArticles(TAppState& state);

}  // namespace fw
