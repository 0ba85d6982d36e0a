// Learned data on disk: loading and saving 200,000 words and 2,000,000 word links.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "core/app_state.h"
#include "core/data_files.h"
#include "core/home_folder.h"
#include "core/null_frontend.h"

namespace {

// Builds one home folder in the temporary directory holding 200,000 weighted words and 2,000,000
// random links between them, then times SaveData and the word-weight and word-link loaders against
// it. Home() builds this fixture on first use and both benchmarks share it. The load benchmark
// saves first, so its files exist whichever benchmark runs first. The folder is removed when the
// static fixture is destroyed at exit.
constexpr int kWords = 200000;
constexpr int kLinks = 2000000;

struct TLearnedHome {
  std::string home = (std::filesystem::temp_directory_path() / "feedwarden-bench-home").string();
  fw::TNullFrontend frontend;
  fw::TAppState state{frontend};

  TLearnedHome() {
    state.folders = fw::PrepareHomeFolder(home, "");
    state.config.settings.backupDataFiles = false;
    std::mt19937 rng(3);
    for (int i = 0; i < kWords; ++i) {
      std::string w = "W";
      // Spells i in base 26 after "W", lowest letter first, so every word is distinct: i = 27
      // gives "WBB", and i = 0 gives just "W".
      for (int v = i; v > 0; v /= 26) w += static_cast<char>('A' + v % 26);
      state.data.wordWeights.Add(w, static_cast<int8_t>(static_cast<int>(rng() % 201) - 100));
    }
    state.data.wordLinks.reserve(kLinks);
    for (int i = 0; i < kLinks; ++i) {
      const auto a = static_cast<int32_t>(rng() % kWords);
      // An offset of 1 to kWords - 1 keeps b apart from a: a = 199999 with offset 1 wraps to b =
      // 0.
      const auto b = static_cast<int32_t>((a + 1 + rng() % (kWords - 1)) % kWords);
      state.data.wordLinks.push_back({a, b, static_cast<int8_t>(static_cast<int>(rng() % 200) - 100 + 1)});
      // Strength runs from -99 to 100, and a zero becomes 1.
      if (state.data.wordLinks.back().strength == 0) state.data.wordLinks.back().strength = 1;
    }
  }
  ~TLearnedHome() { std::filesystem::remove_all(home); }
};

TLearnedHome& Home() {
  static TLearnedHome home;
  return home;
}

void BM_SaveData200kWords2MLinks(benchmark::State& st) {
  TLearnedHome& h = Home();
  for (auto _ : st) {
    h.state.data.wordWeightsChanged = true;
    fw::SaveData(h.state);
  }
}
BENCHMARK(BM_SaveData200kWords2MLinks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Load200kWords2MLinks(benchmark::State& st) {
  TLearnedHome& h = Home();
  h.state.data.wordWeightsChanged = true;
  fw::SaveData(h.state);
  fw::TNullFrontend frontend;
  for (auto _ : st) {
    fw::TAppState loaded(frontend);
    loaded.folders = h.state.folders;
    fw::LoadWordWeights(loaded);
    fw::LoadWordLinks(loaded);
    if (loaded.data.wordLinks.size() != kLinks) st.SkipWithError("links lost");
  }
}
BENCHMARK(BM_Load200kWords2MLinks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
