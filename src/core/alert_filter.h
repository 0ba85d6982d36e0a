// TAlertFilter: which admitted articles the alerts (tray, ticker, speech, notification) speak of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace fw {

struct TSettings;

// An article is announced when its relevance reaches alertMinimumRelevance and its feed is not set to never
// alert. The list still shows every admitted article: the filter only keeps the reader from being called
// away for what does not interest them.
struct TAlertFilter {
  int32_t minimumRelevance = 0;
  // The addresses of the feeds set to never alert, sorted.
  std::vector<std::string> silentFeeds;

  bool Announces(const TItem& article) const;

  // From the settings and every configured feed. The caller holds config.lock or owns copies.
  static TAlertFilter Of(const TSettings& settings, const std::vector<TFeed>& feeds);
  // For one feed's batch, from the copies a feed's scan works with.
  static TAlertFilter Of(const TSettings& settings, const TFeed& feed);
};

}  // namespace fw
