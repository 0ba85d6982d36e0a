// Reading the feeds out of an OPML subscription list, and adding them to the feeds subscribed already.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace fw {

// A feed takes the names of at most this many folders around it, the innermost ones. Real lists nest two
// or three deep; without a limit a list of folders nested a hundred thousand deep, each holding a feed,
// would give every feed a hundred thousand names and take hours.
inline constexpr size_t kMaxOpmlFolderNames = 16;

// One feed outline of an OPML file.
struct TOpmlFeed {
  std::string url;      // xmlUrl
  std::string title;    // the title attribute, else text; empty when it has neither, or when it is the url
  std::string siteUrl;  // htmlUrl when it is a web address; else empty
  // The names the outline is filed under: those of its category attribute (comma-separated; slashes around
  // a name dropped), then those of the folder outlines around it (at most kMaxOpmlFolderNames of them),
  // innermost first. No name twice (letter case ignored).
  std::vector<std::string> categories;
};

// Every outline element of the OPML file whose xmlUrl is an http:// or https:// address, in document order,
// nested in folders or not. Attribute names count in any letter case; titles and addresses lose the blanks
// around them and any control characters. Repeats stay (they are the caller's to skip). Raises EInOutError
// naming the file when it cannot be read. deepFeeds (when given) receives how many feeds sat in more than
// kMaxOpmlFolderNames folders, so lost the outer folders' names.
std::vector<TOpmlFeed> ReadOpmlFeeds(const std::string& path, int64_t* deepFeeds = nullptr);

// Appends each listed feed whose address (compared exactly) is not among feeds yet, a repeat within the
// list counting once, with its title and site; a category that names a keyword set (letter case ignored)
// puts that set on the feed under the set's own name. When any feed was added, feeds are sorted by
// address (SortFeedsByUrl). Returns how many were added. The caller holds the lock that guards feeds.
int32_t AddImportedFeeds(std::vector<TFeed>& feeds, const std::vector<TKeywordSet>& keywordSets,
                         std::vector<TOpmlFeed> listed);

}  // namespace fw
