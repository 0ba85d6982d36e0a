#include "acquisition/feed_check.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <utility>

#include "acquisition/download.h"
#include "acquisition/xml/xml_parser.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/html_entities.h"
#include "core/picture_files.h"
#include "core/text.h"

namespace fw {
namespace {

// The most candidates a page gives; a page announcing more is not asking the reader to choose.
constexpr size_t kMaxCandidates = 100;

TFeedCheck Failure(std::string message) {
  TFeedCheck check;
  check.kind = TFeedCheckKind::Error;
  check.message = std::move(message);
  return check;
}

// What a document holds, once read through.
struct TReading {
  TDocumentKind kind = TDocumentKind::Other;
  std::string why;  // ClassifyDocument's words
  TChannelInfo channel;
  int32_t items = 0;
  // Read as a feed: it names itself one, or gives articles without being a web page (the scan reads those).
  bool IsFeed() const { return kind == TDocumentKind::Feed || (kind == TDocumentKind::Other && items > 0); }
};

TReading Read(TXmlParser& parser, const std::string& feedUrl) {
  TReading reading;
  std::atomic<int32_t> ids{0};  // the articles are only counted: their ids need not be the program's
  ExtractArticles(
      parser, feedUrl, ids, [&](TItem&, bool) { ++reading.items; }, &reading.channel);
  reading.kind = ClassifyDocument(parser, reading.why);
  return reading;
}

bool IsHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The attributes of a <link> or <base> that matter here.
struct TLinkTag {
  std::string rel, type, href, title;
  bool haveHref = false;
};

// Reads a tag's attributes from html[pos] (just after its name) as HTML does, keeping those of tag; returns
// the position after the tag's '>' (or the end). The first of a name counts.
size_t ReadAttributes(std::string_view html, size_t pos, TLinkTag* tag) {
  const size_t n = html.size();
  bool seenRel = false, seenType = false, seenTitle = false;
  for (;;) {
    while (pos < n && (IsHtmlSpace(html[pos]) || html[pos] == '/')) ++pos;
    if (pos >= n) return n;
    if (html[pos] == '>') return pos + 1;
    const size_t nameStart = pos++;  // a name may begin with '='
    while (pos < n && !IsHtmlSpace(html[pos]) && html[pos] != '/' && html[pos] != '>' && html[pos] != '=')
      ++pos;
    const std::string_view name = html.substr(nameStart, pos - nameStart);
    while (pos < n && IsHtmlSpace(html[pos])) ++pos;
    std::string_view value;
    if (pos < n && html[pos] == '=') {
      ++pos;
      while (pos < n && IsHtmlSpace(html[pos])) ++pos;
      if (pos < n && (html[pos] == '"' || html[pos] == '\'')) {
        const char quote = html[pos++];
        const size_t close = std::min(html.find(quote, pos), n);
        value = html.substr(pos, close - pos);
        pos = close < n ? close + 1 : n;
      } else {
        const size_t start = pos;
        while (pos < n && !IsHtmlSpace(html[pos]) && html[pos] != '>') ++pos;
        value = html.substr(start, pos - start);
      }
    }
    if (tag == nullptr) continue;
    const auto take = [&](bool& seen, std::string& into) {
      if (!seen) into = DecodeCharacterReferences(value);
      seen = true;
    };
    if (SameText(name, "rel")) {
      take(seenRel, tag->rel);
    } else if (SameText(name, "type")) {
      take(seenType, tag->type);
    } else if (SameText(name, "href")) {
      take(tag->haveHref, tag->href);
    } else if (SameText(name, "title")) {
      take(seenTitle, tag->title);
    }
  }
}

bool HasWord(std::string_view words, std::string_view word) {
  size_t pos = 0;
  while (pos < words.size()) {
    while (pos < words.size() && IsHtmlSpace(words[pos])) ++pos;
    const size_t start = pos;
    while (pos < words.size() && !IsHtmlSpace(words[pos])) ++pos;
    if (pos > start && SameText(words.substr(start, pos - start), word)) return true;
  }
  return false;
}

// Plain application/json is left out: pages announce their site's programming interface with it (WordPress
// names each page's /wp-json/ address), which is no feed.
bool IsFeedType(std::string_view type) {
  return type == "application/rss+xml" || type == "application/atom+xml" || type == "application/feed+json";
}

// Walks the tags of a page as HTML reads them and calls visit(tag) for each tag named want ("link" or
// "base"), its attributes read; visit returns false to stop the walk.
template <class Visit>
void WalkTags(std::string_view html, std::string_view want, Visit visit) {
  size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.substr(pos, 4) == "<!--") {
      const size_t end = html.find("-->", pos + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    ++pos;
    // End tags, declarations and a lone '<' are read over.
    if (pos >= html.size() || !IsAsciiLetter(html[pos])) continue;
    const size_t nameStart = pos;
    while (pos < html.size() && !IsHtmlSpace(html[pos]) && html[pos] != '/' && html[pos] != '>') ++pos;
    const std::string name = LowerCase(html.substr(nameStart, pos - nameStart));
    TLinkTag tag;
    const bool wanted = name == want;
    pos = ReadAttributes(html, pos, wanted ? &tag : nullptr);
    if (name == "script" || name == "style" || name == "title" || name == "textarea") {
      // Their text holds no tags: a "<link" in a script is not one.
      pos = std::min(FindText(html, "</" + name, pos), html.size());
    } else if (wanted && !visit(tag)) {
      return;
    }
  }
}

}  // namespace

std::vector<TFeedCandidate> AnnouncedFeeds(std::string_view html, const std::string& pageUrl) {
  // The first <base> with an address counts for every link, even one before it, so it is looked for first.
  std::string base;
  bool haveBase = false;
  WalkTags(html, "base", [&](TLinkTag& tag) {
    if (!tag.haveHref) return true;
    base = Trim(tag.href);
    haveBase = true;
    return false;
  });
  const std::string baseUrl = haveBase && !base.empty() ? ResolveUrl(pageUrl, base) : pageUrl;
  // Only usable addresses count against the limit: a page that opens with a hundred script or repeated
  // links still gives the feeds after them.
  std::vector<TFeedCandidate> candidates;
  std::unordered_set<std::string> seen;
  WalkTags(html, "link", [&](TLinkTag& tag) {
    if (!tag.haveHref || !HasWord(tag.rel, "alternate")) return true;
    std::string type = LowerCase(Trim(std::string_view(tag.type).substr(0, tag.type.find(';'))));
    if (!IsFeedType(type)) return true;
    const std::string href = Trim(tag.href);
    if (href.empty()) return true;
    std::string url = OneLineValue(ResolveUrl(baseUrl, href));
    if (!IsHttpAddress(url) || !seen.insert(url).second) return true;
    candidates.push_back({std::move(url), OneLineValue(tag.title), std::move(type)});
    return candidates.size() < kMaxCandidates;
  });
  return candidates;
}

TFeedCheck CheckFeedAddress(const TDownloadSite& site, const TSettings& settings, const std::string& url) {
  // A file name of its own: checks may run side by side with each other and with the scan.
  static std::atomic<uint32_t> checks{0};
  const std::string address = Trim(url);
  const std::string fileName = CheckDownloadFileName(++checks);
  const std::string path = JoinPath(site.tempDir, fileName);
  struct TRemove {
    const std::string& path;
    ~TRemove() { DeleteFile(path); }
  } remove{path};
  std::string contentType, charset, finalUrl;
  TDownloadOptions options;
  options.contentType = &contentType;
  options.charset = &charset;
  options.finalUrl = &finalUrl;
  const TDownloadOutcome download = DownloadFile(site, settings, address, fileName, 0, false, options);
  if (!download.Ok()) return Failure(download.error);
  TXmlParser parser;
  parser.SetStopFlag(site.terminating);
  if (!parser.OpenFile(path, charset)) return Failure("Cannot read the document downloaded from " + address);
  const TReading reading = Read(parser, address);
  if (reading.IsFeed()) {
    TFeedCheck check;
    check.kind = TFeedCheckKind::Feed;
    check.url = address;
    check.channel = reading.channel;
    check.itemCount = reading.items;
    return check;
  }
  if (StartsText("image/", contentType)) return Failure("Not a feed: it is a picture (" + contentType + ")");
  TFeedCheck check;
  check.candidates = AnnouncedFeeds(parser.Document(), finalUrl.empty() ? address : finalUrl);
  if (!check.candidates.empty()) {
    check.kind = TFeedCheckKind::Page;
    return check;
  }
  if (reading.kind == TDocumentKind::HtmlPage) return Failure("The page announces no feed");
  return Failure("Not a feed: " + reading.why);
}

TFeedCheck CheckFeedFile(const std::string& path) {
  // Only a plain file of feed size is read: a device or a pipe handed over could be read for ever.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || status.type() == std::filesystem::file_type::not_found) {
    return Failure("Cannot open file \"" + path + "\". " + (error ? error.message() : std::strerror(ENOENT)));
  }
  if (!std::filesystem::is_regular_file(status)) return Failure("\"" + path + "\" is not a file");
  if (std::filesystem::file_size(path, error) > static_cast<uintmax_t>(kMaxFeedBytes)) {
    return Failure("The file \"" + path + "\" is larger than " + std::to_string(kMaxFeedBytes >> 20) +
                   " MiB");
  }
  std::string content;
  try {
    if (!ReadFileToString(path, content)) {
      return Failure("Cannot open file \"" + path + "\". " + std::strerror(ENOENT));
    }
  } catch (const EError& e) {
    return Failure(e.what());
  }
  TXmlParser parser;
  parser.OpenString(std::move(content), path);
  // No address to resolve against: a relative self or site link names nothing.
  const TReading reading = Read(parser, {});
  if (!reading.IsFeed()) {
    return Failure(reading.kind == TDocumentKind::HtmlPage ? "Not a feed: it is an HTML page"
                                                           : "Not a feed: " + reading.why);
  }
  TFeedCheck check;
  check.kind = TFeedCheckKind::Feed;
  check.channel = reading.channel;
  check.itemCount = reading.items;
  if (IsHttpAddress(reading.channel.selfUrl)) {
    check.url = reading.channel.selfUrl;
  } else if (IsHttpAddress(reading.channel.siteUrl)) {
    check.url = reading.channel.siteUrl;
    check.fromSiteLink = true;
  } else {
    return Failure("The file does not name its own address");
  }
  return check;
}

}  // namespace fw
