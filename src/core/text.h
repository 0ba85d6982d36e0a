// Text helpers for the program's UTF-8 strings: letter case, trimming, replacing, numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Upper and lower case of ASCII letters; every other byte stays as it is, so UTF-8 stays valid.
char UpCase(char c);
char LowCase(char c);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// Comparison without regard to letter case. CompareText orders by the upper-case bytes.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view text);
// Position of the first occurrence of needle in text, ignoring case, or npos.
size_t FindText(std::string_view text, std::string_view needle, size_t from = 0);

// A hash that agrees with SameText: equal texts in any letter case hash alike.
uint64_t HashText(std::string_view text);
// FNV-1a over the bytes exactly as they are (letter case counts): a stable hash that stored keys may use.
uint64_t HashBytes(std::string_view text);

// Removes leading and trailing blanks and control characters (every byte up to the space).
std::string Trim(std::string_view text);

// Every occurrence of from replaced by to; ReplaceText ignores letter case when matching.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to);

// The text (UTF-8) without control characters (codes 0 to 31 and 127, and the C1 controls U+0080 to
// U+009F), which a feed could use to drive a terminal or garble the log. keepLineBreaks keeps tab, CR and LF,
// which belong in article text; links and other one-line values lose them too (a link with a raw line break
// means the link without it).
std::string WithoutControlCharacters(std::string_view text, bool keepLineBreaks);

// Text that comes in from outside the program (a server's status line and headers, a library's message, a
// file name, a document's text) as the program holds all its text: valid UTF-8, where a byte that begins no
// UTF-8 sequence is taken as Windows-1252 (old servers send Latin-1), and without control characters (see
// WithoutControlCharacters). Every such text passes through here once, where it enters.
std::string TextFromOutside(std::string_view raw, bool keepLineBreaks = false);

// Cuts that never split a character: the longest beginning of a UTF-8 text that holds at most maxBytes
// bytes, or at most maxCharacters characters (code points). The whole text when it fits.
std::string_view CutAtCharacter(std::string_view text, size_t maxBytes);
std::string_view FirstCharacters(std::string_view text, size_t maxCharacters);

// Splits at every occurrence of the separator; n separators give n + 1 pieces, empty ones included.
std::vector<std::string> SplitString(std::string_view text, std::string_view separator);

// Calls line(piece) for each line of a text, without its LF or CR LF; a last line without a break counts
// too, and a text ending in a break gives no empty line after it.
template <class F>
void ForEachLine(std::string_view text, F&& line) {
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view piece = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    line(piece);
  }
}

// Whole numbers: optional blanks before, an optional sign, then decimal digits, or hexadecimal
// after "$", "0x" or "0X". Nothing may follow. False when the text is not such a number or out of range.
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
// The integer, or the default when the text is not one.
int32_t StrToIntDef(std::string_view text, int32_t fallback);

// The value of a hexadecimal digit (either letter case); -1 for any other character.
int HexDigitValue(char c);

// A decimal number with "." as the separator whatever the locale; an optional exponent.
bool TryStrToFloat(std::string_view text, double& value);

// A number as a general floating-point text: at most 15 significant digits, no trailing zeros,
// plain digits for whole numbers below 10^15, an exponent "E" + power beyond.
std::string FormatGeneralFloat(double value);

// Rounds to the nearest whole number, halves to even (the rounding of the stored ms-times).
int64_t RoundToInt64(double value);

}  // namespace fw
