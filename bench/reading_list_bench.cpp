// The reading list on disk: writing and loading 20,000 articles, as a restart after weeks of reading does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/app_state.h"
#include "core/home_folder.h"
#include "core/null_frontend.h"
#include "core/reading_list.h"

namespace {

constexpr int kArticles = 20000;

// Articles of the size feeds send: a title, addresses, and a description of about a kilobyte of markup.
struct TListHome {
  std::string home = (std::filesystem::temp_directory_path() / "feedwarden-bench-reading-list").string();
  fw::TNullFrontend frontend;
  fw::TAppState state{frontend};

  TListHome() {
    state.folders = fw::PrepareHomeFolder(home, "");
    std::mt19937 rng(5);
    const fw::TDateTime now = fw::DateTimeNow();
    std::string paragraph = "<p>";
    for (int i = 0; i < 150; ++i) paragraph += "word" + std::to_string(i % 37) + " ";
    paragraph += "</p>\r\n";
    state.articleList.articles.resize(kArticles);
    for (int i = 0; i < kArticles; ++i) {
      fw::TItem& a = state.articleList.articles[static_cast<size_t>(i)];
      const std::string n = std::to_string(i);
      a.id = std::to_string(1797000000000LL + i);
      a.title = "Article number " + n + " about something that happened today";
      a.link = "https://news" + std::to_string(i % 50) + ".example/2026/12/article-" + n + ".html";
      a.guid = "tag:news.example,2026:" + n;
      a.feedUrl = "https://news" + std::to_string(i % 50) + ".example/rss.xml";
      a.imageUrl = i % 3 == 0 ? "https://cdn.example/pictures/" + n + ".jpg" : "";
      a.description = paragraph + paragraph.substr(0, rng() % paragraph.size());
      a.reason = "Article found, relevance=" + std::to_string(rng() % 100) + "%";
      a.relevance = static_cast<int32_t>(kArticles - i) / 200;
      a.rating = static_cast<int32_t>(rng() % 21) - 10;
      a.read = rng() % 2 == 0;
      a.timestamp = now - static_cast<double>(rng() % 13);
    }
  }
  ~TListHome() { std::filesystem::remove_all(home); }
};

TListHome& Home() {
  static TListHome home;
  return home;
}

void BM_SaveReadingList20k(benchmark::State& st) {
  TListHome& h = Home();
  for (auto _ : st) {
    h.state.articleList.readingListHash = 0;  // written whatever the last save wrote
    fw::SaveReadingList(h.state);
  }
  st.counters["MB"] =
      static_cast<double>(std::filesystem::file_size(fw::ReadingListPath(h.state.folders))) / 1e6;
}
BENCHMARK(BM_SaveReadingList20k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The start-up's part: reading the file into an empty list, sorting it and handing it to the grid.
void BM_LoadReadingList20k(benchmark::State& st) {
  TListHome& h = Home();
  fw::SaveReadingList(h.state);
  fw::TNullFrontend frontend;
  for (auto _ : st) {
    auto loaded = std::make_unique<fw::TAppState>(frontend);
    loaded->folders = h.state.folders;
    fw::LoadReadingList(*loaded);
    if (loaded->articleList.articles.size() != kArticles) st.SkipWithError("articles lost");
    st.PauseTiming();  // a start keeps what it loaded: freeing it is no part of the measure
    loaded.reset();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_LoadReadingList20k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
