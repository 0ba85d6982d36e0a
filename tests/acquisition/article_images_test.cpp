#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "acquisition/article_images.h"
#include "acquisition/download.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "core/picture_files.h"
#include "helpers/gzip.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"

namespace {

// A picture of 8 MiB that travels as a few KB of gzip.
const std::string& GzipPicture() {
  static const std::string body = fwtest::Gzip("GIF89a" + std::string(8 << 20, '\0'));
  return body;
}

class ArticleImages : public testing::Test {
 protected:
  ArticleImages() : state(frontend) {
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    server.Routes().Get(R"(/img/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("GIF89a", "image/gif");
    });
    server.Routes().Get(R"(/broken/.*)",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    // Addresses that do not tell what they are: the type sent does (/typed/png, /typed/page, ...).
    server.Routes().Get(R"(/typed/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::string kind = req.matches[1];
      res.set_content(kind == "page" ? "<html></html>" : "picture",
                      kind == "page" ? "text/html" : "image/" + kind);
    });
    // Compressed whether or not the client asked for it.
    server.Routes().Get(R"(/gzip/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex);
        acceptEncoding = req.get_header_value("Accept-Encoding");
      }
      res.set_header("Content-Encoding", "gzip");
      res.set_content(GzipPicture(), "image/gif");
    });
    // A whole picture of 20 bytes, one byte every 100 ms: never slow enough for the read time-out.
    server.Routes().Get(R"(/trickle/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/gif", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 20) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return sink.write("G", 1);
      });
    });
    server.Start();
  }
  void AddArticle(const std::string& imageUrl) {
    fw::TItem a;
    a.id = std::to_string(state.articleList.articles.size() + 1);
    a.imageUrl = imageUrl;
    state.articleList.articles.push_back(a);
  }
  // One pass of a cycle of its own, with a feed's bounds.
  void Pass() {
    fw::TPictureCycle cycle;
    Pass(cycle);
  }
  void Pass(fw::TPictureCycle& cycle, const fw::TPicturePass& pass = {}) {
    fw::FetchArticleImages(state, state.config.settings, cycle, pass, nullptr);
  }
  size_t RequestsFor(const std::string& prefix) const {
    const auto requests = server.Requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&](const std::string& r) {
      return r.rfind("GET " + prefix, 0) == 0;
    }));
  }
  int FetchedCount() const {
    return static_cast<int>(std::count_if(state.articleList.articles.begin(),
                                          state.articleList.articles.end(),
                                          [](const fw::TItem& a) { return a.imageNumber > 0; }));
  }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
  fwtest::TTestServer server;
  std::mutex mutex;
  std::string acceptEncoding;  // of the last /gzip/ request
};

}  // namespace

TEST_F(ArticleImages, PicturesAreNumberedInListOrderWithTheirAddressesExtension) {
  AddArticle(server.Url("/img/a.Jpg"));
  AddArticle(server.Url("/img/b.jpg?w=80#top"));
  AddArticle(server.Url("/img/c.png"));
  AddArticle(server.Url("/img/d.JPEG"));
  AddArticle(server.Url("/img/e.webp"));
  AddArticle(server.Url("/img/f.mp3"));  // no picture: never fetched
  Pass();
  const std::vector<std::string> names = {"image_1.jpg", "image_2.jpg", "image_3.png", "image_4.jpg",
                                          "image_5.webp"};
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(state.articleList.articles[i].imageNumber, static_cast<int32_t>(i + 1));
    EXPECT_EQ(fw::PictureFileName(state.articleList.articles[i].imageNumber,
                                  state.articleList.articles[i].imageUrl),
              names[i]);
    EXPECT_EQ(dir.Read("temp/" + names[i]), "GIF89a") << names[i];
  }
  EXPECT_EQ(state.articleList.articles[5].imageNumber, 0);
  EXPECT_EQ(RequestsFor("/img/f.mp3"), 0u);
  EXPECT_EQ(state.articleList.nextImageNumber, 6);
  Pass();  // nothing left to fetch
  EXPECT_EQ(state.articleList.nextImageNumber, 6);
}

