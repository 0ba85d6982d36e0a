/*
 * Decides whether an admitted article is announced: its relevance must reach the settings' minimum
 * and its feed must not be set to never alert.
 */
#include "core/alert_filter.h"

#include <algorithm>

#include "core/app_state.h"

namespace fw {

bool TAlertFilter::Announces(const TItem& article) const {
  if (article.relevance < minimumRelevance) return false;
  // Relies on silentFeeds being sorted, which both Of builders ensure.
  return !std::binary_search(silentFeeds.begin(), silentFeeds.end(), article.feedUrl);
}

TAlertFilter TAlertFilter::Of(const TSettings& settings, const std::vector<TFeed>& feeds) {
  TAlertFilter filter;
  filter.minimumRelevance = settings.alertMinimumRelevance;
  for (const TFeed& feed : feeds) {
    if (feed.neverAlert) filter.silentFeeds.push_back(feed.url);
  }
  // Without this sort, the binary search in Announces could miss a silent feed and announce its
  // articles.
  std::sort(filter.silentFeeds.begin(), filter.silentFeeds.end());
  return filter;
}

TAlertFilter TAlertFilter::Of(const TSettings& settings, const TFeed& feed) {
  TAlertFilter filter;
  filter.minimumRelevance = settings.alertMinimumRelevance;
  if (feed.neverAlert) filter.silentFeeds.push_back(feed.url);
  return filter;
}

}  // namespace fw
