/*
 * Builds a text's word list by chaining the separate text helpers, each step producing a whole new
 * string, so that a faster extraction can be compared with it. The pieces are then trimmed,
 * filtered and de-pluralised in place.
 */
#include "helpers/literal_extract_words.h"

#include "core/html_to_text.h"
#include "core/text.h"
#include "relevance/words.h"

namespace fwtest {

std::vector<std::string> LiteralExtractWords(std::string_view text, const fw::TCommonWords& commonWords,
                                             int32_t minWordLength, int32_t maxWordLength) {
  std::string s = fw::HtmlToText(text, false);
  for (char& c : s) {
    // Only ASCII letters are upper-cased; the bytes of multi-byte characters are left as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  s = fw::Trim(s);
  s = fw::ReplaceAll(s, "'S", "");
  s = fw::ReplaceAll(s, "'", "");
  s = fw::LettersOnly(s);
  std::vector<std::string> pieces = fw::SplitText(s, " ");
  // Walking from the last piece to the first means erasing piece k never shifts a piece still to
  // be visited.
  for (size_t k = pieces.size(); k-- > 0;) {
    std::string& piece = pieces[k];
    piece = fw::Trim(piece);
    const auto length = static_cast<int64_t>(piece.size());
    if (length == 0 || length < minWordLength || length > maxWordLength) {
      pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
      continue;
    }
    // The S is dropped only when the word is longer than the minimum, so the shortened word still
    // meets it. With minimum 3, "APPLES" becomes "APPLE", while "GLASS" keeps its S because the
    // letter before it is also S.
    if (length > minWordLength && length >= 2 && piece[length - 1] == 'S' && piece[length - 2] != 'S') {
      piece.pop_back();
    }
    if (fw::IsCommonWord(piece, commonWords)) pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return pieces;
}

}  // namespace fwtest