// An address whose path has no extension is fetched, and kept when the server sends a picture type, which
// names the file; the desktop and the run find it by its number.
TEST_F(ArticleImages, AnAddressWithoutExtensionIsAPictureWhenItsTypeSaysSo) {
  AddArticle(server.Url("/typed/webp"));
  AddArticle(server.Url("/typed/page"));
  AddArticle(server.Url("/typed/png?id=3"));
  Pass();
  EXPECT_EQ(state.articleList.articles[0].imageNumber, 1);
  EXPECT_EQ(state.articleList.articles[1].imageNumber, 0);
  EXPECT_EQ(state.articleList.articles[1].imageFailures, 1);
  EXPECT_EQ(state.articleList.articles[2].imageNumber, 2);
  EXPECT_EQ(fw::ListPlainFiles(dir.File("temp")), (std::vector<std::string>{"image_1.webp", "image_2.png"}));
  EXPECT_EQ(fw::PicturePath(dir.File("temp"), 1, state.articleList.articles[0].imageUrl),
            dir.File("temp/image_1.webp"));
  EXPECT_EQ(fw::PicturePath(dir.File("temp"), 3, state.articleList.articles[0].imageUrl), "");
  const auto logs = frontend.LogTexts();
  EXPECT_NE(std::find(logs.begin(), logs.end(),
                      "Error downloading " + server.Url("/typed/page") +
                          ": not a picture (Content-Type text/html)"),
            logs.end());
  // The run keeps what it printed by its number, whatever the extension the download gave it.
  EXPECT_EQ(fw::DeleteNewPictures(dir.File("temp"), {}, {state.articleList.articles[0].imageNumber}), 1);
  EXPECT_EQ(fw::ListPlainFiles(dir.File("temp")), std::vector<std::string>{"image_1.webp"});
}

TEST_F(ArticleImages, TheFifthFailureDropsTheImageAddress) {
  AddArticle(server.Url("/broken/x.gif"));
  for (int pass = 1; pass <= 4; ++pass) {
    Pass();
    EXPECT_EQ(state.articleList.articles[0].imageFailures, pass);
    EXPECT_FALSE(state.articleList.articles[0].imageUrl.empty());
  }
  Pass();
  EXPECT_EQ(state.articleList.articles[0].imageUrl, "");
  EXPECT_EQ(state.articleList.nextImageNumber, 1);
}

TEST_F(ArticleImages, SettingsAndTerminationAreHonoured) {
  AddArticle(server.Url("/img/a.gif"));
  AddArticle(server.Url("/img/b.gif"));
  state.config.settings.showImages = false;
  Pass();
  EXPECT_EQ(state.articleList.articles[0].imageNumber, 0);
  state.config.settings.showImages = true;
  state.config.settings.downloadImages = false;
  Pass();
  EXPECT_EQ(state.articleList.articles[0].imageNumber, 1);
  EXPECT_EQ(state.articleList.articles[1].imageNumber, 2);
  EXPECT_TRUE(fw::ListPlainFiles(dir.File("temp")).empty());
  state.config.settings.downloadImages = true;
  AddArticle(server.Url("/img/c.gif"));
  fw::TPictureCycle cycle;
  fw::FetchArticleImages(state, state.config.settings, cycle, {}, [] { return true; });
  EXPECT_EQ(state.articleList.articles[2].imageNumber, 0);
}

TEST_F(ArticleImages, ACompressedPictureIsStoredAsSentAndCountedAsStored) {
  // Unpacked, the picture would be 8 MiB, over the limit of this pass; as sent it is a few KB.
  fw::TPicturePass pass;
  pass.maxPictureBytes = 1 << 20;
  ASSERT_LT(GzipPicture().size(), size_t{64} << 10);
  AddArticle(server.Url("/gzip/a.gif"));
  fw::TPictureCycle cycle;
  Pass(cycle, pass);
  ASSERT_EQ(state.articleList.articles[0].imageNumber, 1);
  EXPECT_EQ(std::filesystem::file_size(dir.File("temp/image_1.gif")), GzipPicture().size());
  std::lock_guard lock(mutex);
  EXPECT_EQ(acceptEncoding, "");
}

