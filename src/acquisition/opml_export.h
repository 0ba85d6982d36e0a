// Writing the subscriptions as an OPML 2.0 file that other feed readers import.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "core/records.h"

namespace fw {

// The OPML 2.0 document (UTF-8) of the feeds, in their order: one outline of type rss each, named by the
// feed's title (its address while it has none), with its site when known and its keyword sets as its
// category (the names separated by commas). dateCreated is the given time, in the RFC 822 form in GMT.
// Attribute values are escaped and lose their control characters.
std::string OpmlDocument(const std::vector<TFeed>& feeds, std::time_t created);

// Writes OpmlDocument to path crash-safe (a temporary file renamed over it). EInOutError naming the file
// when it cannot be written.
void WriteOpmlFile(const std::string& path, const std::vector<TFeed>& feeds, std::time_t created);

}  // namespace fw
