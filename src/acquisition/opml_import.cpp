#include "acquisition/opml_import.h"

#include <algorithm>
#include <unordered_set>

#include "acquisition/xml/xml_parser.h"
#include "core/errors.h"
#include "core/feed_list.h"
#include "core/keyed_map.h"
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

// A feed's names in the order they come, each once in any letter case. One index serves every feed in
// turn, so a feed with a hundred thousand names costs no more per name than one with two.
class TCategoryNames {
 public:
  void Start(std::vector<std::string>& names) {
    names_ = &names;
    seen_.Clear();
  }
  void Add(std::string_view name) {
    if (name.empty() || seen_.IndexOf(name) >= 0) return;
    seen_.Add(name, 0);
    names_->emplace_back(name);
  }

 private:
  std::vector<std::string>* names_ = nullptr;
  TKeyedMap<int64_t> seen_;
};

}  // namespace

std::vector<TOpmlFeed> ReadOpmlFeeds(const std::string& path, int64_t* deepFeeds) {
  TXmlParser parser;
  if (!parser.OpenFile(path)) throw EInOutError("Cannot read the file " + path);
  parser.Restart();
  std::vector<TOpmlFeed> feeds;
  int64_t deep = 0;
  // The open outline elements, outermost first: whether each is a folder with a title, and those titles.
  std::vector<bool> openIsFolder;
  std::vector<std::string> folders;
  TCategoryNames names;
  while (parser.Next()) {
    const TPartKind kind = parser.PartKind();
    if (kind != TPartKind::StartTag && kind != TPartKind::EmptyTag && kind != TPartKind::EndTag) continue;
    if (!SameText(parser.PartName(), "outline")) continue;
    if (kind == TPartKind::EndTag) {
      if (!openIsFolder.empty()) {
        if (openIsFolder.back()) folders.pop_back();
        openIsFolder.pop_back();
      }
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
      names.Start(feed.categories);
      for (const std::string& name : SplitString(Attribute(attrs, "category"), ",")) {
        const size_t first = name.find_first_not_of(" /");
        const size_t last = name.find_last_not_of(" /");
        if (first != std::string::npos) names.Add(std::string_view(name).substr(first, last - first + 1));
      }
      const size_t taken = std::min(folders.size(), kMaxOpmlFolderNames);
      if (taken < folders.size()) ++deep;
      for (size_t i = 0; i < taken; ++i) names.Add(folders[folders.size() - 1 - i]);
      feeds.push_back(std::move(feed));
    }
    if (kind == TPartKind::StartTag) {
      const bool isFolder = !isFeed && !title.empty();
      openIsFolder.push_back(isFolder);
      if (isFolder) folders.push_back(std::move(title));
    }
  }
  if (deepFeeds != nullptr) *deepFeeds = deep;
  return feeds;
}

int32_t AddImportedFeeds(std::vector<TFeed>& feeds, const std::vector<TKeywordSet>& keywordSets,
                         std::vector<TOpmlFeed> listed) {
  // Addresses compare exactly here (unlike "Add Feed"): a list may hold a feed in two spellings on purpose.
  std::unordered_set<std::string> subscribed;
  subscribed.reserve(feeds.size() + listed.size());
  for (const TFeed& feed : feeds) subscribed.insert(feed.url);
  // The first set of a name, as a search from the start of the sets would find it.
  TKeyedMap<int64_t> setIndex;
  for (size_t i = 0; i < keywordSets.size(); ++i) setIndex.Add(keywordSets[i].name, static_cast<int64_t>(i));
  int32_t count = 0;
  for (TOpmlFeed& entry : listed) {
    if (!subscribed.insert(entry.url).second) continue;  // also a repeat within the list
    TFeed feed;
    feed.url = std::move(entry.url);
    feed.title = std::move(entry.title);  // until the feed's own document names itself
    feed.siteUrl = std::move(entry.siteUrl);
    // A category or folder that names one of the keyword sets puts that set on the feed.
    for (const std::string& name : entry.categories) {
      const int32_t at = setIndex.IndexOf(name);
      if (at >= 0) feed.keywordSets.push_back(keywordSets[static_cast<size_t>(setIndex.ValueAt(at))].name);
    }
    feeds.push_back(std::move(feed));
    ++count;
  }
  if (count > 0) SortFeedsByUrl(feeds);
  return count;
}

}  // namespace fw
