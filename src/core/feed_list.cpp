/*
 * Turns the address text a user or browser hands over into a feed entry. AddFeed first rewrites
 * the feed scheme with FeedSchemeToHttp and then checks the web prefix. It refuses an address
 * already in the list without regard to ASCII case, appends the new feed and re-sorts the list.
 * The new feed's index is looked up only after the sort. HandedOverFeedText cuts outside text down
 * to its first trimmed line.
 */
#include "core/feed_list.h"

#include <algorithm>

#include "core/text.h"

namespace fw {

namespace {
// Only the ASCII letters a to z are folded to upper case, so other bytes, including those of
// non-ASCII letters, must match exactly.
bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool StartsAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameAsciiText(text.substr(0, prefix.size()), prefix);
}
}  // namespace

std::string FeedSchemeToHttp(std::string_view text) {
  constexpr std::string_view kFeedPrefix = "feed:";
  if (StartsAscii(text, kFeedPrefix)) {
    const std::string_view rest = text.substr(kFeedPrefix.size());
    if (StartsAscii(rest, "http://") || StartsAscii(rest, "https://")) text = rest;
  }
  return ReplaceText(text, "feed://", "http://");
}

int32_t FeedIndexOf(const std::vector<TFeed>& feeds, std::string_view url) {
  for (size_t i = 0; i < feeds.size(); ++i) {
    if (feeds[i].url == url) return static_cast<int32_t>(i);
  }
  return -1;
}

void SortFeedsByUrl(std::vector<TFeed>& feeds) {
  std::stable_sort(feeds.begin(), feeds.end(), [](const TFeed& a, const TFeed& b) { return a.url < b.url; });
}

TAddFeedOutcome AddFeed(std::vector<TFeed>& feeds, std::string_view text, int32_t refreshInterval) {
  TAddFeedOutcome outcome;
  outcome.url = FeedSchemeToHttp(text);
  if (!StartsAscii(outcome.url, "http://") && !StartsAscii(outcome.url, "https://")) {
    outcome.message = "Feed URL must start with HTTP:// or HTTPS://";
    outcome.refusal = TAddFeedRefusal::NotWebAddress;
    return outcome;
  }
  for (const TFeed& feed : feeds) {
    if (SameAsciiText(feed.url, outcome.url)) {
      outcome.message = "You are already subscribed to this feed";
      outcome.refusal = TAddFeedRefusal::AlreadySubscribed;
      return outcome;
    }
  }
  TFeed feed;
  feed.url = outcome.url;
  feed.refreshInterval = refreshInterval;
  feeds.push_back(std::move(feed));
  SortFeedsByUrl(feeds);
  outcome.added = true;
  // The address has to be searched for again after the sort. It matches only the new feed, since
  // any feed with the same address, in any case, was refused above.
  outcome.index = FeedIndexOf(feeds, outcome.url);
  return outcome;
}

std::string HandedOverFeedText(std::string_view text) {
  std::string trimmed = Trim(text);
  const size_t lineEnd = trimmed.find_first_of("\r\n");
  // The first line is trimmed again because it can end in blanks: "  a \r\nb" is first trimmed to
  // "a \r\nb", cut to "a " and then trimmed to "a".
  if (lineEnd != std::string::npos) trimmed = Trim(std::string_view(trimmed).substr(0, lineEnd));
  return trimmed;
}

}  // namespace fw
