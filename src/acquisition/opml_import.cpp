#include "acquisition/opml_import.h"

#include "acquisition/xml/xml_parser.h"
#include "core/errors.h"
#include "core/text.h"

namespace fw {

std::vector<std::string> OpmlFeedAddresses(const std::string& path) {
  TXmlParser parser;
  if (!parser.OpenFile(path)) throw EInOutError("Cannot read the file " + path);
  parser.Restart();
  std::vector<std::string> addresses;
  while (parser.Next()) {
    const TPartKind kind = parser.PartKind();
    if (kind != TPartKind::StartTag && kind != TPartKind::EmptyTag) continue;
    if (LowerCase(parser.PartName()) != "outline") continue;
    const TAttrList& attrs = parser.PartAttributes();
    for (int i = 0; i < attrs.Count(); ++i) {
      if (LowerCase(attrs.NameAt(i)) != "xmlurl") continue;
      const std::string url = Trim(attrs.ValueAt(i));
      const std::string scheme = LowerCase(url.substr(0, 8));
      if (scheme.starts_with("http://") || scheme.starts_with("https://")) addresses.push_back(url);
      break;
    }
  }
  return addresses;
}

}  // namespace fw
