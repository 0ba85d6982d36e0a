// The scan: extraction plus admission of one feed document, a whole pass over 200 feeds on 127.0.0.1, and the
// parts of a feed's admission and hand-over whose cost must not follow the length of the lists they work on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "acquisition/admission.h"
#include "acquisition/feed_extraction.h"
#include "acquisition/scan_thread.h"
#include "acquisition/xml/xml_parser.h"
#include "core/clock.h"
#include "core/home_folder.h"
#include "core/null_frontend.h"
#include "helpers/test_server.h"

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
      state.data.wordWeights.Add(fw::UpperCase(Word(i)),
                                 static_cast<int8_t>(static_cast<int>(rng() % 201) - 100));
    }
    state.config.settings.maxWordWeight = 100;
    state.config.settings.showImages = false;
    state.config.settings.showRelevance =
        0;  // about half the articles are admitted, so the hand-over runs too
  }
  ~TLearnedState() { std::filesystem::remove_all(home); }
};

void BM_ExtractAndAdmit50Items(benchmark::State& st) {
  TLearnedState learned;
  fw::TAppState& state = learned.state;
  const std::string document = FeedDocument(1);
  fw::TScanContext context;
  context.feed.url = "http://news.test/feed.xml";
  context.settings = state.config.settings;
  size_t admitted = 0;
  for (auto _ : st) {
    fw::TXmlParser parser;
    parser.OpenString(document);
    fw::Items newArticles;
    fw::ExtractArticles(parser, context.feed.url, state.articleList.idCounter,
                        [&](fw::TItem& item, bool) { fw::AdmitArticle(state, context, item, newArticles); });
    admitted = newArticles.size();
    benchmark::DoNotOptimize(newArticles.data());
  }
  st.counters["admitted"] = static_cast<double>(admitted);
  st.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(BM_ExtractAndAdmit50Items)->Unit(benchmark::kMillisecond);

// Extraction of a document of nested relative xml:base, 8 KB a level, with an article at the bottom whose
// link resolves through all of them. The time per level (and per byte) stays flat as the depth grows.
void BM_ExtractNestedRelativeBases(benchmark::State& st) {
  const int levels = static_cast<int>(st.range(0));
  std::string document = "<rss><channel>";
  for (int i = 0; i < levels; ++i) document += "<div xml:base=\"" + std::string(8000, 'b') + "/\">";
  document += "<item><title>Based</title><link>a.html</link><enclosure url=\"p.jpg\"/></item>";
  for (int i = 0; i < levels; ++i) document += "</div>";
  document += "</channel></rss>";
  std::atomic<int32_t> ids{0};
  size_t linkLength = 0;
  for (auto _ : st) {
    fw::TXmlParser parser;
    parser.OpenString(document);
    fw::ExtractArticles(parser, "http://news.test/feed.xml", ids,
                        [&](fw::TItem& item, bool) { linkLength = item.link.size(); });
  }
  st.SetItemsProcessed(st.iterations() * levels);
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(document.size()));
  st.counters["levels"] = levels;
  st.counters["linkLength"] = static_cast<double>(linkLength);
}
BENCHMARK(BM_ExtractNestedRelativeBases)
    ->Unit(benchmark::kMillisecond)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800);
// A document of n minimal items, each of its own title and link: RSS with range(1) = 0, JSON Feed with 1.
std::string MinimalItems(int64_t n, bool json) {
  std::string out = json ? R"({"version":"https://jsonfeed.org/version/1.1","title":"Many","items":[)"
                         : "<rss><channel><title>Many</title>";
  for (int64_t i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    if (json) {
      out += (i == 0 ? "" : ",");
      out += R"({"id":")" + id + R"(","title":"T)" + id + R"(","url":"http://m.test/)" + id + R"("})";
    } else {
      out += "<item><title>T" + id + "</title><link>http://m.test/" + id + "</link></item>";
    }
  }
  out += json ? "]}" : "</channel></rss>";
  return out;
}

