// Word-weight map: indexed look-ups against a plain scan, and loading a large word-weight file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/short_int_map.h"
#include "core/text.h"

namespace {

// Times look-ups in a TShortIntMap of 200,000 generated words against a case-insensitive scan in
// position order over the same keys. It also times saving and loading the map through a file in
// the temporary directory. BigMap builds the map once on first use. Probes draws 1,024 of its keys
// in lower case, and each look-up benchmark cycles through them.
constexpr int kWords = 200000;

// Upper-case words of 4 to 12 letters, distinct by a numeric suffix spelled in letters.
std::vector<std::string> MakeWords(int n) {
  std::mt19937 rng(7);
  std::vector<std::string> words;
  words.reserve(n);
  for (int i = 0; i < n; ++i) {
    std::string w;
    // Two to eight random letters, then i spelled in base 26: no letters for i = 0, up to four
    // below 200,000. Keys therefore differ even when their random parts match.
    const int len = 2 + static_cast<int>(rng() % 7);
    for (int k = 0; k < len; ++k) w += static_cast<char>('A' + rng() % 26);
    for (int v = i; v > 0; v /= 26) w += static_cast<char>('A' + v % 26);
    words.push_back(w);
  }
  return words;
}

const fw::TShortIntMap& BigMap() {
  static const fw::TShortIntMap map = [] {
    fw::TShortIntMap m;
    int i = 0;
    // Weights cycle from -100 to 99 in insertion order: word 0 gets -100 and word 150 gets 50.
    for (const std::string& w : MakeWords(kWords)) m.Add(w, static_cast<int8_t>(i++ % 200 - 100));
    return m;
  }();
  return map;
}

// Look-up keys in lower case, spread over the whole map.
std::vector<std::string> Probes() {
  std::vector<std::string> probes;
  std::mt19937 rng(11);
  const fw::TShortIntMap& map = BigMap();
  for (int i = 0; i < 1024; ++i)
    probes.push_back(fw::LowerCase(map.KeyAt(static_cast<int32_t>(rng() % kWords))));
  return probes;
}

void BM_IndexOf(benchmark::State& state) {
  const fw::TShortIntMap& map = BigMap();
  const auto probes = Probes();
  size_t i = 0;
  // The & 1023 wraps the index over the 1,024 probes, so i = 1024 reads probes[0] again.
  for (auto _ : state) benchmark::DoNotOptimize(map.IndexOf(probes[i++ & 1023]));
}
BENCHMARK(BM_IndexOf);

void BM_Get(benchmark::State& state) {
  const fw::TShortIntMap& map = BigMap();
  const auto probes = Probes();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(map.Get(probes[i++ & 1023]));
}
BENCHMARK(BM_Get);

// The reference: a case-insensitive scan in position order, as a map without an index would do.
void BM_LinearScanReference(benchmark::State& state) {
  const fw::TShortIntMap& map = BigMap();
  const auto probes = Probes();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& key = probes[i++ & 1023];
    int32_t found = -1;
    for (int32_t p = 0; p < map.Count(); ++p) {
      // The scan stops at the first key SameText accepts, so a probe near position 0 costs little
      // and one near the end costs about 200,000 comparisons.
      if (fw::SameText(map.KeyAt(p), key)) {
        found = p;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_LinearScanReference);

void BM_LoadFromFile200k(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "feedwarden-bench-wordweightings.dat").string();
  // Written once before timing, so each iteration loads the same entries into a fresh map.
  BigMap().SaveToFile(path);
  for (auto _ : state) {
    fw::TShortIntMap map;
    map.LoadFromFile(path);
    benchmark::DoNotOptimize(map.Count());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadFromFile200k)->Unit(benchmark::kMillisecond);

void BM_SaveToFile200k(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "feedwarden-bench-wordweightings.dat").string();
  for (auto _ : state) BigMap().SaveToFile(path);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveToFile200k)->Unit(benchmark::kMillisecond);

}  // namespace
