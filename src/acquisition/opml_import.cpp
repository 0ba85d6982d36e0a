#include "acquisition/opml_import.h"

#include <algorithm>

#include "acquisition/xml/xml_parser.h"
#include "core/errors.h"
#include "core/text.h"

namespace fw {
namespace {

bool IsWebAddress(const std::string& url) {
  return StartsText("http://", url) || StartsText("https://", url);
}

// The attribute's value as one clean line: control characters go, then the blanks around it.
std::string Attribute(const TAttrList& attrs, std::string_view name) {
  for (int i = 0; i < attrs.Count(); ++i) {
    if (SameText(attrs.NameAt(i), name)) return Trim(WithoutControlCharacters(attrs.ValueAt(i), false));
  }
  return {};
}

void AddCategory(std::vector<std::string>& names, std::string name) {
  if (name.empty()) return;
  if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); })) {
    names.push_back(std::move(name));
  }
}

}  // namespace

std::vector<TOpmlFeed> ReadOpmlFeeds(const std::string& path) {
  TXmlParser parser;
  if (!parser.OpenFile(path)) throw EInOutError("Cannot read the file " + path);
  parser.Restart();
  std::vector<TOpmlFeed> feeds;
  // The open outline elements, outermost first: a folder's title, or empty for an outline that is a feed.
  std::vector<std::string> open;
  while (parser.Next()) {
    const TPartKind kind = parser.PartKind();
    if (kind != TPartKind::StartTag && kind != TPartKind::EmptyTag && kind != TPartKind::EndTag) continue;
    if (!SameText(parser.PartName(), "outline")) continue;
    if (kind == TPartKind::EndTag) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    const TAttrList& attrs = parser.PartAttributes();
    std::string title = Attribute(attrs, "title");
    if (title.empty()) title = Attribute(attrs, "text");
    std::string url = Attribute(attrs, "xmlUrl");
    const bool isFeed = IsWebAddress(url);
    if (isFeed) {
      TOpmlFeed feed;
      feed.url = std::move(url);
      // Writers that need a name for every outline put the address where a feed has no title yet.
      if (title != feed.url) feed.title = title;
      feed.siteUrl = Attribute(attrs, "htmlUrl");
      if (!IsWebAddress(feed.siteUrl)) feed.siteUrl.clear();
      for (const std::string& name : SplitString(Attribute(attrs, "category"), ",")) {
        const size_t first = name.find_first_not_of(" /");
        const size_t last = name.find_last_not_of(" /");
        if (first != std::string::npos) AddCategory(feed.categories, name.substr(first, last - first + 1));
      }
      for (auto folder = open.rbegin(); folder != open.rend(); ++folder)
        AddCategory(feed.categories, *folder);
      feeds.push_back(std::move(feed));
    }
    if (kind == TPartKind::StartTag) open.push_back(isFeed ? std::string() : std::move(title));
  }
  return feeds;
}

}  // namespace fw
