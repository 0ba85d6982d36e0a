// The scan: extraction plus admission of one feed document, and a whole pass over 200 feeds on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "acquisition/admission.h"
#include "acquisition/feed_extraction.h"
#include "acquisition/scan_thread.h"
#include "acquisition/xml/xml_parser.h"
#include "core/home_folder.h"
#include "helpers/test_server.h"
#include "core/null_frontend.h"

namespace {

constexpr int kLearnedWords = 100000;
constexpr int kItemsPerFeed = 50;
constexpr int kFeeds = 200;

std::string Word(int i) {
  std::string w = "W";
  for (int v = i; v > 0; v /= 26) w += static_cast<char>('a' + v % 26);
  return w;
}

// A feed document: items with a title, a link and an HTML description of about 120 words.
std::string FeedDocument(int feed) {
  std::mt19937 rng(static_cast<unsigned>(feed));
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Feed " << feed
      << "</title>\n";
  for (int i = 0; i < kItemsPerFeed; ++i) {
    out << "<item><title>";
    for (int w = 0; w < 8; ++w) out << Word(static_cast<int>(rng() % kLearnedWords)) << ' ';
    out << "</title><link>http://news.test/" << feed << "/" << i << "</link><description>&lt;p&gt;";
    for (int w = 0; w < 120; ++w) {
      out << Word(static_cast<int>(rng() % (kLearnedWords * 2))) << (w % 15 == 14 ? ". &lt;br/&gt;" : " ");
    }
    out << "&lt;/p&gt;</description><guid>" << feed << "-" << i << "</guid></item>\n";
  }
  out << "</channel></rss>\n";
  return out.str();
}

// A state with a learned vocabulary of 100,000 words and a few links among them.
struct TLearnedState {
  std::string home = (std::filesystem::temp_directory_path() / "feedwarden-scan-bench").string();
  fw::TNullFrontend frontend;
  fw::TAppState state{frontend};
  TLearnedState() {
    std::filesystem::remove_all(home);
    state.folders = fw::PrepareHomeFolder(home, "");
    std::mt19937 rng(5);
    for (int i = 0; i < kLearnedWords; ++i) {
      state.wordWeights.Add(fw::UpperCase(Word(i)), static_cast<int8_t>(static_cast<int>(rng() % 201) - 100));
    }
    state.settings.maxWordWeight = 100;
    state.settings.showImages = false;
    state.settings.showRelevance = 0;  // about half the articles are admitted, so the hand-over runs too
  }
  ~TLearnedState() { std::filesystem::remove_all(home); }
};

void BM_ExtractAndAdmit50Items(benchmark::State& st) {
  TLearnedState learned;
  fw::TAppState& state = learned.state;
  const std::string document = FeedDocument(1);
  fw::TScanContext context;
  context.feed.url = "http://news.test/feed.xml";
  context.settings = state.settings;
  size_t admitted = 0;
  for (auto _ : st) {
    fw::TXmlParser parser;
    parser.OpenString(document);
    fw::Items newArticles;
    fw::ExtractArticles(parser, context.feed.url, state.idCounter,
                        [&](fw::TItem& item, bool) { fw::AdmitArticle(state, context, item, newArticles); });
    admitted = newArticles.size();
    benchmark::DoNotOptimize(newArticles.data());
  }
  st.counters["admitted"] = static_cast<double>(admitted);
  st.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(BM_ExtractAndAdmit50Items)->Unit(benchmark::kMillisecond);

long PeakRssKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// CPU time is the scanning thread's own work; real time includes waiting on the sockets.
void BM_ScanPass200Feeds(benchmark::State& st) {
  fwtest::TTestServer server;
  std::vector<std::string> documents;
  for (int f = 0; f < kFeeds; ++f) documents.push_back(FeedDocument(f));
  server.Routes().Get(R"(/feed/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_content(documents[std::stoul(req.matches[1])], "application/rss+xml");
  });
  server.KeepNoRequestLines();
  server.Start();
  TLearnedState learned;
  fw::TAppState& state = learned.state;
  for (int f = 0; f < kFeeds; ++f) {
    fw::TFeed feed;
    feed.url = server.Url("/feed/" + std::to_string(f));
    state.feeds.push_back(feed);
  }
  fw::TMainThread scan(state);
  for (auto _ : st) {
    st.PauseTiming();
    state.articles.clear();
    state.shownUrls.Clear();
    st.ResumeTiming();
    scan.ScanAllFeeds();
  }
  st.counters["feeds"] = kFeeds;
  st.counters["articles"] = static_cast<double>(state.articles.size());
  st.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKiB()) / 1024.0;
}
BENCHMARK(BM_ScanPass200Feeds)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
