// HTML's character references: the named ones HTML defines, and reading one reference, named or numeric.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fw {

// The text of an HTML named character reference (name without "&" and ";", e.g. "nbsp", "auml"), which
// feeds use without declaring; letter case counts, as in HTML ("&Gt;" is not "&gt;"). Empty for a name
// HTML does not define.
std::string_view HtmlEntityText(std::string_view name);

// Reads the character reference that begins with the "&" at text[amp]: "&#" decimal digits ";", "&#x"
// hexadecimal digits ";", or "&" a name HTML defines ";". Appends its text (a numeric one as
// AppendReferencedCharacter gives it) and returns its length through the ";". Returns 0 and appends
// nothing when no reference begins there; the names without ";" that old HTML allowed are not read.
size_t ReadCharacterReference(std::string_view text, size_t amp, std::string& out);

// The text with every character reference decoded once, from left to right: what a reference decodes
// to is never read again, so "&amp;lt;" gives the text "&lt;". Everything else stays as written.
std::string DecodeCharacterReferences(std::string_view text);

}  // namespace fw
