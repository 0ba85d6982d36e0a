// libFuzzer target for the XML pull parser: any bytes as a document, walked twice and in both white-space
// modes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "acquisition/xml/xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::TXmlParser parser;
  parser.OpenString(std::string(reinterpret_cast<const char*>(data), size));
  size_t touched = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass rescans with the declarations of the first and without white-space collapsing.
    parser.SetCollapseWhitespace(pass == 0);
    parser.Restart();
    while (parser.Next()) {
      touched += parser.PartName().size() + parser.PartContent().size();
      const fw::TAttrList& attrs = parser.PartAttributes();
      for (int i = 0; i < attrs.Count(); ++i) touched += attrs.NameAt(i).size() + attrs.ValueAt(i).size();
    }
    if (parser.Next()) __builtin_trap();  // the end is final
  }
  return touched == SIZE_MAX ? 1 : 0;
}
