// Word extraction: the upper-case words that scoring and learning see in a text, and its string helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class TCommonWords;
struct TSettings;

// The words of a text, in the order they occur, duplicates included: the text goes through HtmlToText
// (line breaks off) and is upper-cased (a to z only); every "'S" and then every other "'" is removed
// (COOK'S gives COOK, DOESN'T gives DOESNT, ROCK'STEADY gives ROCKTEADY); every character other than
// A to Z separates words. A word is kept when its length lies within [minWordLength, maxWordLength];
// one longer than minWordLength that ends in a single S loses it (APPLES gives APPLE, CROSS stays);
// then a word that commonWords holds is dropped. Never an empty word, whatever the bounds.
// Reads only its arguments, so it may run on any thread while they stay unchanged.
std::vector<std::string> ExtractWords(std::string_view text, const TCommonWords& commonWords,
                                      int32_t minWordLength, int32_t maxWordLength);
// The same with the word lengths of the settings.
std::vector<std::string> ExtractWords(std::string_view text, const TCommonWords& commonWords,
                                      const TSettings& settings);

// The pieces between the occurrences of separator (matched exactly, with case): "A,,B" gives A, "" and
// B; a piece after the last separator is added only when it is not empty, so "A,B," gives A and B and
// an empty text gives none. An empty separator gives the text as one piece.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// Spaces and the letters A to Z stay; every other character, lower-case letters included, becomes a
// space. The length never changes.
std::string LettersOnly(std::string_view text);

// Sorts without regard to case and keeps, of entries that differ only in case, the first one met.
void SortUnique(std::vector<std::string>& list);

// Whether commonWords holds the word, compared whole and without regard to case (a binary search).
bool IsCommonWord(std::string_view word, const TCommonWords& commonWords);

}  // namespace fw
