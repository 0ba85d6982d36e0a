// Reading a document's bytes as text: whatever encoding it is in, the parser sees UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace fw {

struct TDecodedDocument {
  std::string text;      // the document in UTF-8, without a byte order mark
  std::string encoding;  // what it was read as, as iconv names it ("UTF-8", "UTF-16LE", "WINDOWS-1251", ...)
  // Empty, or what went wrong on the way (an encoding nobody knows, bytes that are not in it), for the log.
  std::string problem;
};

// Decides the encoding the way feed readers do and converts:
// 1. a byte order mark (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE), or UTF-16 recognised by "<?" without one;
// 2. else the encoding the XML declaration names (white space before the declaration does not hide it);
// 3. else httpCharset, the charset of the HTTP Content-Type (empty when there was none);
//    a name of UTF-16 or UTF-32 (under any name iconv knows) is read in the byte order the first character
//    shows ("<\0" little-endian, "\0<" big-endian), and ignored when the document is written in single bytes;
// 4. else UTF-8 when the bytes are valid UTF-8, and Windows-1252 when they are not.
// US-ASCII and ISO-8859-1 are read as Windows-1252, their superset in practice (as browsers do), and a few
// other names as the superset a publisher means. A declared encoding iconv does not know is read as in 4.
// A byte (in UTF-16 and UTF-32, a code unit) that is not valid in the encoding becomes U+FFFD, except in
// UTF-8, where it is read as Windows-1252 (a feed that declares UTF-8 and holds a few Windows-1252 bytes
// stays readable).
TDecodedDocument DecodeDocument(std::string bytes, std::string_view httpCharset = {});

// The charset parameter of a Content-Type header value ("text/xml; charset=windows-1251"), unquoted; empty
// when there is none.
std::string CharsetOfContentType(std::string_view contentType);

}  // namespace fw
