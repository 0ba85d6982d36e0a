#include "acquisition/feed_extraction.h"

#include <curl/curl.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acquisition/curl_handle.h"
#include "acquisition/download.h"
#include "acquisition/json_feed.h"
#include "acquisition/xml/xml_parser.h"
#include "acquisition/xml/xml_text.h"
#include "core/article_list.h"
#include "core/errors.h"
#include "core/text.h"

namespace fw {
namespace {

// The most elements kept open at once. A deeper one is read as if it were empty (text inside a field still
// counts): no real feed comes near, and a document of a million unclosed tags costs no memory.
constexpr size_t kMaxOpenElements = 1024;
// An article begins with at least this much room below the bound: the innermost elements outside it give
// way (a document that left a thousand tags unclosed before it).
constexpr size_t kArticleRoom = 64;
// The most namespace prefixes declared at once; later declarations are ignored.
constexpr size_t kMaxDeclaredPrefixes = 1024;
// A longer xml:base, as written or once resolved against the one outside it, is ignored: the outer one stays
// in scope. Each level of nested relative bases would otherwise hold the whole chain above it, and a document
// of a few hundred levels would need gigabytes and minutes.
constexpr size_t kMaxBaseLength = 8192;

// The namespaces the reader knows.
enum class TNs { Unknown, Rss, Atom, Content, Media };

TNs NamespaceOf(std::string_view uri) {
  static constexpr std::pair<std::string_view, TNs> kKnown[] = {
      {"http://purl.org/rss/1.0", TNs::Rss},
      {"http://my.netscape.com/rdf/simple/0.9", TNs::Rss},
      {"http://backend.userland.com/rss2", TNs::Rss},
      {"http://www.w3.org/2005/Atom", TNs::Atom},
      {"http://purl.org/atom/ns#", TNs::Atom},
      {"http://purl.org/rss/1.0/modules/content", TNs::Content},
      {"http://search.yahoo.com/mrss", TNs::Media},
  };
  // Written with or without the final slash, in any letter case.
  if (!uri.empty() && uri.back() == '/') uri.remove_suffix(1);
  for (const auto& [known, ns] : kKnown) {
    if (SameText(uri, known)) return ns;
  }
  return TNs::Unknown;
}

// An element's name: prefix (empty when none), local part, and the namespace a declared prefix stands for.
struct TName {
  std::string_view prefix;
  std::string_view local;
  TNs ns = TNs::Unknown;

