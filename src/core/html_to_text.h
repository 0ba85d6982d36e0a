// HtmlToText: the HTML of an article title or description as plain UTF-8 text, for scoring or for display.
#pragma once

#include <string>
#include <string_view>

namespace fw {

// Turns an HTML fragment (UTF-8) into plain text by a fixed sequence of passes; it is no HTML
// parser. In order:
//  1. balance the angle brackets, judged once on the input (a "<" in front when the first ">" comes
//     before the first "<" or there is no "<"; a ">" at the end when there is a "<" but no ">");
//  2. "<BR>" and "<P>" (only these spellings) become line breaks (keepLineBreaks) or spaces, and with
//     keepLineBreaks off every CR, LF and tab becomes a space too;
//  3. script blocks, then 4. style blocks, are removed from "<script" through "/script>";
//  5. tags are removed; a "<" without a ">" after it cuts the text there; a lone ">" stays;
//  6. "&#8217;" becomes "'", "&#8220;" and "&#8221;" become '"';
//  7. numeric references, decimal or hexadecimal ("&#233;", "&#x2019;"), become their character in
//     UTF-8 (128 to 159 as HTML reads them, a number that names no character U+FFFD). The
//     first reference is always decoded first, so a decoded character can complete a new reference
//     ("&#38;#233;" gives the e-acute). An "&#" not followed by a number up to the next ";" stays
//     as it is written;
//  8. named references (lt gt nbsp quot ldquo rdquo lsquo rsquo raquo laquo amp copy mdash ndash euro
//     pound hellip bull, in that order, so "&amp;lt;" stays "&lt;" but "&amp;copy;" becomes "(c)");
//  9. with keepLineBreaks only: every CR and every LF becomes a CR LF pair, runs of more than two
//     pairs shrink to two, tabs become spaces and leading line breaks go.
// Every pattern matches without regard to letter case. Runs of spaces stay and nothing is trimmed.
//
// keepLineBreaks off gives the text that is scored and learned; on gives the text shown to the user.
// Linear in the length of the input; pure, so safe on any thread.
std::string HtmlToText(std::string_view html, bool keepLineBreaks);

}  // namespace fw
