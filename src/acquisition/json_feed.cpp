/*
 * Turns a JSON Feed document into channel details and articles through a TJsonReader. ReadTop
 * walks the top object for both passes. ReadJsonFeedInfo calls it without an item callback, so the
 * whole document is checked while items are only read over; it then tests the version and cleans
 * the fields. ExtractJsonFeedItems calls ReadTop again with a callback that builds each item with
 * ReadItem and passes it to admit at once, so no list of items is kept.
 */
#include "acquisition/json_feed.h"

#include <utility>

#include "acquisition/json_reader.h"
#include "core/article_list.h"
#include "core/errors.h"
#include "core/text.h"

namespace fw {
namespace {

// version names jsonfeed.org/version/1 or 1.<minor>: a minor version only adds to what 1 defines.
bool IsJsonFeedVersion(std::string_view version) {
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (StartsText(scheme, version)) {
      version.remove_prefix(scheme.size());
      break;
    }
  }
  constexpr std::string_view kPrefix = "jsonfeed.org/version/1";
  if (!StartsText(kPrefix, version)) return false;
  version.remove_prefix(kPrefix.size());
  if (!version.empty() && version.back() == '/') version.remove_suffix(1);
  if (version.empty()) return true;
  if (version.size() < 2 || version[0] != '.') return false;
  return version.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

// A string member's text; a value of another type counts as absent.
std::string StringValue(TJsonReader& reader) {
  // Skipping a value of another type keeps the reader in step for the next member.
  if (reader.Peek() == TJsonReader::TType::String) return reader.ReadString();
  reader.Skip();
  return {};
}

std::string ResolvedAddress(const std::string& feedUrl, const std::string& address) {
  const std::string written = OneLineValue(address);
  // An address that is blank after cleaning stays empty rather than being resolved against the
  // feed's address.
  return written.empty() ? written : OneLineValue(ResolveUrl(feedUrl, written));
}

// The first attachment of a picture type, or empty.
std::string PictureAttachment(TJsonReader& reader) {
  if (reader.Peek() != TJsonReader::TType::Array) {
    reader.Skip();
    return {};
  }
  std::string picture;
  reader.EnterArray();
  while (reader.NextElement()) {
    // Once a picture is found, and for any element that is not an object, the element is read
    // over, so the array is still walked and checked to its end.
    if (!picture.empty() || reader.Peek() != TJsonReader::TType::Object) {
      reader.Skip();
      continue;
    }
    std::string url, type, name;
    reader.EnterObject();
    while (reader.NextMember(name)) {
      if (name == "url") {
        url = StringValue(reader);
      } else if (name == "mime_type") {
        type = StringValue(reader);
      } else {
        reader.Skip();
      }
    }
    // An attachment counts only when its type starts with "image/" and its url is not blank, both
    // judged after Trim; the url kept is as written.
    if (StartsText("image/", Trim(type)) && !Trim(url).empty()) picture = std::move(url);
  }
  return picture;
}

TItem ReadItem(TJsonReader& reader, const std::string& feedUrl, std::atomic<int32_t>& idCounter) {
  std::string url, externalUrl, html, text, summary, image, banner, attachment, name;
  TItem item;
  ResetArticle(item, idCounter);
  reader.EnterObject();
  // Members may come in any order, so values are collected first and chosen between after the
  // object ends. A member repeated in one item keeps its last value.
  while (reader.NextMember(name)) {
    if (name == "id") {
      // ReadText keeps a numeric id as written, so 42 gives the guid "42".
      item.guid = reader.ReadText();
    } else if (name == "url") {
      url = StringValue(reader);
    } else if (name == "external_url") {
      externalUrl = StringValue(reader);
    } else if (name == "title") {
      item.title = StringValue(reader);
    } else if (name == "content_html") {
      html = StringValue(reader);
    } else if (name == "content_text") {
      text = StringValue(reader);
    } else if (name == "summary") {
      summary = StringValue(reader);
    } else if (name == "image") {
      image = StringValue(reader);
    } else if (name == "banner_image") {
      banner = StringValue(reader);
    } else if (name == "attachments") {
      attachment = PictureAttachment(reader);
    } else {
      reader.Skip();
    }
  }
  // A text counts when it is not blank after Trim, but it is returned untrimmed. With url "  " and
  // external_url "b.html", the link is resolved from "b.html".
  const auto firstOf = [](std::initializer_list<const std::string*> texts) {
    for (const std::string* t : texts) {
      if (!Trim(*t).empty()) return *t;
    }
    return std::string();
  };
  item.title = OneLineValue(std::move(item.title));
  item.guid = OneLineValue(std::move(item.guid));
  item.link = ResolvedAddress(feedUrl, firstOf({&url, &externalUrl}));
  item.description = WithoutControlCharacters(firstOf({&html, &text, &summary}), true);
  item.imageUrl = ResolvedAddress(feedUrl, firstOf({&image, &banner, &attachment}));
  return item;
}

// Reads the document to its end: the top object's members that describe the feed, and each item object
// through onItem (without one, the items are read over).
void ReadTop(TJsonReader& reader, TChannelInfo& channel, std::string& version,
             const std::function<void(TJsonReader&)>* onItem) {
  // A top value that is not an object still goes through Skip and Finish, so malformed JSON raises
  // the reader's own error. A valid array instead returns with version empty, which
  // ReadJsonFeedInfo reports as JSON that is not a JSON Feed.
  if (reader.Peek() != TJsonReader::TType::Object) {
    // Checked to its end all the same, for the right reason: no feed, or no JSON at all.
    reader.Skip();
    reader.Finish();
    return;
  }
  std::string name;
  reader.EnterObject();
  while (reader.NextMember(name)) {
    if (name == "version") {
      version = StringValue(reader);
    } else if (name == "title") {
      channel.title = StringValue(reader);
    } else if (name == "home_page_url") {
      channel.siteUrl = StringValue(reader);
    } else if (name == "feed_url") {
      channel.selfUrl = StringValue(reader);
    } else if (name == "items" && onItem != nullptr && reader.Peek() == TJsonReader::TType::Array) {
      reader.EnterArray();
      while (reader.NextElement()) {
        if (reader.Peek() == TJsonReader::TType::Object) {
          (*onItem)(reader);
        } else {
          reader.Skip();
        }
      }
    } else {
      reader.Skip();
    }
  }
  reader.Finish();
}

}  // namespace

bool IsJsonDocument(std::string_view document) {
  // Only JSON's four white-space characters are passed over; an empty or all-blank document is not
  // JSON.
  const size_t first = document.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && document[first] == '{';
}

TChannelInfo ReadJsonFeedInfo(std::string_view document, const std::string& feedUrl) {
  TChannelInfo channel;
  std::string version;
  try {
    TJsonReader reader(document);
    ReadTop(reader, channel, version, nullptr);
  } catch (const EError& e) {
    throw EError(std::string("it is not valid JSON (") + e.what() + ")");
  }
  // The version is tested only after the whole document is read, because the member may come after
  // the items.
  if (!IsJsonFeedVersion(Trim(version))) throw EError("it is JSON, not a JSON Feed");
  channel.title = OneLineValue(std::move(channel.title));
  channel.siteUrl = ResolvedAddress(feedUrl, channel.siteUrl);
  channel.selfUrl = ResolvedAddress(feedUrl, channel.selfUrl);
  return channel;
}

void ExtractJsonFeedItems(std::string_view document, const std::string& feedUrl,
                          std::atomic<int32_t>& idCounter,
                          const std::function<void(TItem&, bool atomEntry)>& admit) {
  // The callback is built here and passed by pointer, so ReadTop can take nullptr for the checking
  // pass.
  const std::function<void(TJsonReader&)> onItem = [&](TJsonReader& reader) {
    TItem item = ReadItem(reader, feedUrl, idCounter);
    admit(item, false);
  };
  // There is no catch here: the document is one ReadJsonFeedInfo accepted, and any reader error
  // passes to the caller as it is.
  TJsonReader reader(document);
  TChannelInfo channel;
  std::string version;
  ReadTop(reader, channel, version, &onItem);
}

}  // namespace fw
