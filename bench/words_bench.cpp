// ExtractWords on a long plain text, with a common-word list of realistic size, and the calibrated model's
// words of the same text and of a text in several scripts.
#include <benchmark/benchmark.h>

#include <string>

#include "core/common_words.h"
#include "relevance/model_words.h"
#include "relevance/words.h"

namespace {

// 100,000 characters of sentences with possessives, plurals, digits and punctuation.
const std::string& LongText() {
  // The lambda runs once, on the first call, and every later call returns the same string, so
  // building it never falls inside a timed loop after the first benchmark that asks for it.
  static const std::string text = [] {
    const std::string sentence =
        "The council's new plans for the city's rivers were announced today, and farmers said they "
        "doesn't expect 3 more reports before the elections (in 2025); everyone's waiting! ";
    std::string t;
    while (t.size() < 100000) t += sentence;
    // The loop stops only once the text reaches or passes 100,000 bytes, so the last sentence is
    // cut to make the size exactly 100,000; this text is plain ASCII, so the cut cannot split a
    // character.
    t.resize(100000);
    return t;
  }();
  return text;
}

// A fresh list is built on each call; BM_ExtractWords builds it before its timed loop, so adding
// these 81 words is not measured.
fw::TCommonWords CommonWords() {
  fw::TCommonWords common;
  for (const char* w :
       {"about", "after",   "again", "also",  "always", "another", "because", "been",   "before",
        "being", "between", "both",  "came",  "come",   "could",   "does",    "doesnt", "done",
        "down",  "each",    "even",  "every", "first",  "from",    "have",    "having", "here",
        "into",  "just",    "know",  "like",  "made",   "make",    "many",    "more",   "most",
        "much",  "must",    "never", "only",  "other",  "over",    "said",    "same",   "should",
        "since", "some",    "still", "such",  "take",   "than",    "that",    "their",  "them",
        "then",  "there",   "these", "they",  "thing",  "think",   "this",    "those",  "through",
        "time",  "under",   "very",  "want",  "well",   "were",    "what",    "when",   "where",
        "which", "while",   "will",  "with",  "within", "without", "would",   "year",   "your"}) {
    common.Add(w);
  }
  return common;
}

void BM_ExtractWords(benchmark::State& state) {
  const std::string& text = LongText();
  const fw::TCommonWords common = CommonWords();
  size_t words = 0;
  for (auto _ : state) {
    const auto extracted = fw::ExtractWords(text, common, 4, 12);
    words = extracted.size();
    // Passing the result's data keeps the compiler from dropping the extraction as unused.
    benchmark::DoNotOptimize(extracted.data());
  }
  // Reporting iterations × 100,000 bytes lets the output show throughput, comparable with the
  // model-word benchmarks below.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  // The count comes from the last iteration; the input never changes, so every iteration gives the
  // same count.
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_ExtractWords)->Unit(benchmark::kMicrosecond);

// 100,000 bytes of German, Russian, Greek and Chinese sentences.
const std::string& ScriptsText() {
  static const std::string text = [] {
    const std::string sentence =
        "Die Straße nach München ist gesperrt, sagte der Bürgermeister. Москва объявила новые меры. "
        "Η Αθήνα υποδέχεται τους επισκέπτες. 东京都今天宣布了新的交通计划。";
    std::string t;
    while (t.size() + sentence.size() < 100000) t += sentence;
    return t;
  }();
  return text;
}

// Shared body of the two model-word benchmarks. Unlike ExtractWords, it takes no common-word list
// and no bounds, only the text.
void ModelWords(benchmark::State& state, const std::string& text) {
  size_t words = 0;
  for (auto _ : state) {
    const auto extracted = fw::ExtractModelWords(text);
    words = extracted.size();
    benchmark::DoNotOptimize(extracted.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["words"] = static_cast<double>(words);
}
void BM_ExtractModelWords(benchmark::State& state) {
  ModelWords(state, LongText());
}
BENCHMARK(BM_ExtractModelWords)->Unit(benchmark::kMicrosecond);
void BM_ExtractModelWordsOfScripts(benchmark::State& state) {
  ModelWords(state, ScriptsText());
}
BENCHMARK(BM_ExtractModelWordsOfScripts)->Unit(benchmark::kMicrosecond);

}  // namespace
