// Reading the feeds out of an OPML subscription list.
#pragma once

#include <string>
#include <vector>

namespace fw {

// One feed outline of an OPML file.
struct TOpmlFeed {
  std::string url;      // xmlUrl
  std::string title;    // the title attribute, else text; empty when it has neither, or when it is the url
  std::string siteUrl;  // htmlUrl when it is a web address; else empty
  // The names the outline is filed under: those of its category attribute (comma-separated; slashes around
  // a name dropped), then those of the folder outlines around it, innermost first. No name twice.
  std::vector<std::string> categories;
};

// Every outline element of the OPML file whose xmlUrl is an http:// or https:// address, in document order,
// nested in folders or not. Attribute names count in any letter case; titles and addresses lose the blanks
// around them and any control characters. Repeats stay (they are the caller's to skip). Raises EInOutError
// naming the file when it cannot be read.
std::vector<TOpmlFeed> ReadOpmlFeeds(const std::string& path);

}  // namespace fw
