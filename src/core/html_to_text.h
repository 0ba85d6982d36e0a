// HtmlToText: the HTML of an article title or description as plain UTF-8 text, for scoring or for display.
#pragma once

#include <string>
#include <string_view>

namespace fw {

// Turns an HTML fragment into plain text by a fixed sequence of passes; it is no HTML parser. In order:
//  1. bytes that are not UTF-8 are read as Windows-1252, as everywhere in the program, so the text is
//     valid UTF-8 before any tag goes (removing a tag never joins the halves of a broken character);
//  2. balance the angle brackets, judged once on the input (a "<" in front when the first ">" comes
//     before the first "<" or there is no "<"; a ">" at the end when there is a "<" but no ">");
//  3. script blocks, then 4. style blocks, are removed from "<script" through "/script>";
//  5. tags are removed; a "<" without a ">" after it cuts the text there; a lone ">" stays. A block tag
//     (p, div, br, li, dt, dd, h1 to h6, tr, blockquote, pre, table, ul, ol, section, article, header,
//     footer, hr, figure, figcaption and the like; opening, closing or empty, any spelling) keeps its
//     texts apart: when scoring, each such tag leaves a space; for display, the tags and the white space
//     around them between two texts become one line break, two (an empty line) after paragraphs,
//     headings and the like, one per "<br>", and a space for table cells; nothing before the first text
//     or after the last;
//  6. character references are decoded in one sweep: numeric ones, decimal or hexadecimal ("&#233;",
//     "&#x2019;", 128 to 159 as HTML reads them, a number that names no character U+FFFD), and every
//     name HTML defines, with its ";" and in its letter case ("&auml;", "&bdquo;", "&NotEqualTilde;").
//     What a reference decodes to is never read again: "&amp;lt;" gives the text "&lt;". Curly quotes
//     and the no-break space written as references become ASCII quotes and a space. Anything else that
//     begins with "&" stays as it is written;
//  7. control characters go, wherever they came from (raw or decoded): C0, DEL and C1. Tab, CR and LF
//     become spaces when scoring;
//  8. with keepLineBreaks only: every CR and every LF becomes a CR LF pair, runs of more than two
//     pairs shrink to two, tabs become spaces and leading line breaks go.
// Tag names and "<script" match without regard to letter case. Runs of spaces stay and nothing is
// trimmed.
//
// keepLineBreaks off gives the text that is scored and learned; on gives the text shown to the user. The
// result is always valid UTF-8 without control characters (but CR LF pairs with keepLineBreaks).
// Linear in the length of the input; pure, so safe on any thread.
std::string HtmlToText(std::string_view html, bool keepLineBreaks);

}  // namespace fw
