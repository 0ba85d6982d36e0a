// The long run (not CI): many scan cycles against feeds on 127.0.0.1 that change every cycle, with ratings
// given between cycles. Prints one line every report interval: resident memory (all of it, the anonymous part
// and the part mapped from files such as the shared libraries), the bytes the allocator has handed out, open
// files, threads and the sizes of the shown-links list and the learned data, so flat memory and bounded lists
// can be read off after the warm-up.
//
// Usage: long_run [cycles=2000] [pause ms=1000] [report every=50]
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "acquisition/scan_thread.h"
#include "core/data_files.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "core/null_frontend.h"
#include "helpers/test_server.h"
#include "relevance/learning.h"

namespace {

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

int OpenFiles() {
  int n = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++n;
    ::closedir(dir);
  }
  return n - 3;  // ".", ".." and the listing's own handle
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int pauseMs = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int every = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
  constexpr int kFeeds = 10;
  constexpr int kItems = 20;

  std::atomic<int> cycle{0};
  fwtest::TTestServer server;
  server.Routes().Get(R"(/feed/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    // Every cycle brings new links; half the titles share words so that learning has something to link.
    const std::string f = req.matches[1];
    const int c = cycle.load();
    std::string body = "<rss><channel>";
    for (int i = 0; i < kItems; ++i) {
      const std::string id = f + "-" + std::to_string(c) + "-" + std::to_string(i);
      body += "<item><title>Story " + id + (i % 2 ? " volcano eruption update" : " garden market prices") +
              "</title><link>http://long.test/" + id + "</link><description>Text of story " + id +
              " about the volcano and the garden</description></item>";
    }
    res.set_content(body + "</channel></rss>", "application/rss+xml");
  });
  server.KeepNoRequestLines();
  server.Start();

  char pattern[] = "/tmp/feedwarden-long-run-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  fw::TNullFrontend frontend;
  fw::TAppState state(frontend);
  state.folders = fw::PrepareHomeFolder(pattern, "");
  fw::WriteFileAtomically(state.folders.dataDir + "/commonwords.dat", "THE\r\nAND\r\nABOUT\r\n");
  fw::LoadCommonWords(state);
  state.config.settings.showImages = false;
  state.config.settings.downloadImages = false;
  state.config.settings.showRelevance = 0;
  state.config.settings.repeatInterval =
      60000;  // a minute: the shown-links list holds about a minute of links
  for (int f = 0; f < kFeeds; ++f) {
    fw::TFeed feed;
    feed.url = server.Url("/feed/" + std::to_string(f));
    feed.showAllArticles = f == 0;
    state.config.feeds.push_back(feed);
  }

  std::printf(
      "cycle\trss_KiB\thwm_KiB\tanon_KiB\tfile_KiB\theap_KiB\topen_files\tthreads\tarticles"
      "\tshown_links\tshown_file_bytes\twords\tlinks\n");
  fw::TMainThread scan(state, fw::TScanTiming{1, pauseMs, 0});
  for (int c = 1; c <= cycles; ++c) {
    cycle = c;
    scan.ScanAllFeeds();
    {
      // Rate a few of the newest articles, as a reader would between passes.
      std::lock_guard lock(state.articleList.lock);
      int rated = 0;
      for (auto it = state.articleList.articles.rbegin();
           it != state.articleList.articles.rend() && rated < 3; ++it, ++rated) {
        fw::RecordRating(state.articleList, *it, rated % 2 ? -5 : 5);
      }
      // The reader deletes what was read: the list does not grow without end.
      if (state.articleList.articles.size() > 500) {
        state.articleList.articles.erase(state.articleList.articles.begin(),
                                         state.articleList.articles.end() - 500);
      }
    }
    scan.RunFollowUp(c % 10 == 0);
    if (c % every == 0 || c == 1) {
      const struct mallinfo2 heap = ::mallinfo2();  // every arena, and the blocks given their own mapping
      std::ifstream shown(state.folders.dataDir + "/" + fw::kShownUrlsFile, std::ios::binary | std::ios::ate);
      std::printf("%d\t%ld\t%ld\t%ld\t%ld\t%zu\t%d\t%ld\t%zu\t%d\t%lld\t%d\t%zu\n", c, StatusKiB("VmRSS"),
                  StatusKiB("VmHWM"), StatusKiB("RssAnon"), StatusKiB("RssFile"),
                  (heap.uordblks + heap.hblkhd) / 1024, OpenFiles(), StatusKiB("Threads"),
                  state.articleList.articles.size(), state.data.shownUrls.Count(),
                  shown ? static_cast<long long>(shown.tellg()) : -1LL, state.data.wordWeights.Count(),
                  state.data.wordLinks.size());
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return 0;
}
