// The feed list's own rules: adding a feed by its address, finding one, and the address order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace fw {

inline constexpr int32_t kDefaultRefreshInterval = 300;

// What adding a feed came to. On success index is the new feed's position after sorting; otherwise message
// holds the text to show the user and the list is unchanged.
// Why the list refused an address, for a window that words it in the user's language.
enum class TAddFeedRefusal { None, NotWebAddress, AlreadySubscribed };

struct TAddFeedOutcome {
  bool added = false;
  std::string url;  // the address as it was taken (with "feed://" turned into "http://")
  std::string message;
  TAddFeedRefusal refusal = TAddFeedRefusal::None;
  int32_t index = -1;
};

// The feed scheme of feed links as browsers hand them over, in any letter case: "feed:" put in front of a
// web address ("feed:https://...") is dropped, and "feed://" anywhere in the text becomes "http://".
std::string FeedSchemeToHttp(std::string_view text);

// Index of the first feed whose address equals url exactly, or -1.
int32_t FeedIndexOf(const std::vector<TFeed>& feeds, std::string_view url);

// Ascending byte-wise address order; feeds with equal addresses keep their order.
void SortFeedsByUrl(std::vector<TFeed>& feeds);

// The "Add Feed" rules: the address must begin with http:// or https:// (any case) and must not be
// subscribed already (ASCII letters compared without case). A new feed is active, shows only relevant
// articles, has no keyword sets, has never been scanned and has the given refresh interval; the list is
// then sorted by address. The caller holds the lock that guards feeds.
TAddFeedOutcome AddFeed(std::vector<TFeed>& feeds, std::string_view text, int32_t refreshInterval);

// An address handed over from outside (a second copy's command line, dropped text) as it is offered to
// AddFeed: the blanks and line breaks around it go, and only its first line counts, so a dropped list of
// addresses cannot put a line break into the configuration file.
std::string HandedOverFeedText(std::string_view text);

}  // namespace fw
