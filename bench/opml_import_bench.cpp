// Importing an OPML list: reading it and adding its feeds to a subscription list, as "Import OPML" does.
// Three lists that grow a hundredfold: one feed filed under very many categories, folders nested very deep,
// and very many feeds of which half are subscribed already. The time per category, folder or feed must stay
// flat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/opml_import.h"

namespace {

// Writes the list to a file of its own, removed when the benchmark ends.
class TListFile {
 public:
  TListFile(const std::string& name, const std::string& content)
      : path_((std::filesystem::temp_directory_path() /
               ("feedwarden-opml-bench-" + std::to_string(::getpid()) + "-" + name + ".opml"))
                  .string()) {
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TListFile() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string FeedUrl(int64_t i) {
  return "http://f" + std::to_string(i) + ".example/rss";
}

// One pass per iteration: read the list and add it to a copy of the subscriptions.
void ImportOnce(benchmark::State& state, const std::string& name, const std::string& content, int64_t units,
                const std::vector<fw::TFeed>& subscribed, const std::vector<fw::TKeywordSet>& sets) {
  const TListFile file(name, content);
  int32_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<fw::TFeed> feeds = subscribed;
    state.ResumeTiming();
    added = fw::AddImportedFeeds(feeds, sets, fw::ReadOpmlFeeds(file.Path()));
    benchmark::DoNotOptimize(feeds.data());
  }
  state.counters["added"] = added;
  state.counters["per_unit"] =
      benchmark::Counter(static_cast<double>(units),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A few keyword sets, some of them named like the categories and folders of the lists below.
std::vector<fw::TKeywordSet> Sets() {
  std::vector<fw::TKeywordSet> sets;
  for (int i = 0; i < 50; ++i) sets.push_back({"C" + std::to_string(i * 7), {}});
  return sets;
}

void BM_OpmlImport_CategoriesOnOneFeed(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::string doc = "<opml><body><outline xmlUrl=\"" + FeedUrl(0) + "\" category=\"";
  for (int64_t i = 0; i < count; ++i) doc += "/c" + std::to_string(i) + ",";
  ImportOnce(state, "categories", doc + "\"/></body></opml>", count, {}, Sets());
}

// Every folder inside the one before; one in a hundred holds a feed.
void BM_OpmlImport_NestedFolders(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::string doc = "<opml><body>";
  for (int64_t i = 0; i < count; ++i) {
    doc += "<outline text=\"c" + std::to_string(i) + "\">";
    if (i % 100 == 99) doc += "<outline xmlUrl=\"" + FeedUrl(i) + "\"/>";
  }
  for (int64_t i = 0; i < count; ++i) doc += "</outline>";
  ImportOnce(state, "folders", doc + "</body></opml>", count, {}, Sets());
}

// Feeds in a hundred folders, every other one subscribed already.
void BM_OpmlImport_Feeds(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::string doc = "<opml><body>";
  std::vector<fw::TFeed> subscribed;
  for (int64_t i = 0; i < count; ++i) {
    if (i % (count / 100) == 0)
      doc += (i == 0 ? "" : "</outline>") + std::string("<outline text=\"c") +
             std::to_string(i / (count / 100)) + "\">";
    doc += "<outline text=\"Feed " + std::to_string(i) + "\" xmlUrl=\"" + FeedUrl(i) + "\"/>";
    if (i % 2 == 0) {
      subscribed.emplace_back();
      subscribed.back().url = FeedUrl(i);
    }
  }
  ImportOnce(state, "feeds", doc + "</outline></body></opml>", count, subscribed, Sets());
}

}  // namespace

BENCHMARK(BM_OpmlImport_CategoriesOnOneFeed)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpmlImport_NestedFolders)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpmlImport_Feeds)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
