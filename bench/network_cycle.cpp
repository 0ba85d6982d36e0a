// One scan cycle of feedwarden-scan against newsboat's "-x reload" (reload-threads 8) on the same feeds, all
// served from 127.0.0.1, side by side:
//
//   latency   100 feeds x 30 items on 25 servers (4 feeds each), every answer sent after 25 ms: wall time of
//             one cycle on a fresh home folder (newsboat: a fresh cache), 5 runs, min and median;
//   requests  the requests those servers get (GET, HEAD, those with If-None-Match or If-Modified-Since, and
//             those answered 304) in three cycles on the same home folder or cache, the feeds unchanged; the
//             servers send Last-Modified and ETag and answer a matching validator with 304 (newsboat 2.21
//             stores the validators of a new feed only on its second reload, so it sends them from the
//             third);
//   cpu       200 feeds x 50 items on 4 servers without delay: user+sys time of one cycle, 5 runs;
//   kept      feedwarden-scan's user+sys time over the same 200 feeds when the home folder already keeps
//             2,000 or 20,000 articles of other links (so all 10,000 items are new), 3 runs each; and the
//             cycle's own share: that time less a run on the same kind of home with every feed inactive
//             (loading and saving the kept articles, which the desktop program does once, not per cycle).
//
//   build/release/bench/network_cycle [latency] [requests] [cpu] [kept]     (default: all four)
//
// FEEDWARDEN_CYCLE_SCAN names another feedwarden-scan to measure (an earlier build, say).
//
// Every feed is show-all, so each cycle admits every item; the article counts printed show that both readers
// read every feed. Without newsboat on the PATH only feedwarden-scan's figures are printed.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/article_files.h"
#include "core/article_list.h"
#include "helpers/run_command.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"

