// Test helper: the parts of a document as one line each, so a whole part stream compares in one assertion.
#pragma once

#include <string>
#include <vector>

#include "acquisition/xml/xml_parser.h"

namespace fwtest {

// "<kind>|<name>|<content>|<name>=<value>,..." for the part the parser stands on.
inline std::string DumpPart(const fw::TXmlParser& parser) {
  std::string line(fw::PartKindText(parser.PartKind()));
  line += "|" + parser.PartName() + "|" + parser.PartContent() + "|";
  const fw::TAttrList& attrs = parser.PartAttributes();
  for (int i = 0; i < attrs.Count(); ++i) {
    if (i > 0) line += ",";
    line += attrs.NameAt(i) + "=" + attrs.ValueAt(i);
  }
  return line;
}

// Every part of the document, from a fresh parser.
inline std::vector<std::string> DumpDocument(const std::string& document, bool collapseWhitespace = true) {
  fw::TXmlParser parser;
  parser.OpenString(document);
  parser.SetCollapseWhitespace(collapseWhitespace);
  parser.Restart();
  std::vector<std::string> lines;
  while (parser.Next()) lines.push_back(DumpPart(parser));
  return lines;
}

// The content of the last part (what a reader of the document would have been left holding).
inline std::string LastContent(const std::string& document) {
  fw::TXmlParser parser;
  parser.OpenString(document);
  parser.Restart();
  while (parser.Next()) {
  }
  return parser.PartContent();
}

}  // namespace fwtest
