/*
 * Builds the whole OPML text in one string and hands it to WriteFileAtomically. OpmlDocument
 * writes a fixed head dated by Rfc822Date, then one self-closing outline per feed. Every attribute
 * value passes through AppendAttribute and Escaped.
 */
#include "acquisition/opml_export.h"

#include <cstdio>

#include "core/cp1252.h"
#include "core/file_util.h"
#include "core/text.h"

namespace fw {
namespace {

// The date as RFC 822 writes it ("Sat, 07 Sep 2002 09:42:31 GMT"), with the English names whatever the
// user's locale.
std::string Rfc822Date(std::time_t time) {
  // Fixed English tables replace strftime's names, which follow the locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  // A time gmtime_r cannot convert gives an empty dateCreated.
  if (::gmtime_r(&time, &utc) == nullptr) return {};
  // The text is 25 characters plus the year, which takes at most 11 for an int, so 37 with the
  // terminator fits in 40.
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// A value for a double-quoted attribute. A reader rejects the whole file over one control character or
// one byte that is not UTF-8, so those cannot pass through.
std::string Escaped(std::string_view value) {
  std::string out;
  // Bytes that are not UTF-8 are repaired before control characters are removed. Then the
  // characters special in a double-quoted value are escaped: "R&D <news>" becomes "R&amp;D
  // &lt;news&gt;". A single quote stays as it is, because values always stand in double quotes.
  for (const char c : WithoutControlCharacters(RepairUtf8(value), false)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void AppendAttribute(std::string& out, const char* name, std::string_view value) {
  out.append(" ").append(name).append("=\"").append(Escaped(value)).append("\"");
}

}  // namespace

std::string OpmlDocument(const std::vector<TFeed>& feeds, std::time_t created) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<opml version=\"2.0\">\n"
      "  <head>\n"
      "    <title>Feedwarden subscriptions</title>\n"
      "    <dateCreated>" +
      Rfc822Date(created) +
      "</dateCreated>\n"
      "  </head>\n"
      "  <body>\n";
  for (const TFeed& feed : feeds) {
    out += "    <outline type=\"rss\"";
    // text and title both carry DisplayName.
    AppendAttribute(out, "text", feed.DisplayName());
    AppendAttribute(out, "title", feed.DisplayName());
    AppendAttribute(out, "xmlUrl", feed.url);
    // htmlUrl and category are left out when empty rather than written as empty attributes.
    if (!feed.siteUrl.empty()) AppendAttribute(out, "htmlUrl", feed.siteUrl);
    std::string categories;
    for (const std::string& name : feed.keywordSets) {
      if (!categories.empty()) categories += ',';
      // Names are joined by a bare comma: sets "a" and "b c" give category="a,b c".
      categories += name;
    }
    if (!categories.empty()) AppendAttribute(out, "category", categories);
    out += "/>\n";
  }
  out += "  </body>\n</opml>\n";
  return out;
}

void WriteOpmlFile(const std::string& path, const std::vector<TFeed>& feeds, std::time_t created) {
  WriteFileAtomically(path, OpmlDocument(feeds, created));
}

}  // namespace fw