TEST_F(ArticleImages, PassesAndCyclesFetchAtMostTheirShare) {
  for (int i = 0; i < fw::kMaxPicturesPerFeed + 5; ++i)
    AddArticle(server.Url("/img/" + std::to_string(i) + ".gif"));
  fw::TPictureCycle cycle;
  Pass(cycle);
  EXPECT_EQ(FetchedCount(), fw::kMaxPicturesPerFeed);
  Pass(cycle);  // the next feed's pass goes on where this one stopped
  EXPECT_EQ(FetchedCount(), fw::kMaxPicturesPerFeed + 5);
  EXPECT_EQ(cycle.remaining, fw::kMaxPicturesPerCycle - fw::kMaxPicturesPerFeed - 5);

  // A cycle with three left: the cycle's own pass fetches three, later passes of that cycle none.
  for (int i = 0; i < 5; ++i) AddArticle(server.Url("/img/more" + std::to_string(i) + ".gif"));
  cycle.remaining = 3;
  fw::TPicturePass unbounded;
  unbounded.maxPictures = INT_MAX;
  Pass(cycle, unbounded);
  Pass(cycle, unbounded);
  EXPECT_EQ(FetchedCount(), fw::kMaxPicturesPerFeed + 8);
  // A pass whose feed has used up its time starts nothing.
  fw::TPictureCycle next;
  Pass(next, fw::FeedPicturePass(std::chrono::steady_clock::now() - std::chrono::seconds(1)));
  EXPECT_EQ(FetchedCount(), fw::kMaxPicturesPerFeed + 8);
  Pass(next);
  EXPECT_EQ(FetchedCount(), fw::kMaxPicturesPerFeed + 10);
  EXPECT_EQ(RequestsFor("/img/"), static_cast<size_t>(fw::kMaxPicturesPerFeed + 10));
}

TEST_F(ArticleImages, AFullTempFolderLosesUnlistedPicturesOldestFirstButNeverListedOnes) {
  namespace fs = std::filesystem;
  const auto now = fs::file_time_type::clock::now();
  const auto write = [&](const std::string& name, size_t bytes, int ageSeconds) {
    fs::last_write_time(dir.Write("temp/" + name, std::string(bytes, 'x')),
                        now - std::chrono::seconds(ageSeconds));
  };
  write("image_2.gif", 40, 400);  // the oldest, but the listed article below uses it
  write("image_1.gif", 40, 300);
  write("image_3.gif", 40, 200);
  write("temp.xml", 1000, 500);  // not a picture: neither counted nor deleted
  fw::TItem listed;
  listed.id = "listed";
  listed.imageUrl = "http://pictures.test/a.gif";
  listed.imageNumber = 2;
  state.articleList.articles.push_back(listed);
  AddArticle(server.Url("/img/b.gif"));
  AddArticle(server.Url("/img/c.gif"));

  // 120 bytes of pictures; each download needs room for 20 within 100.
  fw::TPicturePass pass;
  pass.maxTempBytes = 100;
  pass.maxPictureBytes = 20;
  fw::TPictureCycle cycle;
  Pass(cycle, pass);
  EXPECT_EQ(fw::ListPlainFiles(dir.File("temp")),
            (std::vector<std::string>{"image_2.gif", "image_4.gif", "image_5.gif", "temp.xml"}));
  // The new pictures took numbers after every file found.
  EXPECT_EQ(state.articleList.articles[1].imageNumber, 4);
  EXPECT_EQ(state.articleList.articles[2].imageNumber, 5);

  // Only listed pictures left, and no room: nothing is deleted and nothing fetched.
  AddArticle(server.Url("/img/d.gif"));
  pass.maxTempBytes = 60;
  Pass(cycle, pass);
  EXPECT_EQ(state.articleList.articles[3].imageNumber, 0);
  EXPECT_EQ(RequestsFor("/img/d.gif"), 0u);
  EXPECT_EQ(fw::ListPlainFiles(dir.File("temp")).size(), 4u);
}

