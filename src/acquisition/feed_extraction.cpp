#include "acquisition/feed_extraction.h"

#include <curl/curl.h>

#include "acquisition/xml/xml_parser.h"
#include "core/article_list.h"
#include "core/text.h"

namespace fw {
namespace {

enum class TField { None, Title, Link, Description, Content, Summary };

TField FieldOf(const std::string& name, bool atom) {
  if (SameText(name, "title")) return TField::Title;
  if (SameText(name, "link")) return TField::Link;
  if (atom) {
    if (SameText(name, "content")) return TField::Content;
    if (SameText(name, "summary")) return TField::Summary;
  } else if (SameText(name, "description")) {
    return TField::Description;
  }
  return TField::None;
}

// An attribute by its exact name, or empty.
std::string Attribute(const TXmlParser& parser, std::string_view name) {
  return parser.PartAttributes().ValueOf(name);
}

// A whole decimal number from an attribute; 0 when absent or not a number.
int32_t SizeAttribute(const TXmlParser& parser, std::string_view name) {
  int32_t value = 0;
  return TryStrToInt(Attribute(parser, name), value) && value > 0 ? value : 0;
}

class TArticleReader {
 public:
  TArticleReader(TXmlParser& parser, const std::string& feedUrl, bool atom)
      : parser_(parser), feedUrl_(feedUrl), atom_(atom) {}

  // Reads from just after the article's start tag to its end tag (or the end of the document).
  void Read(TItem& item) {
    int depth = 0;  // of the current element below the article
    while (parser_.Next()) {
      switch (parser_.PartKind()) {
        case TPartKind::StartTag:
          ++depth;
          OnTag(item, depth, true);
          break;
        case TPartKind::EmptyTag:
          OnTag(item, depth + 1, false);
          if (field_ != TField::None) pendingSpace_ = true;
          break;
        case TPartKind::EndTag:
          if (depth == 0) {
            Finish(item);
            return;
          }
          if (depth == fieldDepth_) {
            Store(item);
          } else if (field_ != TField::None) {
            pendingSpace_ = true;
          }
          --depth;
          break;
        case TPartKind::Text:
        case TPartKind::Cdata:
          if (field_ != TField::None) {
            if (pendingSpace_ && !text_.empty()) text_ += ' ';
            pendingSpace_ = false;
            text_ += parser_.PartContent();
          }
          break;
        default:
          break;
      }
    }
    // The document ended inside the article: what was read still counts.
    if (field_ != TField::None) Store(item);
    Finish(item);
  }

 private:
  void OnTag(TItem& item, int depth, bool start) {
    const std::string& name = parser_.PartName();
    if (field_ != TField::None) {
      // A child element of a field (inline XHTML): its text joins the field's, apart by a blank.
      if (start) pendingSpace_ = true;
      return;
    }
    if (SameText(name, "media:thumbnail")) {
      item.imageUrl = Resolve(Attribute(parser_, "url"));
      item.imageHeight = SizeAttribute(parser_, "height");
      item.imageWidth = SizeAttribute(parser_, "width");
      return;
    }
    if (SameText(name, "enclosure")) {
      item.imageUrl = Resolve(Attribute(parser_, "url"));
      item.imageHeight = 50;
      item.imageWidth = 100;
      return;
    }
    if (depth != 1) return;
    const TField field = FieldOf(name, atom_);
    if (field == TField::Link && atom_) {
      ReadAtomLink();
      if (start) BeginField(TField::None, depth);
      return;
    }
    if (field == TField::None) return;
    if (start) {
      BeginField(field, depth);
    } else {
      text_.clear();
      field_ = field;
      Store(item);
    }
  }

  void BeginField(TField field, int depth) {
    field_ = field;
    fieldDepth_ = field == TField::None ? -1 : depth;
    text_.clear();
    pendingSpace_ = false;
  }

  void Store(TItem& item) {
    switch (field_) {
      case TField::Title: item.title = text_; break;
      case TField::Link: item.link = text_; break;
      case TField::Description:
      case TField::Content: item.description = text_; hasContent_ = true; break;
      case TField::Summary: summary_ = text_; break;
      case TField::None: break;
    }
    field_ = TField::None;
    fieldDepth_ = -1;
    text_.clear();
    pendingSpace_ = false;
  }

  void ReadAtomLink() {
    const std::string rel = Attribute(parser_, "rel");
    const std::string href = Attribute(parser_, "href");
    const bool alternate = rel.empty() || SameText(rel, "alternate");
    if (alternate) {
      if (!alternateLink_) link_ = href;
      alternateLink_ = true;
    } else if (!alternateLink_) {
      link_ = href;
    }
    haveLink_ = true;
  }

  void Finish(TItem& item) {
    if (atom_) {
      if (haveLink_) item.link = link_;
      if (!hasContent_) item.description = summary_;
    }
  }

  std::string Resolve(const std::string& url) {
    if (url.empty() || StartsText("http", url)) return url;
    return ResolveUrl(feedUrl_, url);
  }

  TXmlParser& parser_;
  const std::string& feedUrl_;
  const bool atom_;
  TField field_ = TField::None;
  int fieldDepth_ = -1;
  std::string text_;
  bool pendingSpace_ = false;
  bool hasContent_ = false;
  std::string summary_;
  std::string link_;
  bool haveLink_ = false;
  bool alternateLink_ = false;
};

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  CURLU* url = curl_url();
  if (url == nullptr) return reference;
  std::string result = reference;
  if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
      result = text;
      curl_free(text);
    }
  }
  curl_url_cleanup(url);
  return result;
}

void ExtractArticles(TXmlParser& parser, const std::string& feedUrl, std::atomic<int32_t>& idCounter,
                     const std::function<void(TItem&, bool atomEntry)>& admit) {
  parser.Restart();
  TItem item;
  while (parser.Next()) {
    if (parser.PartKind() != TPartKind::StartTag) continue;
    const bool rss = SameText(parser.PartName(), "item");
    if (!rss && !SameText(parser.PartName(), "entry")) continue;
    ResetArticle(item, idCounter);
    TArticleReader(parser, feedUrl, !rss).Read(item);
    // Nothing a feed sends may drive the terminal or the log: control characters go here, once, before the
    // texts are shown, logged, printed, stored or compared.
    item.title = WithoutControlCharacters(item.title, true);
    item.description = WithoutControlCharacters(item.description, true);
    item.link = WithoutControlCharacters(item.link, false);
    item.imageUrl = WithoutControlCharacters(item.imageUrl, false);
    admit(item, !rss);
  }
}

}  // namespace fw
