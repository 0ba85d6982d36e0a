// The records every subsystem shares: the article, the feed, the keyword set and the word links.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"

namespace fw {

// The ratings a user can give; 0 is "not rated".
inline constexpr int32_t kLowestRating = -10;
inline constexpr int32_t kHighestRating = 10;

// One article. Fields in their fixed order; who fills which is told beside each.
struct TItem {
  std::string id;           // identifier and file name in the articles folder
  std::string title;        // feed extraction
  std::string description;  // item body as received, HTML or text; cut by admission
  std::string link;         // the article's web address
  std::string guid;         // the feed's own identifier of the article (RSS guid, Atom id); empty when none
  std::string feedUrl;      // the address of the feed it came from; empty when not known (older files)
  std::string imageUrl;     // picture address; empty when none
  int32_t imageNumber = 0;  // n of the downloaded picture file image_<n><ext>; 0 = not downloaded
  int32_t imageFailures = 0;
  int32_t imageHeight = 0;  // pixels; 0 = not stated
  int32_t imageWidth = 0;
  std::string reason;  // why it was admitted (grid column "Reason")
  int32_t relevance = 0;
  int32_t rating = 0;          // the user's rating -10..+10; 0 = not rated
  int32_t previousRating = 0;  // the rating in force at the last learning pass
  bool ratingChanged = false;  // re-rated since the last learning pass
  TDateTime timestamp = 0;     // admission time, or the stored time of a kept article
  bool read = false;
  bool kept = false;
  bool saved = false;  // the stored file of this kept article is up to date
  // Shown in the article view this run because the reader chose it (marking read in bulk does not set it).
  // It teaches nothing: only a rating does.
  bool opened = false;
};

using Items = std::vector<TItem>;
using PItems = std::vector<TItem*>;

// Which learned model scores articles: the word weights and links, or the calibrated scorer.
enum class TRelevanceModel { Classic, Calibrated };

// What a server said of the copy of a document the program has, to ask next time whether it changed: the
// ETag and Last-Modified headers as sent. Empty when unknown.
struct THttpValidators {
  std::string etag;
  std::string lastModified;
};

// One configured feed.
struct TFeed {
  std::string url;
  std::string title;    // the document's own title (channel or feed title); empty until one is known
  std::string siteUrl;  // the web site the document names as its own (channel link); empty when none
  bool active = true;
  bool showAllArticles = false;
  // Its articles are listed but never announced (tray, ticker, speech, notification).
  bool neverAlert = false;
  std::vector<std::string> keywordSets;  // names of the keyword sets that apply to this feed
  int32_t refreshInterval = 300;         // seconds between scans
  TMsTime lastRefresh = 0;               // when a scan of this feed last began; 0 = never
  // When its last successful download began: 0 = none. Unset when this run does not know (the Last-Modified
  // check then goes by lastRefresh).
  std::optional<TMsTime> lastDownload;
  THttpValidators validators;   // of the last document downloaded
  int32_t failedDownloads = 0;  // downloads that failed in a row
  TMsTime retryAfter = 0;       // no download before this time (a server's Retry-After, or the back-off)
  // Why its last scan found nothing to show: the download's error, or why the document held no articles.
  // Empty when the last scan read it.
  std::string lastError;

  // How the feed is named to the reader: its title, or its address until a title is known.
  const std::string& DisplayName() const { return title.empty() ? url : title; }
};

struct TKeywordSet {
  std::string name;
  std::vector<std::string> keywords;  // one keyword or phrase each
};

// A directed link between two words, named by their positions in the word-weight map.
// wordA never equals wordB; a link of strength 0 is not stored.
struct TWordLink {
  int32_t wordA = 0;
  int32_t wordB = 0;
  int8_t strength = 0;
};
using TWordLinks = std::vector<TWordLink>;

// The legacy relationship matrix: row i, column j holds the strength from word i to word j.
using T2DRelTypeArray = std::vector<std::vector<int8_t>>;

}  // namespace fw
