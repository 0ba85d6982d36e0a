// Turning a feed document into articles: every RSS item and Atom entry becomes one TItem.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "core/records.h"

namespace fw {

class TXmlParser;

// What a feed document says of itself. Empty where it says nothing.
struct TChannelInfo {
  std::string title;    // its own title
  std::string siteUrl;  // the web site it belongs to
  std::string selfUrl;  // the address it names as its own
};

// Walks the document from its start and calls admit for each item or entry, in document order (with
// atomEntry telling an Atom entry from an RSS or JSON Feed item). A JSON document (IsJsonDocument) is read
// as a JSON Feed (ExtractJsonFeed), and gives no article when it is none.
// - Names are compared ignoring letter case. An unprefixed name counts as it is written; a prefixed one by
//   the namespace its prefix is declared for (xmlns:p): RSS 1.0 (or 0.90, or the namespace some RSS 2.0
//   feeds declare) for the RSS names, Atom (1.0 or 0.3) for the Atom names. media: (Media RSS) and content:
//   (the content module) names count by their namespace or by that very prefix.
// - An article begins at a start tag item (RSS) or entry (Atom) and ends at its own end tag. An end tag
//   closes the innermost open element of its name with everything opened inside it, and one that matches no
//   open element is ignored: unclosed tags (a raw <br>) or stray ones (</p>) in an article's text neither
//   end a field or the article early nor carry it past its end. Articles never nest: a new one ends one
//   left unclosed, and the end of the document ends the last.
// - title, link, description and guid (RSS), and title, link, content, summary and id (Atom), are read
//   wherever they stand inside the article (an element left unclosed before them hides none), except inside
//   a structure with fields of its own: an Atom source, an RSS image or textInput, a channel or feed. A
//   field takes the text and CDATA inside its own element, the pieces inside child elements (inline XHTML)
//   joined by one space; an empty element gives an empty field, a repeated one the last.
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
// - channel, when given, receives what the document says of itself (and is emptied first): from the
//   direct children of the RSS channel (RSS 2.0 and 1.0) or of the Atom feed, never from an item's. The
//   title is the title's text; the site the RSS link's text, or a link (RSS or Atom, with an href or its
//   address as text) whose rel is "alternate" or absent; the own address a link whose rel is "self". The
//   first of each counts; names count by namespace as for items, addresses resolve as items' do, and
//   OneLineValue cleans each.
void ExtractArticles(TXmlParser& parser, const std::string& feedUrl, std::atomic<int32_t>& idCounter,
                     const std::function<void(TItem&, bool atomEntry)>& admit,
                     TChannelInfo* channel = nullptr);

// The text begins with "http://" or "https://", in any letter case.
bool IsHttpAddress(std::string_view text);

// A one-line value from a feed (a title, an address): trimmed, every run of white space one space, and no
// control characters.
std::string OneLineValue(std::string text);

// What a document is, told by its first element (or for JSON, by ExtractJsonFeed).
enum class TDocumentKind { Feed, HtmlPage, Other };
// Classifies the document the parser holds (it is read again from its start) and says in words, for the
// log line of a document that gave no article, why it gave none: "the feed holds no items", "it is an HTML
// page, not a feed", "the document is empty", "it is JSON, not a JSON Feed", ... The words never hold a
// control character or more than a short piece of the document.
TDocumentKind ClassifyDocument(TXmlParser& parser, std::string& why);

// Resolves a reference against a base address (RFC 3986); an absolute reference (one with a scheme) is kept
// as written, and so is a reference that cannot be resolved.
std::string ResolveUrl(const std::string& base, const std::string& reference);

}  // namespace fw