// Extraction and admission of one document of range(0) minimal items into a show-all feed, where every
// item is admitted and checked against all admitted before it: the time per item must not grow with n.
void BM_ExtractAndAdmitMinimalItems(benchmark::State& st) {
  fw::TNullFrontend frontend;
  fw::TAppState state(frontend);
  const std::string document = MinimalItems(st.range(0), st.range(1) == 1);
  fw::TScanContext context;
  context.feed.url = "http://m.test/feed";
  context.feed.showAllArticles = true;
  context.settings.showImages = false;
  size_t admitted = 0;
  for (auto _ : st) {
    fw::TArticleKeys keys;
    context.knownArticles = &keys;
    fw::TXmlParser parser;
    parser.OpenString(document);
    fw::Items newArticles;
    fw::ExtractArticles(parser, context.feed.url, state.articleList.idCounter,
                        [&](fw::TItem& item, bool) { fw::AdmitArticle(state, context, item, newArticles); });
    admitted = newArticles.size();
    st.PauseTiming();
    newArticles = fw::Items();
    keys = fw::TArticleKeys();
    st.ResumeTiming();
  }
  if (admitted != static_cast<size_t>(st.range(0))) st.SkipWithError("not every item was admitted");
  st.counters["items"] = static_cast<double>(st.range(0));
  st.counters["per_item"] =
      benchmark::Counter(static_cast<double>(st.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExtractAndAdmitMinimalItems)
    ->ArgNames({"items", "json"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

long PeakRssKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// An article as a feed gives it, with the figure admission gave it.
fw::TItem ListedArticle(const std::string& id, int32_t relevance) {
  fw::TItem a;
  a.id = id;
  a.title = "Article " + id + " about something that happened today";
  a.link = "http://news.test/story/" + id;
  a.description = std::string(400, 'x');
  a.relevance = relevance;
  return a;
}

// One feed's 25 new articles handed over to a list of range(0) articles; with range(1) = 1 the new articles
// are less relevant than every listed one, so none of the list has to move.
void BM_HandOver25NewArticles(benchmark::State& st) {
  fw::TNullFrontend frontend;
  fw::TAppState state(frontend);
  state.config.settings.showImages = false;
  fw::TScanContext context;
  context.settings = state.config.settings;
  std::mt19937 rng(3);
  const auto figure = [&rng] { return static_cast<int32_t>(rng() % 121) - 20; };
  // Kept, as the articles of a long list are: those not kept are bounded well below the longest list here.
  for (int64_t i = 0; i < st.range(0); ++i) {
    state.articleList.articles.push_back(ListedArticle("L" + std::to_string(i), figure()));
    state.articleList.articles.back().kept = true;
  }
  std::stable_sort(state.articleList.articles.begin(), state.articleList.articles.end(),
                   [](const fw::TItem& a, const fw::TItem& b) { return a.relevance > b.relevance; });
  state.articleList.articles.reserve(state.articleList.articles.size() + 25);
  const int32_t below = st.range(1) == 1 ? 121 : 0;
  int batches = 0;
  for (auto _ : st) {
    st.PauseTiming();
    std::erase_if(state.articleList.articles, [](const fw::TItem& a) { return a.id[0] == 'N'; });
    {
      fw::TLock lock(state.data.lock);
      state.data.shownUrls.Clear();
    }
    fw::Items batch;
    for (int i = 0; i < 25; ++i) {
      const std::string id = "N" + std::to_string(batches) + "-" + std::to_string(i);
      batch.push_back(ListedArticle(id, figure() - below));
    }
    ++batches;
    st.ResumeTiming();
    fw::HandOverArticles(state, context, batch, nullptr);
  }
  st.counters["listed"] = static_cast<double>(st.range(0));
}
BENCHMARK(BM_HandOver25NewArticles)
    ->ArgNames({"listed", "below"})
    ->ArgsProduct({{2000, 20000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// CPU time is the scanning thread's own work (the downloads run on threads of their own); real time includes
// waiting on the sockets. The list holds range(0) articles of other links before the pass, with figures
// spread as a reader's kept articles are: the pass's work must not grow with them.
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
    state.config.feeds.push_back(feed);
  }
  fw::TMainThread scan(state);
  for (auto _ : st) {
    st.PauseTiming();
    state.articleList.articles.clear();
    state.data.shownUrls.Clear();
    std::mt19937 rng(11);
    for (int64_t i = 0; i < st.range(0); ++i) {
      state.articleList.articles.push_back(
          ListedArticle("K" + std::to_string(i), static_cast<int32_t>(rng() % 101)));
      state.articleList.articles.back().kept = true;
    }
    std::stable_sort(state.articleList.articles.begin(), state.articleList.articles.end(),
                     [](const fw::TItem& a, const fw::TItem& b) { return a.relevance > b.relevance; });
    st.ResumeTiming();
    scan.ScanAllFeeds();
  }
  st.counters["feeds"] = kFeeds;
  st.counters["articles"] = static_cast<double>(state.articleList.articles.size());
  st.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKiB()) / 1024.0;
}
BENCHMARK(BM_ScanPass200Feeds)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(2000)->Arg(20000);

// Whether an article was shown recently, asked of a list of range(0) live shown links: a link never shown
// (every new article of a feed) and one shown under another letter case. With range(1) = 1 the clock moves
// on a millisecond and a link is shown before each pair, so the oldest entry expires and is dropped each
// time.
void BM_ShownRecentlyLookUp(benchmark::State& st) {
  fw::TNullFrontend frontend;
  fw::TAppState state(frontend);
  const int64_t count = st.range(0);
  const bool expiring = st.range(1) == 1;
  fw::TMsTime now = 1796650000000;
  fw::SetClockForTesting([&now] { return now; });
  fw::TSettings settings;
  settings.repeatInterval = static_cast<int32_t>(count - 1);
  {
    fw::TLock lock(state.data.lock);
    for (int64_t i = 0; i < count; ++i) {
      state.data.shownUrls.Add("http://news.test/story/" + std::to_string(i), now - count + 1 + i);
    }
  }
  const fw::TItem fresh = ListedArticle("fresh", 0);
  fw::TItem otherCase = ListedArticle("1", 0);
  otherCase.link = "HTTP://NEWS.TEST/STORY/" + std::to_string(count - 1);
  bool shown = false;
  int64_t added = count;
  for (auto _ : st) {
    if (expiring) {
      ++now;
      fw::TLock lock(state.data.lock);
      state.data.shownUrls.Add("http://news.test/story/" + std::to_string(added++), now);
    }
    shown |= fw::ShownRecently(state.data, settings, fresh);
    shown |= fw::ShownRecently(state.data, settings, otherCase);
  }
  fw::SetClockForTesting(nullptr);
  if (shown) st.SkipWithError("a link never shown counted as shown");
  fw::TLock lock(state.data.lock);
  if (state.data.shownUrls.Count() != count) st.SkipWithError("the list of shown links changed its length");
  st.counters["shown_links"] = static_cast<double>(count);
}
BENCHMARK(BM_ShownRecentlyLookUp)
    ->ArgNames({"shown", "expiring"})
    ->ArgsProduct({{2000, 20000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