  bool Rss(std::string_view name) const {
    return (prefix.empty() || ns == TNs::Rss) && SameText(local, name);
  }
  bool Atom(std::string_view name) const {
    return (prefix.empty() || ns == TNs::Atom) && SameText(local, name);
  }
  bool Media(std::string_view name) const {
    return (ns == TNs::Media || SameText(prefix, "media")) && SameText(local, name);
  }
  bool ContentEncoded() const {
    return (ns == TNs::Content || SameText(prefix, "content")) && SameText(local, "encoded");
  }
};

// An address as written, with the base it is resolved against.
struct TRef {
  std::string address;
  std::string base;
};

// Whether an address begins with a scheme ("http:", "mailto:"): it is absolute then.
bool HasScheme(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(url[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = url[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string Resolved(const TRef& ref) {
  return ref.address.empty() ? std::string() : ResolveUrl(ref.base, ref.address);
}

enum class TField {
  None,
  Title,
  Link,
  Description,
  Encoded,
  Guid,
  Content,
  Summary,
  AtomLinkText,
  ChannelTitle,
  ChannelLinkText,  // a link of the channel or feed with its address as text
};

TField FieldOf(const TName& name, bool atom) {
  if (atom) {
    if (name.Atom("title")) return TField::Title;
    if (name.Atom("link")) return TField::Link;
    if (name.Atom("content")) return TField::Content;
    if (name.Atom("summary")) return TField::Summary;
    if (name.Atom("id")) return TField::Guid;
    return TField::None;
  }
  if (name.Rss("title")) return TField::Title;
  if (name.Rss("link")) return TField::Link;
  if (name.Rss("description")) return TField::Description;
  if (name.Rss("guid")) return TField::Guid;
  if (name.ContentEncoded()) return TField::Encoded;
  return TField::None;
}

// What an open element is to the reader. Apart: a structure inside an article with fields of its own (an
// Atom entry's source, an RSS image or text input) that are not the article's.
enum class TRole { Other, Article, Field, MediaGroup, Channel, Apart };

// What an article gathers besides the item's own fields until its end.
struct TArticle {
  bool atom = false;
  size_t level = 0;  // its place among the open elements
  TRef link;
  bool haveLink = false;
  bool alternateLink = false;  // Atom: the link is an alternate one
  std::string content;         // Atom
  std::string summary;         // Atom
  std::string encoded;         // RSS content:encoded
  std::string guid;
  bool guidIsPermaLink = true;
  TRef picture;                  // from media:thumbnail or enclosure
  bool pictureNotImage = false;  // an enclosure of a type that is not a picture
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  // The first picture media:content: rank 2 directly in the article, 1 in a media:group, 0 none yet.
  int mediaRank = 0;
  TRef media;
  int32_t mediaWidth = 0;
  int32_t mediaHeight = 0;
};

class TFeedReader {
 public:
  TFeedReader(TXmlParser& parser, const std::string& feedUrl, std::atomic<int32_t>& idCounter,
              const std::function<void(TItem&, bool)>& admit)
      : parser_(parser), idCounter_(idCounter), admit_(admit) {
    bases_.push_back({feedUrl, 0, feedUrl, true});
  }

  void Run() {
    parser_.Restart();
    while (parser_.Next()) {
      switch (parser_.PartKind()) {
        case TPartKind::StartTag:
          OnTag(false);
          break;
        case TPartKind::EmptyTag:
          OnTag(true);
          break;
        case TPartKind::EndTag:
          OnEndTag();
          break;
        case TPartKind::Text:
        case TPartKind::Cdata:
          OnText();
          break;
        default:
          break;
      }
    }
    // Whatever is still open ends with the document: what an unfinished article read still counts.
    PopTo(0);
  }

  TChannelInfo Channel() const {
    return {OneLineValue(channel_.title), OneLineValue(channel_.siteUrl), OneLineValue(channel_.selfUrl)};
  }

 private:
  struct TOpen {
    std::string name;  // lower case, for matching end tags
    TRole role = TRole::Other;
    bool atomFeed = false;  // a Channel: an Atom feed, not an RSS channel
    size_t prefixMark = 0;  // declared_ before its own declarations
    size_t base = 0;        // the base in scope inside it (bases_)
    bool ownBase = false;
    bool apart = false;  // it is, or stands inside, an Apart structure of the article
  };
  struct TBase {
    std::string written;
    size_t outer = 0;
    std::string resolved;
    bool done = false;
    size_t holder = 0;  // the base whose resolved address is in scope here: this one, or one outside it
  };

  bool InField() const { return field_ != TField::None; }

  // An attribute of the current tag by its name in any letter case, or empty.
  std::string_view Attribute(std::string_view name) const {
    const TAttrList& attrs = parser_.PartAttributes();
    if (const TAttr* exact = attrs.Lookup(name)) return exact->value;
    for (int i = 0; i < attrs.Count(); ++i) {
      if (SameText(attrs.NameAt(i), name)) return attrs.ValueAt(i);
    }
    return {};
  }

  // A whole decimal number from an attribute; 0 when absent or not a number.
  int32_t SizeAttribute(std::string_view name) const {
    int32_t value = 0;
    return TryStrToInt(Attribute(name), value) && value > 0 ? value : 0;
  }

  // The prefixes the current tag declares (xmlns:p="...").
  void Declare() {
    const TAttrList& attrs = parser_.PartAttributes();
    for (int i = 0; i < attrs.Count() && declared_.size() < kMaxDeclaredPrefixes; ++i) {
      const std::string& name = attrs.NameAt(i);
      if (name.size() <= 6 || name.compare(0, 6, "xmlns:") != 0) continue;
      std::string prefix = name.substr(6);
      prefixes_[prefix].push_back(NamespaceOf(attrs.ValueAt(i)));
      declared_.push_back(std::move(prefix));
    }
  }
  void Undeclare(size_t mark) {
    while (declared_.size() > mark) {
      const auto it = prefixes_.find(declared_.back());
      it->second.pop_back();
      if (it->second.empty()) prefixes_.erase(it);
      declared_.pop_back();
    }
  }
  TName NameOf(std::string_view written) const {
    TName name;
    const size_t colon = written.find(':');
    if (colon == std::string_view::npos) {
      name.local = written;
      return name;
    }
    name.prefix = written.substr(0, colon);
    name.local = written.substr(colon + 1);
    if (const auto it = prefixes_.find(std::string(name.prefix)); it != prefixes_.end())
      name.ns = it->second.back();
    return name;
  }
  static bool IsArticle(const TName& name) { return name.Rss("item") || name.Atom("entry"); }
  // The element whose direct children describe the document itself.
  static bool IsChannel(const TName& name) { return name.Rss("channel") || name.Atom("feed"); }

  // The base address in scope at bases_[i], resolved on first use. Once the reading is stopped, the bases
  // not yet resolved are left for the outer one: nothing read from here on is kept.
  const std::string& BaseAt(size_t i) {
    if (!bases_[i].done) {
      const size_t outer = bases_[i].outer;
      const std::string& outerAddress = BaseAt(outer);
      std::string resolved;
      if (!bases_[i].written.empty() && !parser_.Stopped())
        resolved = ResolveUrl(outerAddress, bases_[i].written);
      TBase& base = bases_[i];
      if (resolved.empty() || resolved.size() > kMaxBaseLength) {
        base.holder = bases_[outer].holder;
      } else {
        base.resolved = std::move(resolved);
        base.holder = i;
      }
      base.done = true;
    }
    return bases_[bases_[i].holder].resolved;
  }
  // The base in scope inside the current tag: a new one (pushed on bases_) when it has an xml:base, else
  // outer.
  size_t TagBase(size_t outer) {
    const TAttr* base = parser_.PartAttributes().Lookup("xml:base");
    if (base == nullptr || base->value.size() > kMaxBaseLength) return outer;
    bases_.push_back({base->value, outer, {}, false});
    return bases_.size() - 1;
  }
  // The current tag's address attribute with the base in scope for it.
  TRef RefOf(std::string_view attribute) { return {std::string(Attribute(attribute)), BaseAt(tagBase_)}; }

  // Opens the current tag as an element; withBase: its xml:base counts.
  void Push(TRole role, size_t prefixMark, bool withBase) {
    TOpen open;
    open.name = LowerCase(parser_.PartName());
    open.role = role;
    open.prefixMark = prefixMark;
    const size_t outer = open_.empty() ? 0 : open_.back().base;
    open.base = withBase ? TagBase(outer) : outer;
    open.ownBase = open.base != outer;
    open.apart = role != TRole::Article && !open_.empty() && open_.back().apart;
    ++openNames_[open.name];
    open_.push_back(std::move(open));
  }

  void PopOne() {
    const TRole role = open_.back().role;
    if (role == TRole::Field) StoreField();
    TOpen& open = open_.back();
    Undeclare(open.prefixMark);
    if (open.ownBase) bases_.pop_back();
    if (const auto it = openNames_.find(open.name); it != openNames_.end() && --it->second == 0) {
      openNames_.erase(it);
    }
    open_.pop_back();
    if (role == TRole::Article) FinishArticle();
  }
  void PopTo(size_t count) {
    while (open_.size() > count) PopOne();
  }

  void OnTag(bool empty) {
    const std::string& written = parser_.PartName();
    const bool inField = InField();
    if (inField && (empty || !IsArticle(NameOf(written)))) {
      // A child element of a field (inline XHTML): its text joins the field's, apart by a blank. It is kept
      // open so that its end tag closes it and not the field.
      pendingSpace_ = true;
      if (!empty && open_.size() < kMaxOpenElements) Push(TRole::Other, declared_.size(), false);
      return;
    }
    size_t mark = declared_.size();
    Declare();
    const TName name = NameOf(written);
    if (inField || (!empty && IsArticle(name))) {
      const bool atom = !name.Rss("item");
      // Articles never nest: one left unclosed ends here, and so does a channel's field left unclosed.
      constexpr size_t kRoomy = kMaxOpenElements - kArticleRoom;
      if (article_ || inField || open_.size() > kRoomy) {
        Undeclare(mark);
        PopTo(std::min(article_ ? article_->level : inField ? fieldLevel_ : open_.size(), kRoomy));
        mark = declared_.size();
        Declare();
      }
      Push(TRole::Article, mark, true);
      BeginArticle(atom);
      return;
    }
    const bool keep = !empty && open_.size() < kMaxOpenElements;
    if (!article_) {
      // Outside the articles only the namespaces and bases in scope matter, and what the channel's own
      // children say of the document.
      const TOpen* parent = open_.empty() ? nullptr : &open_.back();
      const bool inChannel = parent != nullptr && parent->role == TRole::Channel;
      const bool atomFeed = inChannel && parent->atomFeed;
      if (keep) {
        Push(TRole::Other, mark, true);
        if (inChannel) {
          tagBase_ = open_.back().base;
          open_.back().role = OnChannelElement(name, atomFeed, false);
        } else if (IsChannel(name)) {
          open_.back().role = TRole::Channel;
          open_.back().atomFeed = !name.Rss("channel");
        }
        return;
      }
      if (inChannel) {
        const size_t bases = bases_.size();
        tagBase_ = TagBase(open_.back().base);
        if (OnChannelElement(name, atomFeed, true) == TRole::Field) StoreField();
        bases_.resize(bases);
      }
      Undeclare(mark);
      return;
    }
    const bool apart = open_.back().apart;
    const bool inGroup = open_.back().role == TRole::MediaGroup;
    if (keep) {
      Push(TRole::Other, mark, true);
      tagBase_ = open_.back().base;
      const TRole role = OnArticleElement(name, apart, inGroup, false);
      open_.back().role = role;
      if (role == TRole::Apart) open_.back().apart = true;
      return;
    }
    // An empty element (or one past the depth bound) is read and closed at once.
    const size_t bases = bases_.size();
    tagBase_ = TagBase(open_.back().base);
    if (OnArticleElement(name, apart, inGroup, true) == TRole::Field) StoreField();
    bases_.resize(bases);
    Undeclare(mark);
  }

  void OnEndTag() {
    size_t level = open_.size() - 1;
    // Most end tags close the innermost element, as written.
    if (open_.empty() || open_.back().name != parser_.PartName()) {
      const std::string name = LowerCase(parser_.PartName());
      if (openNames_.count(name) == 0) {
        // A stray end tag: ignored, apart from separating the words around it.
        if (InField()) pendingSpace_ = true;
        return;
      }
      while (open_[level].name != name) --level;
    }
    // An element inside a field ends: its words stay apart from those after it.
    if (InField() && level > fieldLevel_) pendingSpace_ = true;
    PopTo(level);
  }

  void OnText() {
    if (!InField()) return;
    if (pendingSpace_ && !text_.empty()) text_ += ' ';
    pendingSpace_ = false;
    text_ += parser_.PartContent();
  }

  void BeginArticle(bool atom) {
    ResetArticle(item_, idCounter_);
    article_.emplace();
    article_->atom = atom;
    article_->level = open_.size() - 1;
  }

  // A structure that may stand inside an article with a title, link or description of its own.
  static bool IsApart(const TName& name, bool atom) {
    const bool source = atom ? name.Atom("source") : name.ns == TNs::Atom && SameText(name.local, "source");
    return source || name.Rss("image") || name.Rss("textinput") || IsChannel(name);
  }

  // An element inside an article and outside its fields, just opened: its role. apart: it stands inside a
  // structure whose fields are not the article's.
  TRole OnArticleElement(const TName& name, bool apart, bool inGroup, bool empty) {
    TArticle& a = *article_;
    if (name.Media("thumbnail") || name.Rss("enclosure")) {
      TRef url = RefOf("url");
      if (url.address.empty()) return TRole::Other;
      a.picture = std::move(url);
      if (name.Rss("enclosure")) {
        const std::string_view type = Attribute("type");
        a.pictureNotImage = !type.empty() && !StartsText("image/", type);
        a.pictureHeight = 50;
        a.pictureWidth = 100;
      } else {
        a.pictureNotImage = false;
        a.pictureHeight = SizeAttribute("height");
        a.pictureWidth = SizeAttribute("width");
      }
      return TRole::Other;
    }
    if (name.Media("content")) {
      const int rank = inGroup ? 1 : 2;
      if (rank <= a.mediaRank) return TRole::Other;
      TRef url = RefOf("url");
      const bool picture = SameText(Attribute("medium"), "image") ||
                           StartsText("image/", Attribute("type")) || IsImageUrl(url.address);
      if (url.address.empty() || !picture) return TRole::Other;
      a.mediaRank = rank;
      a.media = std::move(url);
      a.mediaHeight = SizeAttribute("height");
      a.mediaWidth = SizeAttribute("width");
      return TRole::Other;
    }
    if (name.Media("group")) return TRole::MediaGroup;
    if (apart) return TRole::Other;
    if (IsApart(name, a.atom)) return TRole::Apart;
    // A field counts wherever it stands in the article: an element left open before it (an enclosure
    // written without "/>") must not hide the link and description after it.
    TField field = FieldOf(name, a.atom);
    if (field == TField::None) return TRole::Other;
    if (field == TField::Link && a.atom) {
      const TRef href = RefOf("href");
      if (!href.address.empty()) {
        ApplyAtomLink(Attribute("rel"), href);
        return TRole::Other;
      }
      if (empty) return TRole::Other;
      // No href: the address may be written as the link's text.
      atomLinkRel_ = Attribute("rel");
      field = TField::AtomLinkText;
    }
    if (field == TField::Guid && !a.atom) a.guidIsPermaLink = !SameText(Attribute("isPermaLink"), "false");
    return BeginField(field);
  }

  // The current tag (just opened) begins a field.
  TRole BeginField(TField field) {
    field_ = field;
    fieldLevel_ = open_.size() - 1;
    fieldBase_ = tagBase_;
    text_.clear();
    pendingSpace_ = false;
    return TRole::Field;
  }

  // A direct child of the channel (outside the articles), just opened: its role.
  TRole OnChannelElement(const TName& name, bool atomFeed, bool empty) {
    if (atomFeed ? name.Atom("title") : name.Rss("title")) {
      return empty ? TRole::Other : BeginField(TField::ChannelTitle);
    }
    if (!name.Rss("link") && !name.Atom("link")) return TRole::Other;
    const std::string_view rel = Attribute("rel");
    const TRef href = RefOf("href");
    if (!href.address.empty()) {
      ApplyChannelLink(rel, href);
      return TRole::Other;
    }
    if (empty) return TRole::Other;
    atomLinkRel_ = rel;
    return BeginField(TField::ChannelLinkText);
  }

  void ApplyChannelLink(std::string_view rel, const TRef& link) {
    const std::string address = OneLineValue(link.address);
    if (address.empty()) return;
    std::string* kept = nullptr;
    if (SameText(Trim(rel), "self")) {
      kept = &channel_.selfUrl;
    } else if (Trim(rel).empty() || SameText(Trim(rel), "alternate")) {
      kept = &channel_.siteUrl;
    }
    if (kept != nullptr && kept->empty()) *kept = ResolveUrl(link.base, address);
  }

  void ApplyAtomLink(std::string_view rel, TRef href) {
    TArticle& a = *article_;
    const bool alternate = rel.empty() || SameText(rel, "alternate");
    if (alternate) {
      if (!a.alternateLink) a.link = std::move(href);
      a.alternateLink = true;
    } else if (!a.alternateLink) {
      a.link = std::move(href);
    }
    a.haveLink = true;
  }

  // The field ends; called while its element (and so its base) is still open.
  void StoreField() {
    if (field_ == TField::ChannelTitle) {
      if (channel_.title.empty()) channel_.title = text_;
    } else if (field_ == TField::ChannelLinkText) {
      ApplyChannelLink(atomLinkRel_, {text_, BaseAt(fieldBase_)});
    } else {
      StoreArticleField();
    }
    field_ = TField::None;
    text_.clear();
    pendingSpace_ = false;
  }

  void StoreArticleField() {
    TArticle& a = *article_;
    switch (field_) {
      case TField::Title:
        item_.title = text_;
        break;
      case TField::Link:
        a.link = {text_, BaseAt(fieldBase_)};
        a.haveLink = true;
        break;
      case TField::Description:
        item_.description = text_;
        break;
      case TField::Encoded:
        a.encoded = text_;
        break;
      case TField::Guid:
        a.guid = text_;
        break;
      case TField::Content:
        a.content = text_;
        break;
      case TField::Summary:
        a.summary = text_;
        break;
      case TField::AtomLinkText:
        if (!text_.empty()) ApplyAtomLink(atomLinkRel_, {text_, BaseAt(fieldBase_)});
        break;
      case TField::ChannelTitle:
      case TField::ChannelLinkText:
      case TField::None:
        break;
    }
  }

  void FinishArticle() {
    TArticle a = std::move(*article_);
    article_.reset();
    TItem& item = item_;
    item.guid = a.guid;
    if (a.atom) {
      item.description = !a.content.empty() ? a.content : a.summary;
    } else {
      if (item.description.empty()) item.description = a.encoded;
      if (a.link.address.empty() && a.guidIsPermaLink && IsHttpAddress(a.guid)) a.link = {a.guid, {}};
    }
    if (a.haveLink || !a.atom) item.link = Resolved(a.link);
    if ((a.picture.address.empty() || a.pictureNotImage) && a.mediaRank > 0) {
      a.picture = std::move(a.media);
      a.pictureWidth = a.mediaWidth;
      a.pictureHeight = a.mediaHeight;
    }
    item.imageUrl = Resolved(a.picture);
    item.imageWidth = a.pictureWidth;
    item.imageHeight = a.pictureHeight;
    // Nothing a feed sends may drive the terminal or the log: control characters go here, once, before the
    // texts are shown, logged, printed, stored or compared.
    item.title = WithoutControlCharacters(item.title, true);
    item.description = WithoutControlCharacters(item.description, true);
    item.link = WithoutControlCharacters(item.link, false);
    item.guid = WithoutControlCharacters(item.guid, false);
    item.imageUrl = WithoutControlCharacters(item.imageUrl, false);
    admit_(item, a.atom);
  }

  TXmlParser& parser_;
  std::atomic<int32_t>& idCounter_;
  const std::function<void(TItem&, bool)>& admit_;

  std::vector<TOpen> open_;
  std::unordered_map<std::string, int> openNames_;              // how many open elements have each name
  std::unordered_map<std::string, std::vector<TNs>> prefixes_;  // innermost declaration last
  std::vector<std::string> declared_;                           // prefixes in declaration order
  std::vector<TBase> bases_;                                    // [0]: the feed's address

  std::optional<TArticle> article_;
  TItem item_;
  size_t tagBase_ = 0;  // the base in scope for the current tag's attributes
  TField field_ = TField::None;
  size_t fieldLevel_ = 0;  // of the field's element among the open ones
  size_t fieldBase_ = 0;   // the base in scope inside it
  std::string text_;
  bool pendingSpace_ = false;
  std::string atomLinkRel_;
  TChannelInfo channel_;  // as written; the first of each counts
};

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  if (HasScheme(reference)) return reference;
  const TCurlUrl handle;
  CURLU* url = handle.Get();
  if (url == nullptr) return reference;
  std::string result = reference;
  if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    if (reference.empty() || reference[0] == '#') {
      // The base itself, with the reference's fragment if any (the URL parser does not take these).
      if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        const std::string_view whole(text);
        result = std::string(whole.substr(0, std::min(whole.find('#'), whole.size()))) + reference;
        curl_free(text);
      }
    } else if (curl_url_set(url, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK &&
               curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
      result = text;
      curl_free(text);
    }
  }
  return result;
}

void ExtractArticles(TXmlParser& parser, const std::string& feedUrl, std::atomic<int32_t>& idCounter,
                     const std::function<void(TItem&, bool atomEntry)>& admit, TChannelInfo* channel) {
  if (channel != nullptr) *channel = TChannelInfo();
  if (IsJsonDocument(parser.Document())) {
    TChannelInfo info;
    try {
      info = ReadJsonFeedInfo(parser.Document(), feedUrl);
    } catch (const EError&) {
      return;  // ClassifyDocument says why
    }
    if (channel != nullptr) *channel = std::move(info);
    ExtractJsonFeedItems(parser.Document(), feedUrl, idCounter, admit);
    return;
  }
  TFeedReader reader(parser, feedUrl, idCounter, admit);
  reader.Run();
  if (channel != nullptr) *channel = reader.Channel();
}

bool IsHttpAddress(std::string_view text) {
  return StartsText("http://", text) || StartsText("https://", text);
}

std::string OneLineValue(std::string text) {
  CollapseSpaces(text);
  return WithoutControlCharacters(text, false);
}

TDocumentKind ClassifyDocument(TXmlParser& parser, std::string& why) {
  const std::string_view document = parser.Document();
  if (document.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    why = "the document is empty";
    return TDocumentKind::Other;
  }
  if (IsJsonDocument(document)) {
    try {
      ReadJsonFeedInfo(document, {});
    } catch (const EError& e) {
      why = e.what();
      return TDocumentKind::Other;
    }
    why = "the feed holds no items";
    return TDocumentKind::Feed;
  }
  parser.Restart();
  while (parser.Next()) {
    const TPartKind kind = parser.PartKind();
    if (kind != TPartKind::StartTag && kind != TPartKind::EmptyTag) continue;
    const std::string root = LowerCase(parser.PartName());
    if (root == "html" || root == "!doctype" || root == "head" || root == "body") {
      why = "it is an HTML page, not a feed";
      return TDocumentKind::HtmlPage;
    }
    if (root == "rss" || root == "feed" || root == "rdf:rdf" || root.ends_with(":rss") ||
        root.ends_with(":feed")) {
      why = "the feed holds no items";
      return TDocumentKind::Feed;
    }
    // The name comes from the document: it reaches the log without a control character, and short.
    constexpr size_t kMaxNameShown = 64;
    std::string name = WithoutControlCharacters(parser.PartName(), false);
    if (name.size() > kMaxNameShown) name = std::string(CutAtCharacter(name, kMaxNameShown)) + "...";
    why = "it is some other XML document (its first element is <" + name + ">)";
    return TDocumentKind::Other;
  }
  why = parser.DecodingProblem().empty() ? "it holds no markup" : "it could not be read as text";
  return TDocumentKind::Other;
}

}  // namespace fw
