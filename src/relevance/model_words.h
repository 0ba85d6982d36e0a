// The words the calibrated model learns and scores: letters of every script, folded, with overlapping pairs
// of characters for the scripts written without spaces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The words of a text, in the order they occur, duplicates included. The text goes through HtmlToText (line
// breaks off), so its markup and character references are gone and it is valid UTF-8. A word is a
// maximal run of letters of any script, with the combining marks that follow a letter, folded with
// Unicode's full case folding (Straße and STRASSE give the same word); no ending is cut and no word is
// dropped for being common. Han, Hiragana, Katakana, Hangul and Thai are written without spaces: a run of
// one of them gives its overlapping pairs of characters ("東京都" gives "東京" and "京都"), a lone character
// of one of them is a word of its own, and a run splits where it changes script to or from one of them.
// Any other word of one letter is dropped, and so is a word longer than kLongestWordLength bytes. spelt,
// when given, receives each word as the text spells it, at the same position.
std::vector<std::string> ExtractModelWords(std::string_view text, std::vector<std::string>* spelt = nullptr);

// The same on text that is already plain; a byte that begins no valid UTF-8 sequence separates words.
std::vector<std::string> ModelWordsOfPlainText(std::string_view plain,
                                               std::vector<std::string>* spelt = nullptr);

// The sites an article comes from and points to, as words: the host of its link and of every http or https
// address in its text (markup included), in lower case, without "www.", user or port, each followed by the
// domains above it down to two labels (news.example.com, then example.com); each site once, in the order
// met, and the first 16 only. A site holds a dot, which no word of letters does, so a site never meets
// a word. Where an article comes from says much of a reader's taste, and its words alone cannot tell two
// papers apart.
std::vector<std::string> SiteWords(std::string_view text, std::string_view link);

// Every word the calibrated model knows an article by: ExtractModelWords of its learning text, then its
// SiteWords. spelt as for ExtractModelWords (a site is spelt as its word).
std::vector<std::string> ArticleModelWords(std::string_view text, std::string_view link,
                                           std::vector<std::string>* spelt = nullptr);

// A word as ExtractModelWords folds it, for a word the reader names (a click on an explained word).
std::string FoldModelWord(std::string_view word);

}  // namespace fw
