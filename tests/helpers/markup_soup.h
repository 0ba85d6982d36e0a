// Random fragments made of the pieces that the HTML-to-text passes react to, for differential tests.
#pragma once

#include <iterator>
#include <random>
#include <string>

namespace fwtest {

// Up to maxPieces pieces: brackets, break and block tags, script and style edges, references and their
// parts, control characters raw and as references, line breaks, apostrophes, letters and an accented
// letter, in any case, and bytes that are no UTF-8.
inline std::string MarkupSoup(std::mt19937& rng, int maxPieces) {
  static const char* const kPieces[] = {
      "<",        ">",        "&",         "#",      ";",       "x",       "X",      "0",     "3",
      "5",        "9",        "a",         "F",      "s",       "S",       " ",      "\r",    "\n",
      "\t",       "'",        "\xC3\xA9",  "<br>",   "<BR>",    "<p>",     "<P>",    "<br/>", "<script",
      "<SCRIPT>", "/script>", "</Script>", "<style", "/style>", "<scr",    "ipt>",   "&#",    "&#x",
      "&#38;",    "&#35;",    "&#59;",     "&#53;",  "&#8217;", "&#8220;", "&#233;", "&amp;", "&AMP;",
      "amp;",     "copy;",    "&lt;",      "&gt;",   "&nbsp;",  "&bull;",  "&quot;", "word",  "Apples",
      "<div>",    "</P>",     "<li>",      "<td>",   "<h2 x>",  "<hr/>",   "&auml;", "auml;", "&Gt;",
      "&laquo;",  "&rsquo;",  "&#27;",     "&#x9D;", "\x1B",    "\x7F",    "\xC2",   "\x9B",  "\xFF",
  };
  std::uniform_int_distribution<int> count(0, maxPieces);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::string soup;
  for (int n = count(rng); n > 0; --n) soup += kPieces[piece(rng)];
  return soup;
}

}  // namespace fwtest