TEST_F(ArticleImages, AFailingOrTricklingPictureIsTriedOncePerCycle) {
  AddArticle(server.Url("/broken/a.gif"));
  AddArticle(server.Url("/trickle/b.gif"));
  fw::TPicturePass pass;
  pass.pictureTimeoutMs = 300;
  for (int cycleNumber = 1; cycleNumber <= 2; ++cycleNumber) {
    SCOPED_TRACE("cycle " + std::to_string(cycleNumber));
    fw::TPictureCycle cycle;
    for (int passNumber = 0; passNumber < 3; ++passNumber) Pass(cycle, pass);
    EXPECT_EQ(RequestsFor("/broken/"), static_cast<size_t>(cycleNumber));
    EXPECT_EQ(RequestsFor("/trickle/"), static_cast<size_t>(cycleNumber));
    for (const fw::TItem& a : state.articleList.articles) {
      EXPECT_EQ(a.imageNumber, 0) << a.imageUrl;
      EXPECT_EQ(a.imageFailures, cycleNumber) << a.imageUrl;
    }
  }
}

// What stays of temp/ at the end of a run that keeps the pictures 2, 5 and 7: with saveXml only the pictures
// the run added and does not keep go; otherwise every file of the program's goes but those pictures, and
// files of other names stay.
TEST(PictureFiles, TheEndOfARunDeletesWhatNoListedOrPrintedArticleShows) {
  const struct {
    const char* what;
    std::function<int(const std::string&, const std::vector<std::string>&, const std::set<int32_t>&)> clean;
    int deleted;
    std::vector<std::string> left;
  } cases[] = {
      {"what was there stays",
       fw::DeleteNewPictures,
       4,
       {"image_1.jpg", "image_2.png", "image_5.PNG", "image_7.webp", "image_9.svg", "image_x.jpg",
        "notes.txt", "temp.xml"}},
      {"only what is kept stays",
       [](const std::string& dir, const std::vector<std::string>&, const std::set<int32_t>& keep) {
         return fw::DeleteTempFilesExcept(dir, keep);
       },
       6,
       {"image_2.png", "image_5.PNG", "image_7.webp", "image_9.svg", "image_x.jpg", "notes.txt"}},
  };
  for (const auto& c : cases) {
    fwtest::TTempDir dir;
    for (const char* name : {"image_1.jpg", "image_2.png", "notes.txt", "image_x.jpg"}) {
      dir.Write(name, "old");
    }
    const std::vector<std::string> before = fw::ListPlainFiles(dir.Path());
    for (const char* name : {"image_3.jpg", "image_4.Gif", "image_5.PNG", "temp.xml", "image_6.jpeg",
                             "image_7.webp", "image_8", "image_9.svg"}) {
      dir.Write(name, "new");
    }
    EXPECT_EQ(c.clean(dir.Path(), before, {2, 5, 7}), c.deleted) << c.what;
    EXPECT_EQ(fw::ListPlainFiles(dir.Path()), c.left) << c.what;
  }
}

// temp/ may be a link to a folder of the user's own files: the clean-up at the end of a run removes the
// program's files there and nothing else, and follows no link inside it.
TEST(PictureFiles, TheCleanUpOfALinkedTempFolderRemovesOnlyTheProgramsFilesAndFollowsNoLink) {
  namespace fs = std::filesystem;
  fwtest::TTempDir dir;
  const std::vector<std::string> programs = {"temp.xml",
                                             fw::FeedDownloadFileName(3),
                                             fw::PictureDownloadFileName(0),
                                             "image_4.jpg",
                                             fw::CheckDownloadFileName(12),
                                             fw::KeptDocumentFileName(1796650000123),
                                             "image_8",
                                             "image_2.png" /* spared below */};
  const std::vector<std::string> users = {"thesis.txt",
                                          "notes.md",
                                          "feed-.xml",
                                          "feed-1.xml.bak",
                                          "temp.xml~",
                                          "Temp.xml",
                                          "x1.xml",
                                          ".xml",
                                          "image_1.txt",
                                          "picture-a.part",
                                          "check-1.download.txt",
                                          "2024 plan.xml"};
  for (const auto& name : programs) EXPECT_TRUE(fw::IsProgramTempFileName(name)) << name;
  for (const auto& name : users) {
    EXPECT_FALSE(fw::IsProgramTempFileName(name)) << name;
    dir.Write("documents/" + name, "the user's " + name);
  }
  for (const auto& name : programs) dir.Write("documents/" + name, "downloaded");
  dir.Write("elsewhere/picture.jpg", "a picture of the user's");
  dir.Write("elsewhere/own/keep.txt", "in a folder of the user's");
  fs::create_directory(dir.File("home"));
  fs::create_directory_symlink(dir.File("documents"), dir.File("home/temp"));
  // Links inside: with a program's name they go themselves; others stay. A folder is never entered.
  fs::create_symlink(dir.File("elsewhere/picture.jpg"), dir.File("documents/image_9.jpg"));
  fs::create_directory_symlink(dir.File("elsewhere/own"), dir.File("documents/feed-7.xml"));
  fs::create_symlink(dir.File("elsewhere/picture.jpg"), dir.File("documents/my picture"));
  fs::create_directory(dir.File("documents/image_5.jpg"));

  EXPECT_EQ(fw::DeleteTempFilesExcept(dir.File("home/temp"), {2}), static_cast<int>(programs.size()) - 1 + 2);

  std::vector<std::string> left = users;
  left.insert(left.end(), {"image_2.png", "image_5.jpg", "my picture"});
  std::sort(left.begin(), left.end());
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir.File("documents"))) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, left);
  for (const auto& name : users) EXPECT_EQ(dir.Read("documents/" + name), "the user's " + name);
  EXPECT_TRUE(fs::is_symlink(dir.File("home/temp")));
  EXPECT_EQ(dir.Read("elsewhere/picture.jpg"), "a picture of the user's");
  EXPECT_EQ(dir.Read("elsewhere/own/keep.txt"), "in a folder of the user's");
}

