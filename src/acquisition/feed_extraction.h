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
// - Names are compared ignoring letter case. An unprefixed name counts as it is written; a prefixed one by
//   the namespace its prefix is declared for (xmlns:p): RSS 1.0 (or 0.90, or the namespace some RSS 2.0
//   feeds declare) for the RSS names, Atom (1.0 or 0.3) for the Atom names. media: (Media RSS) and content:
//   (the content module) names count by their namespace or by that very prefix.
// - An article begins at a start tag item (RSS) or entry (Atom) and ends at its own end tag. An end tag
//   closes the innermost open element of its name with everything opened inside it, and one that matches no
//   open element is ignored: unclosed tags (a raw <br>) or stray ones (</p>) in an article's text neither
//   end a field or the article early nor carry it past its end. Articles never nest: a new one ends one
//   left unclosed, and the end of the document ends the last.
// - title, link, description and guid (RSS), and title, link, content, summary and id (Atom), are read from
//   the article's direct children; a field takes the text and CDATA inside its own element, the pieces inside
//   child elements (inline XHTML) joined by one space; an empty element gives an empty field, a repeated one
//   the last.
// - RSS: without a description, content:encoded gives it; without a link, a guid that is a permalink
//   (isPermaLink not "false") and an http(s) address gives it.
// - Atom: the link whose rel is "alternate" (or absent) wins over the others; without one, the last link. A
//   link gives its href (in any letter case), or without one the address written as its text; a link with
//   neither changes nothing. The content's text, or when it has none (content src=...), the summary, gives
//   the description.
// - The picture comes from media:thumbnail (with its width and height, 0 when not stated) or enclosure
//   (50 x 100), whichever comes last, from start and empty tags with a url. When there is none, or it is an
//   enclosure of a type that is not a picture, the first media:content that is a picture (medium="image",
//   an image/ type, or a picture address) directly in the article, else in a media:group, gives it with its
//   width and height.
// - Relative addresses (links and pictures) are resolved against the xml:base in scope (itself resolved
//   against the one outside it), else against feedUrl.
// - Control characters never leave: they are removed from every field.
void ExtractArticles(TXmlParser& parser, const std::string& feedUrl, std::atomic<int32_t>& idCounter,
                     const std::function<void(TItem&, bool atomEntry)>& admit);

// Resolves a reference against a base address (RFC 3986); an absolute reference (one with a scheme) is kept
// as written, and so is a reference that cannot be resolved.
std::string ResolveUrl(const std::string& base, const std::string& reference);

}  // namespace fw
