// Text is UTF-8 throughout the program. This is the one Windows-1252 <-> Unicode table, for what was written
// in that code page (older files, feeds that declare it or nothing) and for references 128 to 159, which
// mean Windows-1252 characters in old feeds; and the UTF-8 checks that go with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// The Unicode code point of a Windows-1252 byte. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control with the same number, as Windows does.
char32_t Cp1252ToUnicode(unsigned char c);

// Appends the UTF-8 form of a code point (invalid code points become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

// The code point of a numeric reference's text after "&#": "x" or "X" and hexadecimal digits, or decimal
// digits. -1 when that is not a number; values past Unicode are clamped to 0x110000.
int32_t CharReferenceCodePoint(std::string_view digits);

// Appends the character a numeric reference names, as HTML reads them: 128 to 159 are the Windows-1252
// characters of those bytes (old feeds write "&#146;" for a curly quote), and a number that names no
// character (zero, a surrogate, past U+10FFFF) gives U+FFFD.
void AppendReferencedCharacter(std::string& out, char32_t cp);

// Windows-1252 text to UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Text as UTF-8: well-formed sequences stay, and every byte that begins none is read as Windows-1252.
std::string RepairUtf8(std::string_view text);
// The text of one of the program's own files: UTF-8 as it is written now, or Windows-1252 written by an
// earlier version, converted. Decided line by line, so that one line in the older form converts alone.
std::string TextFromFile(std::string content);

// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns U+FFFD for a malformed sequence
// (pos then moves one byte on, so decoding resynchronises at the next byte).
char32_t DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace fw
