#include "ui/feed_panel_rows.h"

namespace fw {

std::vector<TFeedPanelRow> FeedPanelRows(const std::vector<TFeed>& feeds, const Items& articles) {
  std::vector<TFeedPanelRow> rows;
  rows.reserve(feeds.size() + 1);
  rows.push_back(TFeedPanelRow{"", kAllFeedsName, "", 0, true});
  std::unordered_map<std::string_view, size_t> rowOfUrl;
  rowOfUrl.reserve(feeds.size());
  for (const TFeed& feed : feeds) {
    // A feed listed twice gets two rows; its articles count in the first.
    rowOfUrl.emplace(feed.url, rows.size());
    rows.push_back(TFeedPanelRow{feed.url, feed.DisplayName(), feed.lastError, 0, feed.active});
  }
  // Articles of one feed mostly come in runs: the last lookup is tried first.
  std::string_view lastUrl;
  size_t lastRow = 0;
  for (const TItem& a : articles) {
    if (a.read) continue;
    ++rows[0].unread;
    if (a.feedUrl != lastUrl || lastRow == 0) {
      const auto found = rowOfUrl.find(a.feedUrl);
      lastUrl = a.feedUrl;
      lastRow = found == rowOfUrl.end() ? 0 : found->second;
    }
    if (lastRow != 0) ++rows[lastRow].unread;
  }
  return rows;
}

std::unordered_map<std::string, std::string> FeedNamesByUrl(const std::vector<TFeed>& feeds) {
  std::unordered_map<std::string, std::string> names;
  names.reserve(feeds.size());
  for (const TFeed& feed : feeds) names.emplace(feed.url, feed.DisplayName());
  return names;
}

}  // namespace fw
