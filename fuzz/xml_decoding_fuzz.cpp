// Fuzz target: a document's bytes decoded as the parser decodes them. Whatever the bytes and whatever
// charset the server named (taken from the input's first line), the text that comes out is valid UTF-8;
// a document that is valid UTF-8 and names nothing comes out as it went in.
#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/xml/xml_decoding.h"
#include "core/cp1252.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t eol = input.find('\n');
  const std::string_view charset = eol == std::string_view::npos ? std::string_view() : input.substr(0, eol);
  const std::string_view bytes = eol == std::string_view::npos ? input : input.substr(eol + 1);
  const fw::TDecodedDocument decoded = fw::DecodeDocument(std::string(bytes), charset);
  if (!fw::IsValidUtf8(decoded.text)) __builtin_trap();
  if (decoded.encoding.empty()) __builtin_trap();
  const bool plain = charset.empty() && bytes.substr(0, 5) != "<?xml" && bytes.substr(0, 1) != "\xEF" &&
                     bytes.substr(0, 1) != "\xFF" && bytes.substr(0, 1) != "\xFE" &&
                     bytes.substr(0, 2) != std::string_view("<\0", 2) &&
                     bytes.substr(0, 1) != std::string_view("\0", 1);
  if (plain && fw::IsValidUtf8(bytes) && decoded.text != bytes) __builtin_trap();
  return 0;
}
