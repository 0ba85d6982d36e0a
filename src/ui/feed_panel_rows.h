// What the feed panel lists: a row for all feeds, then one per configured feed with its unread count and the
// reason its last scan found nothing. Free of Qt, so that it can be tested and timed on its own.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records.h"

namespace fw {

struct TFeedPanelRow {
  std::string url;    // empty for the "All feeds" row
  std::string name;   // the feed's title, or its address until a title is known
  std::string error;  // why its last scan found nothing; empty when it was read
  int32_t unread = 0;
  bool active = true;

  bool operator==(const TFeedPanelRow&) const = default;
};

// The panel shows the name translated in this context. The mark is Qt's own macro, which expands to the text;
// it is defined the same way here for code built without Qt, so that lupdate finds the text.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
inline constexpr const char* kAllFeedsName = QT_TRANSLATE_NOOP("fw::TFeedPanelModel", "All feeds");

// The "All feeds" row (every unread article listed) followed by the feeds in their configured order. An
// article counts for the feed whose address it names; one of a feed no longer configured counts only in the
// total.
std::vector<TFeedPanelRow> FeedPanelRows(const std::vector<TFeed>& feeds, const Items& articles);

// How the article list names each feed: by address, the name the panel shows.
std::unordered_map<std::string, std::string> FeedNamesByUrl(const std::vector<TFeed>& feeds);

}  // namespace fw
