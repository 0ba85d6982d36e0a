// The one Windows-1252 <-> Unicode table, shared by the XML parser, the HTML converter and the UI.
#pragma once

#include <string>
#include <string_view>

namespace fw {

// The byte used for a character that Windows-1252 cannot hold (an inverted question mark).
inline constexpr char kCp1252Substitute = '\xBF';

// The Unicode code point of a Windows-1252 byte. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control with the same number, as Windows does.
char32_t Cp1252ToUnicode(unsigned char c);

// The Windows-1252 byte of a code point, or -1 when the code page has no such character.
int UnicodeToCp1252(char32_t cp);

// Appends the UTF-8 form of a code point (invalid code points become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

// Windows-1252 text to UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 text to Windows-1252; a character the code page lacks, and every malformed byte, becomes substitute.
std::string Utf8ToCp1252(std::string_view text, char substitute = kCp1252Substitute);
// The same conversion, appended to out (no allocation when out has room; runs of ASCII are copied whole).
void AppendUtf8AsCp1252(std::string& out, std::string_view text, char substitute = kCp1252Substitute);

// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns U+FFFD for a malformed sequence
// (pos then moves one byte on, so decoding resynchronises at the next byte).
char32_t DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace fw
