// Fuzz target: HtmlToText against its literal form in both modes, and ExtractWords against its steps.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/common_words.h"
#include "core/html_to_text.h"
#include "helpers/literal_extract_words.h"
#include "helpers/literal_html_to_text.h"
#include "relevance/words.h"

namespace {

// Prints the input and both outputs with their byte counts to standard error, then aborts so the
// fuzzer keeps this input as a crash.
void Fail(const char* what, std::string_view input, const std::string& fast, const std::string& literal) {
  std::fprintf(stderr,
               "%s differ\n input   (%zu bytes): %.*s\n fast    (%zu bytes): %s\n literal (%zu bytes): %s\n",
               what, input.size(), static_cast<int>(input.size()), input.data(), fast.size(), fast.c_str(),
               literal.size(), literal.c_str());
  std::abort();
}

// Puts a space after every word so that word lists can be printed, e.g. {"MARS", "NEWS"} gives
// "MARS NEWS ".
std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& w : words) joined += w + ' ';
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Both modes run on the same input, and the first difference between the fast and literal
  // outputs ends the run.
  for (const bool keepLineBreaks : {false, true}) {
    const std::string fast = fw::HtmlToText(input, keepLineBreaks);
    const std::string literal = fwtest::LiteralHtmlToText(input, keepLineBreaks);
    if (fast != literal)
      Fail(keepLineBreaks ? "HtmlToText (line breaks kept)" : "HtmlToText", input, fast, literal);
  }

  // Built once per process; both extractors get the same common-word list.
  static const fw::TCommonWords common = [] {
    fw::TCommonWords words;
    words.Assign({"AND", "THE", "FOR", "WITH", "THAT", "NEWS", "S", "SS"});
    return words;
  }();
  // The word bounds vary with the input's length, so the corpus reaches the edges (0 and crossed bounds).
  const auto minLength = static_cast<int32_t>(size % 6) - 1;
  // minLength runs from -1 to 4 and maxLength from 0 to 13; for example, a 20-byte input gives
  // minLength 1 and maxLength 3.
  const auto maxLength = static_cast<int32_t>(size / 6 % 14);
  const auto fast = fw::ExtractWords(input, common, minLength, maxLength);
  const auto literal = fwtest::LiteralExtractWords(input, common, minLength, maxLength);
  // The two lists are compared whole, so order and duplicates count.
  if (fast != literal) Fail("ExtractWords", input, Joined(fast), Joined(literal));
  return 0;
}