// Pictures of several servers download side by side, at most two per server, and are still numbered in list
// order whatever order they arrive in; a failure among them takes no number.
TEST_F(ArticleImages, PicturesDownloadSideBySideAndAreNumberedInListOrder) {
  struct TSlow {
    fwtest::TTestServer server;
    std::atomic<int> inFlight{0}, most{0};
  };
  std::vector<std::unique_ptr<TSlow>> servers;
  std::atomic<int> allInFlight{0}, allMost{0};
  const auto raise = [](std::atomic<int>& now, std::atomic<int>& most) {
    const int n = ++now;
    for (int m = most; n > m && !most.compare_exchange_weak(m, n);) {
    }
  };
  for (int s = 0; s < 3; ++s) {
    auto slow = std::make_unique<TSlow>();
    TSlow* c = slow.get();
    c->server.Routes().Get(R"(/pic/(\d+)\.gif)", [c, &raise, &allInFlight, &allMost](
                                                     const httplib::Request& req, httplib::Response& res) {
      raise(c->inFlight, c->most);
      raise(allInFlight, allMost);
      const int number = std::stoi(req.matches[1]);
      // Later articles answer first.
      std::this_thread::sleep_for(std::chrono::milliseconds(300 - 20 * number));
      --allInFlight;
      --c->inFlight;
      if (number == 4) {
        res.status = 500;
        return;
      }
      res.set_content("GIF89a" + std::to_string(number), "image/gif");
    });
    c->server.Start();
    servers.push_back(std::move(slow));
  }
  for (int n = 0; n < 9; ++n)
    AddArticle(servers[static_cast<size_t>(n % 3)]->server.Url("/pic/" + std::to_string(n) + ".gif"));
  state.config.settings.maxParallelDownloads = 6;
  Pass();
  EXPECT_GE(allMost, 3);
  EXPECT_LE(allMost, 6);
  for (const auto& s : servers) EXPECT_LE(s->most, 2);
  int32_t expected = 1;
  for (size_t n = 0; n < 9; ++n) {
    if (n == 4) {
      EXPECT_EQ(state.articleList.articles[n].imageNumber, 0);
      EXPECT_EQ(state.articleList.articles[n].imageFailures, 1);
      continue;
    }
    EXPECT_EQ(state.articleList.articles[n].imageNumber, expected) << n;
    EXPECT_EQ(dir.Read("temp/image_" + std::to_string(expected) + ".gif"), "GIF89a" + std::to_string(n));
    ++expected;
  }
  EXPECT_EQ(state.articleList.nextImageNumber, 9);
  for (const std::string& name : fw::ListPlainFiles(dir.File("temp")))
    EXPECT_EQ(name.find(".part"), std::string::npos);
}
