// Reading a JSON Feed (https://jsonfeed.org, versions 1 and 1.1): its items become articles as RSS items do.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "acquisition/feed_extraction.h"
#include "core/records.h"

namespace fw {

// A document whose first character after white space is '{' is JSON: it is read as a JSON Feed, never as XML.
bool IsJsonDocument(std::string_view document);

// A JSON Feed (UTF-8) is read in two passes: ReadJsonFeedInfo checks the whole document, then
// ExtractJsonFeedItems makes its items one at a time, so that a document with a fault gives no article at
// all and memory does not grow with the number of items.
//
// Reads the document through and returns what it says of itself: title, home_page_url (the site) and
// feed_url (its own address). Raises EError saying in words why it is no JSON Feed: "it is not valid JSON
// (expected ',' or '}' at line 3)" or "it is JSON, not a JSON Feed". It is one when its top object's version
// names jsonfeed.org/version/1 or a later 1.x (http or https, with or without a final slash).
TChannelInfo ReadJsonFeedInfo(std::string_view document, const std::string& feedUrl);

// Calls admit for each item of a document ReadJsonFeedInfo accepted, in document order (atomEntry false).
// - An item's title is its title (none: empty, as an RSS item without one); its link its url, else its
//   external_url; its guid its id (a number as written); its description content_html, else content_text,
//   else summary; its picture image, else banner_image, else the first attachment of an image/ mime_type.
// - Relative addresses are resolved against feedUrl. Control characters are removed as from RSS items; the
//   title and addresses are cleaned as OneLineValue does.
// - A member of an unexpected type counts as absent, and so does an item that is not an object; unknown
//   members are read over.
void ExtractJsonFeedItems(std::string_view document, const std::string& feedUrl,
                          std::atomic<int32_t>& idCounter,
                          const std::function<void(TItem&, bool atomEntry)>& admit);

}  // namespace fw
