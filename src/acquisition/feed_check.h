// Checking what the reader offers to subscribe to: an address or a file may be a feed, a web page that
// announces feeds, or neither.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/download.h"
#include "acquisition/feed_extraction.h"
#include "core/app_state.h"

namespace fw {

// A feed a web page announces.
struct TFeedCandidate {
  std::string url;    // absolute
  std::string title;  // the link's title; empty when it has none
  std::string type;   // its media type, lower case ("application/rss+xml")
};

enum class TFeedCheckKind { Feed, Page, Error };

// What a check found.
struct TFeedCheck {
  TFeedCheckKind kind = TFeedCheckKind::Error;
  // Feed: its address (the one checked, or for a file the one the document names).
  std::string url;
  // Feed: what the document says of itself.
  TChannelInfo channel;
  // Feed: how many articles it holds now.
  int32_t itemCount = 0;
  // Feed from a file that names only its web site: url is the site's address, not the feed's own, so the
  // reader is asked before it is used.
  bool fromSiteLink = false;
  // Page: the feeds it announces, in page order, each address once.
  std::vector<TFeedCandidate> candidates;
  // Error: what is wrong, in words ("The page announces no feed", "HTTP/1.1 404 Not Found").
  std::string message;
};

// Downloads the address once, as the scan does (DownloadFile, the settings' proxy and time-outs), into a
// temporary file of its own that it removes again, and tells what it is:
// - a feed (RSS, RSS 1.0, Atom, JSON Feed, or any document with articles that is no HTML page): Feed, with
//   the address as given (trimmed), the document's channel information and its number of articles;
// - an HTML page (or another document) that announces feeds (AnnouncedFeeds, relative to the address the
//   page came from after redirects): Page; an HTML page that announces none: Error "The page announces no
//   feed";
// - a failed download: Error, with DownloadFile's message;
// - anything else: Error "Not a feed: " and why ("it is a picture (image/png)", "it holds no markup").
// Safe to call on any thread, also while the scan runs. The download is logged as the scan's are.
TFeedCheck CheckFeedAddress(const TDownloadSite& site, const TSettings& settings, const std::string& url);

// Reads a feed document from a file (at most kMaxFeedBytes) and tells the address it names as its own: its
// self link (JSON Feed: feed_url) gives Feed with that url; without one, its site link (JSON Feed:
// home_page_url) gives Feed with the site's url and fromSiteLink set. Only http and https addresses count.
// Errors: "The file does not name its own address", "Not a feed: ...", or why the file cannot be read.
TFeedCheck CheckFeedFile(const std::string& path);

// The feeds an HTML page announces: each <link> whose rel holds the word "alternate" and whose type is
// application/rss+xml, application/atom+xml or application/feed+json, with an href.
// Tags and attribute names in any letter case, attributes in any order, values quoted either way or not at
// all, character references decoded. Addresses are resolved against the page's first <base href> (itself
// resolved against pageUrl), else pageUrl; only http and https ones count. Comments and the text of script,
// style, title and textarea elements hold no tags.
std::vector<TFeedCandidate> AnnouncedFeeds(std::string_view html, const std::string& pageUrl);

}  // namespace fw