namespace {

namespace fs = std::filesystem;

constexpr int kServerThreads = 16;  // per server: more than any reader keeps connections open to one host
constexpr const char* kLastModified = "Mon, 01 Jan 2024 00:00:00 GMT";

std::time_t HttpTime(const std::string& text) {
  std::tm tm{};
  const char* end = ::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return end == nullptr ? -1 : ::timegm(&tm);
}

std::string Words(std::mt19937& rng, int count) {
  std::string out;
  for (int w = 0; w < count; ++w) {
    if (w > 0) out += ' ';
    for (unsigned v = rng() % 5000 + 26 * 26; v > 0; v /= 26) out += static_cast<char>('a' + v % 26);
  }
  return out;
}

// An RSS 2.0 document: items with distinct titles, links and guids and a description of 40 words.
std::string FeedDocument(int feed, int items) {
  std::mt19937 rng(static_cast<unsigned>(feed) + 1);
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Feed " << feed
      << "</title><link>http://news.test/" << feed << "/</link>\n";
  for (int i = 0; i < items; ++i) {
    out << "<item><title>Feed " << feed << " story " << i << ": " << Words(rng, 6)
        << "</title><link>http://news.test/" << feed << "/" << i << ".html</link><description>"
        << Words(rng, 40) << "</description><guid isPermaLink=\"false\">" << feed << "-" << i
        << "</guid></item>\n";
  }
  out << "</channel></rss>\n";
  return out.str();
}

// Feeds spread over several local servers (feed n on server n % servers), each answer sent after a delay,
// with a count of the requests by method and of the conditional ones and 304 answers.
class TFeedFarm {
 public:
  TFeedFarm(int servers, int feeds, int items, int delayMs) : delayMs_(delayMs) {
    for (int n = 0; n < feeds; ++n) documents_.push_back(FeedDocument(n, items));
    for (int s = 0; s < servers; ++s) {
      auto server = std::make_unique<fwtest::TTestServer>();
      server->KeepNoRequestLines();
      httplib::Server& routes = server->Routes();
      routes.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
      routes.Get(R"(/feed/(\d+)\.xml)",
                 [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
      routes.set_error_handler([this](const httplib::Request&, httplib::Response&) { ++other; });
      server->Start();
      servers_.push_back(std::move(server));
    }
    for (int n = 0; n < feeds; ++n)
      urls.push_back(servers_[static_cast<size_t>(n % servers)]->Url("/feed/" + std::to_string(n) + ".xml"));
  }
  void ResetCounts() { gets = heads = conditional = notModified = other = 0; }

  std::vector<std::string> urls;
  std::atomic<int> gets{0}, heads{0}, conditional{0}, notModified{0}, other{0};

 private:
  void Answer(const httplib::Request& req, httplib::Response& res) {
    ++(req.method == "HEAD" ? heads : gets);
    if (req.has_header("If-None-Match") || req.has_header("If-Modified-Since")) ++conditional;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
    const int feed = std::stoi(req.matches[1].str());
    if (feed >= static_cast<int>(documents_.size())) {
      res.status = 404;
      return;
    }
    const std::string etag = "\"feed-" + std::to_string(feed) + "\"";
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", kLastModified);
    const bool matches =
        req.has_header("If-None-Match")
            ? req.get_header_value("If-None-Match") == etag
            : req.has_header("If-Modified-Since") &&
                  HttpTime(req.get_header_value("If-Modified-Since")) >= HttpTime(kLastModified);
    if (matches) {
      ++notModified;
      res.status = 304;
      return;
    }
    res.set_content(documents_[static_cast<size_t>(feed)], "application/rss+xml");
  }

  int delayMs_;
  std::vector<std::string> documents_;
  std::vector<std::unique_ptr<fwtest::TTestServer>> servers_;  // last: they stop before the documents go
};

struct TRun {
  double wall = 0;  // seconds
  double cpu = 0;   // user+sys seconds of the command and its children
  int status = 0;
  std::string out;
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

TRun Measure(const std::string& command) {
  rusage before{}, after{};
  ::getrusage(RUSAGE_CHILDREN, &before);
  const auto start = std::chrono::steady_clock::now();
  fwtest::TCommandOutput output = fwtest::RunCommand(command);
  TRun run;
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::getrusage(RUSAGE_CHILDREN, &after);
  run.cpu =
      Seconds(after.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_utime) - Seconds(before.ru_stime);
  run.status = output.status;
  run.out = std::move(output.out);
  return run;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// The two readers, each on a fresh folder of its own under work.
class TReaders {
 public:
  TReaders() : peer_(std::system("command -v newsboat >/dev/null 2>&1") == 0) {}
  bool HasPeer() const { return peer_; }

  // A home folder with the feeds (all show-all, active or not) and `kept` kept articles of other links.
  std::string NewHome(const std::vector<std::string>& urls, int kept = 0, bool active = true) {
    const std::string home = work_.File("home-" + std::to_string(++folders_));
    fs::create_directories(home + "/data");
    fs::create_directories(home + "/articles");
    fs::copy_file(FEEDWARDEN_SOURCE_DIR "/data/commonwords.dat", home + "/data/commonwords.dat");
    std::ofstream conf(home + "/feedwarden.conf");
    conf << "[main]\ncontinuousScan=true\nshowImages=false\ncheckForNewVersion=false\n[rss]\nfeedCount="
         << urls.size() << "\n";
    for (size_t n = 0; n < urls.size(); ++n) {
      conf << "feed." << n << ".url=" << urls[n] << "\nfeed." << n << ".showAllArticles=1\nfeed." << n
           << ".active=" << (active ? 1 : 0) << "\n";
    }
    // Ids made as the program makes them, but as if ten days ago: the scan's own (now plus a count) must
    // not meet them.
    std::atomic<int32_t> ids{-864'000'000};
    std::mt19937 rng(7);
    for (int i = 0; i < kept; ++i) {
      fw::TItem a;
      fw::ResetArticle(a, ids);
      a.link = "http://kept.test/" + std::to_string(i) + ".html";
      a.title = "Kept story " + std::to_string(i) + ": " + Words(rng, 6);
      a.description = Words(rng, 40);
      a.guid = "kept-" + std::to_string(i);
      a.relevance = static_cast<int32_t>(rng() % 101);  // spread as a reader's kept articles are
      a.rating = 5;
      a.kept = true;
      std::ofstream(home + "/articles/" + a.id, std::ios::binary) << fw::ArticleToText(a);
    }
    return home;
  }
  TRun Scan(const std::string& home) {
    return Measure("FEEDWARDEN_HOME=" + Quoted(home) + " XDG_RUNTIME_DIR=" + Quoted(work_.Path()) + " " +
                   Quoted(scan_) + " 2>>" + Quoted(home + ".log"));
  }

  // A newsboat configuration, URL list and cache; HOME and the XDG folders point into it too.
  std::string NewCache(const std::vector<std::string>& urls) {
    const std::string dir = work_.File("newsboat-" + std::to_string(++folders_));
    fs::create_directories(dir);
    std::ofstream(dir + "/config") << "reload-threads 8\n";
    std::ofstream list(dir + "/urls");
    for (const std::string& url : urls) list << url << "\n";
    return dir;
  }
  TRun Newsboat(const std::string& dir, const std::string& action) {
    const std::string d = Quoted(dir);
    return Measure("cd " + d + " && HOME=" + d + " XDG_CONFIG_HOME=" + d + " XDG_DATA_HOME=" + d +
                   " XDG_CACHE_HOME=" + d + " newsboat -u " + Quoted(dir + "/urls") + " -c " +
                   Quoted(dir + "/cache.db") + " -C " + Quoted(dir + "/config") + " -x " + action + " 2>>" +
                   Quoted(dir + "/stderr.log"));
  }
  // Articles in the cache: "-x print-unread" says "N unread articles".
  int Unread(const std::string& dir) { return std::atoi(Newsboat(dir, "print-unread").out.c_str()); }

  // A line on standard error when a run did not read every feed, with the end of its log.
  void Check(const char* who, const TRun& run, int articles, int expected, const std::string& log) {
    if (run.status == 0 && articles == expected) return;
    std::string text = fwtest::TTempDir::ReadFile(log);
    if (text.size() > 600) text.erase(0, text.size() - 600);
    std::fprintf(stderr, "%s: exit status %d, %d articles of %d; end of its log:\n%s\n", who, run.status,
                 articles, expected, text.c_str());
  }

 private:
  fwtest::TTempDir work_;
  int folders_ = 0;
  bool peer_;
  const std::string scan_ = std::getenv("FEEDWARDEN_CYCLE_SCAN") != nullptr
                                ? std::getenv("FEEDWARDEN_CYCLE_SCAN")
                                : FEEDWARDEN_SCAN_BINARY;
};

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

double Min(std::vector<double> v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Row(const char* label, double a, double b, bool hasB) {
  if (hasB) {
    std::printf("  %-10s %16.3f %16.3f %9.2f\n", label, a, b, b > 0 ? a / b : 0.0);
  } else {
    std::printf("  %-10s %16.3f %16s %9s\n", label, a, "-", "-");
  }
}

// Runs both readers runs times over the farm's feeds, interleaved, and prints wall or cpu figures.
void Compare(TReaders& readers, TFeedFarm& farm, int items, int runs, bool cpu) {
  const int expected = static_cast<int>(farm.urls.size()) * items;
  std::vector<double> fw, nb;
  int fwArticles = 0, nbArticles = 0;
  for (int r = 0; r < runs; ++r) {
    const std::string home = readers.NewHome(farm.urls);
    const TRun scan = readers.Scan(home);
    fwArticles = Lines(scan.out);
    readers.Check("feedwarden-scan", scan, fwArticles, expected, home + ".log");
    fw.push_back(cpu ? scan.cpu : scan.wall);
    if (!readers.HasPeer()) continue;
    const std::string cache = readers.NewCache(farm.urls);
    const TRun reload = readers.Newsboat(cache, "reload");
    nbArticles = readers.Unread(cache);
    readers.Check("newsboat", reload, nbArticles, expected, cache + "/stderr.log");
    nb.push_back(cpu ? reload.cpu : reload.wall);
  }
  std::printf("  %-10s %16s %16s %9s\n", "", "feedwarden-scan", "newsboat", "ratio");
  Row("min", Min(fw), Min(nb), readers.HasPeer());
  Row("median", Median(fw), Median(nb), readers.HasPeer());
  std::printf("  %-10s %16d %16s\n", "articles", fwArticles,
              readers.HasPeer() ? std::to_string(nbArticles).c_str() : "-");
}

void RequestRow(const char* label, TFeedFarm& farm, const TRun& run) {
  const int total = farm.gets + farm.heads + farm.other;
  std::printf("  %-20s %6d %6d %6d %6d %6d %10.2f %9.3f\n", label, farm.gets.load(), farm.heads.load(),
              farm.conditional.load(), farm.notModified.load(), farm.other.load(),
              static_cast<double>(total) / static_cast<double>(farm.urls.size()), run.wall);
}

}  // namespace

int main(int argc, char** argv) {
  const auto wanted = [&](const char* scenario) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i) {
      if (std::string(argv[i]) == scenario) return true;
    }
    return false;
  };
  TReaders readers;
  if (!readers.HasPeer())
    std::printf("newsboat is missing (not on the PATH): only feedwarden-scan is measured\n");

  if (wanted("latency") || wanted("requests")) {
    TFeedFarm slow(25, 100, 30, 25);
    if (wanted("latency")) {
      std::printf(
          "latency: 100 feeds x 30 items on 25 servers, every answer after 25 ms; wall seconds of one cycle, "
          "5 "
          "runs\n");
      Compare(readers, slow, 30, 5, false);
    }
    if (wanted("requests")) {
      std::printf(
          "\nrequests per cycle over the same feeds, three cycles on one home or cache (every feed due each "
          "time)\n");
      std::printf("  %-20s %6s %6s %6s %6s %6s %10s %9s\n", "", "GET", "HEAD", "cond", "304", "other",
                  "per feed", "wall s");
      const std::string home = readers.NewHome(slow.urls);
      for (const char* label : {"feedwarden cycle 1", "feedwarden cycle 2", "feedwarden cycle 3"}) {
        slow.ResetCounts();
        const TRun run = readers.Scan(home);
        RequestRow(label, slow, run);
      }
      if (readers.HasPeer()) {
        const std::string cache = readers.NewCache(slow.urls);
        for (const char* label : {"newsboat cycle 1", "newsboat cycle 2", "newsboat cycle 3"}) {
          slow.ResetCounts();
          const TRun run = readers.Newsboat(cache, "reload");
          RequestRow(label, slow, run);
        }
      }
    }
  }

  if (!wanted("cpu") && !wanted("kept")) return 0;
  TFeedFarm fast(4, 200, 50, 0);
  if (wanted("cpu")) {
    std::printf(
        "\ncpu: 200 feeds x 50 items on 4 servers, no delay; user+sys seconds of one cycle, 5 runs\n");
    Compare(readers, fast, 50, 5, true);
  }
  if (wanted("kept")) {
    std::printf(
        "\nkept: feedwarden-scan user+sys seconds over the same 200 feeds, the home keeping N other "
        "articles, "
        "3 runs;\n  the cycle: the same less a run with every feed inactive\n");
    std::vector<double> few, many, fewCycle, manyCycle;
    for (int r = 0; r < 3; ++r) {
      for (const int kept : {2000, 20000}) {
        const std::string keptHome = readers.NewHome(fast.urls, kept);
        const TRun run = readers.Scan(keptHome);
        readers.Check("feedwarden-scan", run, Lines(run.out), 200 * 50, keptHome + ".log");
        const TRun idle = readers.Scan(readers.NewHome(fast.urls, kept, false));
        (kept == 2000 ? few : many).push_back(run.cpu);
        (kept == 2000 ? fewCycle : manyCycle).push_back(run.cpu - idle.cpu);
      }
    }
    std::printf("  %-16s %16s %16s %9s\n", "", "20,000 kept", "2,000 kept", "ratio");
    std::printf("  %-16s %16.3f %16.3f %9.2f\n", "process, min", Min(many), Min(few), Min(many) / Min(few));
    std::printf("  %-16s %16.3f %16.3f %9.2f\n", "process, median", Median(many), Median(few),
                Median(many) / Median(few));
    std::printf("  %-16s %16.3f %16.3f %9.2f\n", "cycle, min", Min(manyCycle), Min(fewCycle),
                Min(manyCycle) / Min(fewCycle));
    std::printf("  %-16s %16.3f %16.3f %9.2f\n", "cycle, median", Median(manyCycle), Median(fewCycle),
                Median(manyCycle) / Median(fewCycle));
  }
  return 0;
}
