// Turning a feed document into articles: every RSS item and Atom entry becomes one TItem.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "core/records.h"

namespace fw {

class TXmlParser;

// Walks the document from its start and calls admit for each item or entry, in document order (with
// atomEntry telling which).
// - An article begins only at a start tag named item (entry for Atom), ignoring letter case, and ends at its
//   end tag or at the end of the document.
// - title, link, description (RSS) and title, link, content or else summary (Atom) are read from the
//   article's direct children; a field takes the text and CDATA inside its own element, the pieces inside
//   child elements (inline XHTML) joined by one space; an empty element gives an empty field.
// - Atom: the link whose rel is "alternate" (or absent) wins over the others; without one, the last link.
// - The picture comes from media:thumbnail (with its width and height, 0 when not stated) or enclosure
//   (50 x 100), whichever comes last, read from start and empty tags only; a relative address is resolved
//   against feedUrl.
void ExtractArticles(TXmlParser& parser, const std::string& feedUrl, std::atomic<int32_t>& idCounter,
                     const std::function<void(TItem&, bool atomEntry)>& admit);

// Resolves a reference against a base address (RFC 3986); the reference itself when that is impossible.
std::string ResolveUrl(const std::string& base, const std::string& reference);

}  // namespace fw
