// Reading the feed addresses out of an OPML subscription list.
#pragma once

#include <string>
#include <vector>

namespace fw {

// The xmlUrl attribute (name in any letter case) of every outline element of the OPML file, in document
// order, where it is an http:// or https:// address. Raises EInOutError naming the file when it cannot be
// read.
std::vector<std::string> OpmlFeedAddresses(const std::string& path);

}  // namespace fw
