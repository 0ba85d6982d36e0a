// The desktop program's figures on the offscreen platform: rebuilding the article grid, and start-up to a
// shown main window with a large learned state.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/app_state.h"
#include "core/article_files.h"
#include "core/clock.h"
#include "core/data_files.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "core/null_frontend.h"
#include "core/reading_list.h"
#include "helpers/temp_dir.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_frontend.h"
#include "ui/splash_screen.h"
#include "ui/startup.h"

namespace {

class TSilentDialogs : public fw::TDialogs {
 public:
  bool AskYesNo(QWidget*, const QString&) override { return false; }
  void ShowMessage(QWidget*, const QString&) override {}
};

// A word of upper-case letters for a number, 4 to 9 letters long, different for every number.
std::string Word(int n) {
  std::string w;
  for (int v = n + 26 * 26 * 26; v > 0; v /= 26) w += static_cast<char>('A' + v % 26);
  return w;
}

fw::TItem BenchArticle(int i) {
  fw::TItem a;
  a.id = std::to_string(1700000000000LL + i);
  a.title = "Story " + std::to_string(i) + " about " + Word(i % 5000) + " and <b>" + Word(i % 777) + "</b>";
  a.link = "http://news" + std::to_string(i % 50) + ".example/articles/" + std::to_string(i) + ".html";
  a.description.clear();
  for (int k = 0; k < 60; ++k) a.description += Word((i * 31 + k * 7) % 20000) + ' ';
  a.reason = "Article found, relevance=" + std::to_string(i % 100) + "%";
  a.relevance = 100 - i % 100;
  a.timestamp = 45000.0 + i / 1000.0;
  a.read = i % 3 == 0;
  return a;
}

struct TWindowRig {
  TWindowRig() : frontend(dialogs, splash), state(frontend), window(state, dialogs) {
    frontend.SetMainWindow(&window);
  }
  TSilentDialogs dialogs;
  fw::TfrmSplashScreen splash;
  fw::TQtFrontend frontend;
  fw::TAppState state;
  fw::TfrmMain window;
};

void BM_RebuildArticleGridWithTextFilter(benchmark::State& s) {
  TWindowRig rig;
  for (int i = 0; i < 20000; ++i) rig.state.articleList.articles.push_back(BenchArticle(i));
  // Matches about one article in a hundred, somewhere in its description.
  rig.window.findChild<QLineEdit*>("txtSearch")->setText(QString::fromStdString(Word(4321)));
  rig.window.resize(1232, 842);
  rig.window.show();
  for (auto _ : s) {
    rig.window.RebuildArticleGrid();
    QCoreApplication::processEvents();  // the grid repaints its visible rows
  }
  s.counters["listed"] = static_cast<double>(rig.window.VisibleArticles().size());
}
BENCHMARK(BM_RebuildArticleGridWithTextFilter)->Unit(benchmark::kMillisecond);

void BM_RebuildArticleGridUnfiltered(benchmark::State& s) {
  TWindowRig rig;
  for (int i = 0; i < 20000; ++i) rig.state.articleList.articles.push_back(BenchArticle(i));
  rig.window.resize(1232, 842);
  rig.window.show();
  for (auto _ : s) {
    rig.window.RebuildArticleGrid();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_RebuildArticleGridUnfiltered)->Unit(benchmark::kMillisecond);

// 500 feeds and 50,000 articles spread over them: the feed panel's names and counts and the list's rows
// rebuilt together, as after every hand-over of new articles. With a feed chosen only its articles are
// listed.
void BM_RebuildFeedPanelAndGrid(benchmark::State& s) {
  TWindowRig rig;
  constexpr int kFeeds = 500;
  for (int f = 0; f < kFeeds; ++f) {
    fw::TFeed feed;
    feed.url = "http://feeds" + std::to_string(f) + ".example/rss.xml";
    if (f % 5 != 0) feed.title = "Feed about " + Word(f);
    if (f % 50 == 0) feed.lastError = "404 Not Found";
    rig.state.config.feeds.push_back(feed);
  }
  for (int i = 0; i < 50000; ++i) {
    fw::TItem a = BenchArticle(i);
    a.feedUrl = rig.state.config.feeds[static_cast<size_t>(i / 100)].url;
    rig.state.articleList.articles.push_back(std::move(a));
  }
  rig.window.resize(1452, 842);
  rig.window.show();
  rig.window.RebuildArticleGrid();
  if (s.range(0) != 0) {
    auto* panel = rig.window.findChild<QTableView*>("lvFeeds");
    panel->setCurrentIndex(panel->model()->index(250, 0));
  }
  for (auto _ : s) {
    rig.window.RebuildArticleGrid();
    QCoreApplication::processEvents();
  }
  s.counters["listed"] = static_cast<double>(rig.window.VisibleArticles().size());
}
BENCHMARK(BM_RebuildFeedPanelAndGrid)->Arg(0)->Arg(1)->ArgName("oneFeed")->Unit(benchmark::kMillisecond);

// A home folder with 2,000 kept articles, 100,000 words and 2,000,000 word links, and optionally a
// reading list of articles not kept, written by the program's own saves.
class THeavyHome {
 public:
  explicit THeavyHome(int listed = 0) {
    fw::TNullFrontend quiet;
    fw::TAppState state(quiet);
    state.folders = fw::PrepareHomeFolder(dir_.Path(), FEEDWARDEN_SOURCE_DIR "/data");
    dir_.Write("feedwarden.conf",
               "[main]\ncheckForNewVersion=false\nmaxWordWeight=100\n[rss]\nfeedCount=0\n");
    constexpr int kWords = 100000;
    for (int i = 0; i < kWords; ++i) state.data.wordWeights.Add(Word(i), static_cast<int8_t>(i % 41 - 20));
    state.data.wordLinks.reserve(2000000);
    for (int i = 0; i < kWords; ++i) {
      for (int j = 1; j <= 20; ++j) {
        state.data.wordLinks.push_back(
            fw::TWordLink{i, (i + j * 4099) % kWords, static_cast<int8_t>(j - 10 == 0 ? 1 : j - 10)});
      }
    }
    state.data.wordWeightsChanged = true;
    fw::SaveData(state);
    for (int i = 0; i < 2000; ++i) {
      fw::TItem a = BenchArticle(i);
      a.kept = true;
      state.articleList.articles.push_back(a);
    }
    fw::SaveArticles(state);
    state.articleList.articles.clear();
    const fw::TDateTime now = fw::DateTimeNow();
    for (int i = 0; i < listed; ++i) {
      fw::TItem a = BenchArticle(100000 + i);
      a.timestamp = now - i / 10000.0;  // within the last two days
      a.feedUrl = "http://feeds" + std::to_string(i % 500) + ".example/rss.xml";
      state.articleList.articles.push_back(std::move(a));
    }
    if (listed > 0) fw::SaveReadingList(state);
  }
  const std::string& Path() const { return dir_.Path(); }

 private:
  fwtest::TTempDir dir_;
};

// Arg: the articles in the reading list besides the kept ones.
void BM_StartUpToShownWindow(benchmark::State& s) {
  static THeavyHome plain;
  static THeavyHome withList(20000);
  const THeavyHome& home = s.range(0) == 0 ? plain : withList;
  for (auto _ : s) {
    auto rig = std::make_unique<TWindowRig>();
    fw::TStartupOptions options;
    options.home = home.Path();
    options.startScanThread = false;
    if (!fw::RunStartupSequence(rig->window, rig->state, options, {})) s.SkipWithError("start-up failed");
    rig->window.show();
    if (!QTest::qWaitForWindowExposed(&rig->window)) s.SkipWithError("window not shown");
    s.PauseTiming();  // taking the window down is not part of the start-up
    s.counters["articles"] = static_cast<double>(rig->state.articleList.articles.size());
    s.counters["links"] = static_cast<double>(rig->state.data.wordLinks.size());
    rig.reset();
    s.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToShownWindow)
    ->Arg(0)
    ->Arg(20000)
    ->ArgName("listed")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The offscreen platform says on every window that it cannot raise it or pass size hints on; that is noise
// here.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.startsWith("This plugin does not support")) return;
  fprintf(stderr, "%s\n", qPrintable(message));
  if (type == QtFatalMsg) abort();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
