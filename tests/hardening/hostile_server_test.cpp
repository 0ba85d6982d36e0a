// feedwarden-scan against servers and documents that misbehave: each hostile feed fails or yields what it
// can with a log line, the pass goes on to the next feed, memory stays bounded, nothing is written outside
// the home folder, nothing the document names is read, and the next pass works.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "core/text.h"
#include "helpers/gzip.h"
#include "helpers/run_command.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"

// ThreadSanitizer's shadow memory is several times what the program itself uses, so the memory bound is
// checked in the other builds only (AddressSanitizer's stays well inside it).
#if defined(__SANITIZE_THREAD__)
#define FW_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FW_THREAD_SANITIZER 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

#ifdef FW_THREAD_SANITIZER
constexpr long kPeakBoundKiB = 0;
#else
constexpr long kPeakBoundKiB = 300 * 1024;
#endif

struct TRun {
  int status = -1;
  std::string out;
  std::string err;
  long peakKiB = -1;
};

// One pass of feedwarden-scan in a fresh working folder, measured by time(1): its peak resident set.
// The test CA is trusted the way a user trusts a private authority, so that the wrong-host server fails on
// its name alone.
TRun RunScan(const fwtest::TTempDir& dir, const std::string& caFile) {
  fs::create_directories(dir.File("cwd"));
  const std::string command = "cd '" + dir.File("cwd") + "' && FEEDWARDEN_HOME='" + dir.File("home") +
                              "' XDG_RUNTIME_DIR='" + dir.Path() + "' SSL_CERT_FILE='" + caFile +
                              "' /usr/bin/time -f %M -o '" + dir.File("peak.txt") +
                              "' '" FEEDWARDEN_SCAN_BINARY "' 2>'" + dir.File("stderr.txt") + "'";
  TRun run;
  const fwtest::TCommandOutput output = fwtest::RunCommand(command);
  run.status = output.status;
  run.out = output.out;
  run.err = dir.Read("stderr.txt");
  const std::string peak = dir.Read("peak.txt");
  // time(1) puts a note first when the command failed; the figure is the last line.
  const size_t last = peak.find_last_of('\n', peak.size() >= 2 ? peak.size() - 2 : 0);
  run.peakKiB =
      std::atol(peak.c_str() + (last == std::string::npos || last + 1 >= peak.size() ? 0 : last + 1));
  return run;
}

size_t CountLines(const std::string& text, const std::string& part) {
  size_t n = 0;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos ? 1 : 0;
  return n;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

struct TCase {
  const char* name;
  const char* path;     // on the hostile server
  bool showAll;         // the hostile feed's articles are admitted whatever they say
  const char* logLine;  // a part of the one line that explains the feed's failure; empty when it yields
};

// Everything the hostile server serves. Handlers stop on their own so that the server can shut down.
void AddHostileRoutes(httplib::Server& routes) {
  routes.Get("/trickle.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/rss+xml", [](size_t, httplib::DataSink& sink) {
      for (int i = 0; i < 60; ++i) {
        if (!sink.write("<", 1)) return false;
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      sink.done();
      return true;
    });
  });
  routes.Get("/endless.xml", [](const httplib::Request&, httplib::Response& res) {
    auto sent = std::make_shared<size_t>(0);
    res.set_chunked_content_provider("application/rss+xml", [sent](size_t, httplib::DataSink& sink) {
      static const std::string chunk = Repeat("<item><title>more</title></item>", 2048);
      if (*sent > (size_t{256} << 20) || !sink.write(chunk.data(), chunk.size())) return false;
      *sent += chunk.size();
      return true;
    });
  });
  routes.Get("/loop.xml",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop.xml"); });
  routes.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    res.set_redirect(n < 50 ? "/hop/" + std::to_string(n + 1) : "/good.xml");
  });
  routes.Get("/huge.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(size_t{2} << 30, "application/rss+xml",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               static const std::string chunk(65536, ' ');
                               return offset < (size_t{64} << 20) && sink.write(chunk.data(), chunk.size());
                             });
  });
  routes.Get("/cut.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(
        100000, "application/rss+xml", [](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset > 0) return false;  // hang up after the first piece
          const std::string piece = "<rss><channel><item><title>Cut</title><link>http://cut.test/1</link>";
          return sink.write(piece.data(), piece.size());
        });
  });
  // The large documents are made before the server starts: made per request, they could take longer than the
  // one-second read time-out of the test's settings on a loaded machine.
  auto deep = std::make_shared<const std::string>(
      "<rss><channel><item><title>Deep</title><link>http://deep.test/1</link><description>" +
      Repeat("<x>", 1000000) + "deep" + Repeat("</x>", 1000000) + "</description></item></channel></rss>");
  routes.Get("/deep.xml", [deep](const httplib::Request&, httplib::Response& res) {
    res.set_content(*deep, "application/rss+xml");
  });
  auto many = std::make_shared<std::string>("<rss><channel>");
  for (int i = 0; i < 100000; ++i) {
    *many += "<item><title>Item " + std::to_string(i) + "</title><link>http://many.test/" +
             std::to_string(i) + "</link></item>";
  }
  *many += "</channel></rss>";
  routes.Get("/many.xml", [many](const httplib::Request&, httplib::Response& res) {
    res.set_content(*many, "application/rss+xml");
  });
  // Every item admitted, each checked against all admitted before it from the same document: a walk over
  // them made this minutes of work.
  auto manyShown = std::make_shared<std::string>("<rss><channel>");
  for (int i = 0; i < 30000; ++i) {
    *manyShown += "<item><title>Shown " + std::to_string(i) + "</title><link>http://shown.test/" +
                  std::to_string(i) + "</link></item>";
  }
  *manyShown += "</channel></rss>";
  routes.Get("/many-shown.xml", [manyShown](const httplib::Request&, httplib::Response& res) {
    res.set_content(*manyShown, "application/rss+xml");
  });
  // 100 articles with links of 40 KB: kept whole, the shown list would gain 4 MB a cycle; each link, too
  // long to lead anywhere, is left out where its article is admitted instead.
  auto longLinks = std::make_shared<std::string>("<rss><channel>");
  for (int i = 0; i < 100; ++i) {
    *longLinks += "<item><title>Long " + std::to_string(i) + "</title><link>http://long.test/" +
                  std::string(40000, 'x') + std::to_string(i) + "</link></item>";
  }
  *longLinks += "</channel></rss>";
  routes.Get("/longlinks.xml", [longLinks](const httplib::Request&, httplib::Response& res) {
    res.set_content(*longLinks, "application/rss+xml");
  });
  routes.Get("/control.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<rss><channel><item><title>Bell\x07 and \x1b]0;title\x07 \x1b[2J cleared \xc2\x9d"
        "0;c1\xc2\x9c "
        "\xc2\x90q\xc2\x9c</title>"
        "<link>http://control.test/\x1b[31m1</link><description>\x1b[5mblink</description></item>"
        "</channel></rss>",
        "application/rss+xml");
  });
  routes.Get("/laughs.xml", [](const httplib::Request&, httplib::Response& res) {
    std::string dtd = "<!DOCTYPE rss [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
      dtd += "<!ENTITY lol" + std::to_string(i) + " \"" + Repeat("&lol" + std::to_string(i - 1) + ";", 10) +
             "\">";
    }
    res.set_content(dtd +
                        "]><rss><channel><item><title>Laughs &lol9;</title><link>http://laughs.test/1</link>"
                        "</item></channel></rss>",
                    "application/rss+xml");
  });
  routes.Get("/xxe.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">"
        "<!ENTITY % dtd SYSTEM \"file:///etc/passwd\"> %dtd;]>"
        "<rss><channel><item><title>Entity &xxe; here</title><link>http://xxe.test/1</link>"
        "<description>&xxe;</description></item></channel></rss>",
        "application/rss+xml");
  });
  routes.Get("/escape.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<rss xmlns:media=\"http://search.yahoo.com/mrss/\"><channel>"
        "<item><title>Up one</title><link>http://escape.test/1</link>"
        "<enclosure url=\"../../../../../../../../../tmp/feedwarden-escape.jpg\"/></item>"
        "<item><title>Up two</title><link>http://escape.test/2</link>"
        "<media:thumbnail url=\"img/..%2F..%2F..%2F..%2Fescape.jpg\"/></item>"
        "</channel></rss>",
        "application/rss+xml");
  });
  // A feed the program must never show: it travels only with an answer that is an error.
  routes.Get("/moved.xml", [](const httplib::Request&, httplib::Response& res) {
    res.status = 301;  // and no Location
    res.set_content(
        "<rss><channel><item><title>Moved</title><link>http://must-not-show.test/1</link></item>"
        "</channel></rss>",
        "application/rss+xml");
  });
  // Small on the wire, large in the parser: one tag with three million attributes of the same name, and a
  // 1 MiB declared default value that six million tags would each receive.
  const auto gzipped = [&routes](const char* path, std::shared_ptr<const std::string> body) {
    routes.Get(path, [body](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(*body, "application/rss+xml");
    });
  };
  gzipped("/same-names.xml",
          std::make_shared<const std::string>(
              fwtest::Gzip("<rss><channel><item><title" + Repeat(" t=\"\"", 3000000) +
                           ">Same names</title><link>http://names.test/1</link></item></channel></rss>")));
  gzipped("/defaults.xml",
          std::make_shared<const std::string>(fwtest::Gzip(
              "<!DOCTYPE rss [<!ATTLIST e a CDATA \"" + std::string(1 << 20, 'd') +
              "\">]><rss><channel><item><title>Defaults</title><link>http://defaults.test/1</link>" +
              Repeat("<e/>", 6000000) + "</item></channel></rss>")));
  // A channel that names itself with megabytes: the configuration, rewritten at every save, keeps a bounded
  // title and no site address.
  gzipped(
      "/big-channel.xml",
      std::make_shared<const std::string>(fwtest::Gzip(
          "<rss><channel><title>" + std::string(4 << 20, 't') + "</title><link>http://big.test/" +
          std::string(4 << 20, 'l') +
          "</link><item><title>Big channel</title><link>http://big.test/1</link></item></channel></rss>")));
  // 200 levels of relative xml:base of 8 KB each (1.6 MB, 20 KB on the wire): resolved level by level, each
  // would hold the whole chain above it.
  gzipped("/nested-bases.xml",
          std::make_shared<const std::string>(fwtest::Gzip(
              "<rss><channel>" + Repeat("<div xml:base=\"" + std::string(8000, 'b') + "/\">", 200) +
              "<item><title>Based</title><link>a.html</link></item>" + Repeat("</div>", 200) +
              "</channel></rss>")));
  // One article with a new title of 24 MiB each pass (24 KB gzipped): kept whole, memory and the reading
  // list would gain 24 MiB a cycle; the title is cut where the article is admitted.
  routes.Get("/hugetitle.xml", [](const httplib::Request&, httplib::Response& res) {
    static std::atomic<int> served{0};
    const std::string n = std::to_string(++served);
    res.set_header("Content-Encoding", "gzip");
    res.set_content(fwtest::Gzip("<rss><channel><item><title>" + n + std::string(size_t{24} << 20, 't') +
                                 "</title><link>http://title.test/" + n + "</link></item></channel></rss>"),
                    "application/rss+xml");
  });
  routes.Get(R"(/.*\.jpg)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("\xFF\xD8\xFF", "image/jpeg");
  });
}

class HostileServer : public testing::TestWithParam<TCase> {
 protected:
  static void SetUpTestSuite() {
    certsDir = new fwtest::TTempDir;
    certs = new fwtest::TTestCertificates(certsDir->Path());
    server = new fwtest::TTestServer;
    AddHostileRoutes(server->Routes());
    server->Routes().Get("/good.xml", [](const httplib::Request&, httplib::Response& res) {
      const int n = ++goodServed;
      res.set_content("<rss><channel><item><title>Good " + std::to_string(n) +
                          "</title><link>http://good.test/" + std::to_string(n) +
                          "</link></item></channel></rss>",
                      "application/rss+xml");
    });
    server->Start();
    wrongHost = new fwtest::TTestServer(certs->wrongHostCert, certs->wrongHostKey);
    wrongHost->Routes().Get("/wrong.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<rss><channel><item><title>Wrong</title><link>http://wrong.test/1</link></item></channel>"
          "</rss>",
          "application/rss+xml");
    });
    wrongHost->Start();
  }
  static void TearDownTestSuite() {
    delete wrongHost;
    delete server;
    delete certs;
    delete certsDir;
  }

  static std::string FeedUrl(const TCase& c) {
    return std::string(c.path) == "/wrong.xml" ? wrongHost->Url(c.path) : server->Url(c.path);
  }

  static inline fwtest::TTempDir* certsDir = nullptr;
  static inline fwtest::TTestCertificates* certs = nullptr;
  static inline fwtest::TTestServer* server = nullptr;
  static inline fwtest::TTestServer* wrongHost = nullptr;
  static inline std::atomic<int> goodServed{0};
};

TEST_P(HostileServer, FailsThatFeedAloneWithinBoundsAndTheNextPassWorks) {
  const TCase& c = GetParam();
  const std::string url = FeedUrl(c);
  fwtest::TTempDir dir;
  dir.Write("home/data/commonwords.dat", "THE\r\nFOR\r\n");
  dir.Write("home/feedwarden.conf",
            "[main]\ndownloadTimeoutSeconds=1\nshowRelevance=40\n"
            "[rss]\nfeedCount=2\nfeed.0.url=" +
                url + "\nfeed.0.showAllArticles=" + (c.showAll ? "1" : "0") +
                "\nfeed.1.url=" + server->Url("/good.xml") + "\nfeed.1.showAllArticles=1\n");

  std::string passwd;
  {
    std::ifstream in("/etc/passwd");
    std::getline(in, passwd);
  }
  std::string lastGood;
  size_t admitted = 0;  // articles printed by the passes so far
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    const auto started = std::chrono::steady_clock::now();
    const TRun run = RunScan(dir, certs->caFile);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    EXPECT_EQ(run.status, 0) << run.err;
    // The pass went on to the next feed and admitted its article, a new one each pass.
    const size_t good = run.out.find("\thttp://good.test/");
    ASSERT_NE(good, std::string::npos) << run.out << run.err;
    const std::string goodLink = run.out.substr(good + 1, run.out.find('\t', good + 1) - good - 1);
    EXPECT_NE(goodLink, lastGood);
    lastGood = goodLink;
    // The figures for the record: what the log said about the hostile feed, and the peak.
    std::stringstream log(run.err);
    for (std::string line; std::getline(log, line);) {
      if (line.find(url) != std::string::npos && line.find("Scanning feed") == std::string::npos) {
        std::printf("[ %s pass %d ] %s\n", c.name, pass, line.c_str());
      }
    }
    std::printf("[ %s pass %d ] peak %ld KiB, %lld ms\n", c.name, pass, run.peakKiB,
                static_cast<long long>(ms));
    EXPECT_EQ(run.out.find("must-not-show.test"), std::string::npos) << run.out;
    EXPECT_EQ(CountLines(run.err, "Finished scanning feed " + server->Url("/good.xml")), 1u) << run.err;
    if (*c.logLine != '\0') {
      EXPECT_EQ(CountLines(run.err, std::string(c.logLine)), 1u) << run.err;
    }
    // The certificate chain is trusted: the wrong-host feed fails on the host name, not on its issuer.
    EXPECT_EQ(run.err.find("issuer"), std::string::npos) << run.err;
    EXPECT_GT(run.peakKiB, 0);
    if (kPeakBoundKiB > 0) {
      EXPECT_LT(run.peakKiB, kPeakBoundKiB) << "peak resident set in KiB";
    }
    // Nothing a feed sends drives the terminal: no escape, bell or C1 control (here the operating system
    // command and device control string, as UTF-8) reaches standard output or the log.
    for (const std::string control : {"\x1b", "\x07", "\xc2\x9d", "\xc2\x90"}) {
      EXPECT_EQ(run.out.find(control), std::string::npos) << "control character in output: " << run.out;
      EXPECT_EQ(run.err.find(control), std::string::npos) << "control character in log";
    }
    // The configuration stays small, whatever the feed calls itself.
    EXPECT_LT(fs::file_size(dir.File("home/feedwarden.conf")), 64u << 10) << "bytes in feedwarden.conf";
    // The list of links shown recently stays small whatever the links are like: it holds a line for each
    // article admitted, which a document of thousands of items makes many, but each line is short.
    admitted += std::max(CountLines(run.out, "\t"), CountLines(run.err, ": New article = "));
    const std::string shown = dir.File("home/data/shownfeedurls.dat");
    if (fs::exists(shown)) {
      EXPECT_LT(fs::file_size(shown), (2u << 20) + 64 * admitted) << "bytes in shownfeedurls.dat";
    }
    // Nor does the reading list, whatever the articles' fields are like and however many they are.
    const std::string reading = dir.File("home/data/readinglist.dat");
    if (fs::exists(reading)) {
      EXPECT_LT(fs::file_size(reading), 2u << 20) << "bytes in readinglist.dat";
    }
    // Nothing the document named was read into what the program shows or keeps.
    if (!passwd.empty()) {
      EXPECT_EQ(run.out.find(passwd), std::string::npos);
    }
  }
  // Written only inside the home folder: the working folder stays empty, the test folder holds what the
  // test made, and pictures are the program's own names.
  EXPECT_TRUE(fs::is_empty(dir.File("cwd")));
  std::vector<std::string> top;
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    top.push_back(entry.path().filename().string());
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"cwd", "home", "peak.txt", "stderr.txt"}));
  EXPECT_FALSE(fs::exists("/tmp/feedwarden-escape.jpg"));
  for (const auto& entry : fs::recursive_directory_iterator(dir.File("home"))) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (entry.path().parent_path().filename() == "temp") {
      EXPECT_TRUE(name == "temp.xml" || name.rfind("image_", 0) == 0) << entry.path();
    }
    if (!passwd.empty()) {
      EXPECT_EQ(dir.ReadFile(entry.path().string()).find(passwd), std::string::npos) << entry.path();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileServer,
    testing::Values(TCase{"TrickleOneByteASecond", "/trickle.xml", false, "Error downloading"},
                    TCase{"BodyWithoutEnd", "/endless.xml", false, "Error downloading"},
                    TCase{"RedirectLoop", "/loop.xml", false, "Error downloading"},
                    TCase{"FiftyRedirects", "/hop/1", false, "Error downloading"},
                    TCase{"TwoGigabyteLength", "/huge.xml", false, "Error downloading"},
                    TCase{"ClosedMidBody", "/cut.xml", false, "Error downloading"},
                    TCase{"WrongHostCertificate", "/wrong.xml", false, "Error downloading"},
                    TCase{"NestedAMillionDeep", "/deep.xml", true, ""},
                    TCase{"HundredThousandItems", "/many.xml", false, ""},
                    TCase{"ThirtyThousandItemsAllShown", "/many-shown.xml", true, ""},
                    TCase{"BillionLaughs", "/laughs.xml", true, ""},
                    TCase{"ExternalEntity", "/xxe.xml", true, ""},
                    TCase{"PictureAddressClimbsUp", "/escape.xml", true, ""},
                    TCase{"HugeLinks", "/longlinks.xml", true, ""},
                    TCase{"NewHugeTitleEachPass", "/hugetitle.xml", true, ""},
                    TCase{"TerminalControlCharacters", "/control.xml", true, ""},
                    TCase{"MovedWithoutLocation", "/moved.xml", true, "Error downloading"},
                    TCase{"ThreeMillionSameNameAttributes", "/same-names.xml", true, ""},
                    TCase{"DefaultValueIntoSixMillionTags", "/defaults.xml", true, ""},
                    TCase{"ChannelTitleOfMegabytes", "/big-channel.xml", true, ""},
                    TCase{"NestedRelativeBases", "/nested-bases.xml", true, ""}),
    [](const testing::TestParamInfo<TCase>& info) { return std::string(info.param.name); });

// The picture files of a folder (image_*) with their contents.
std::map<std::string, std::string> PictureFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.rfind("image_", 0) == 0)
      files[name] = fwtest::TTempDir::ReadFile(entry.path());
  }
  return files;
}

// A feed of many articles whose pictures travel as a few KB of gzip each and would unpack to 4 MiB, sent
// compressed whether asked or not, and kept articles with pictures of their own. A run fetches at most a
// cycle's share of pictures, stores each as it was sent, and leaves in temp/ only the pictures of the
// articles it listed: an earlier run's pictures of no listed article go, and so do the kept articles' (their
// files do not name them). A second run fetches none of the listed pictures again.
TEST(PictureFlood, TempStaysBoundedAndKeepsOnlyTheListedArticlesPictures) {
  constexpr int kArticles = 120;
  constexpr int kKept = 5;
  constexpr size_t kPicturesPerCycle = 100;
  const std::string picture = fwtest::Gzip("\xFF\xD8\xFF" + std::string(4 << 20, '\0'));
  std::atomic<int> askedForCompression{0};
  fwtest::TTestServer server;
  server.Routes().Get("/pictures.xml", [&server](const httplib::Request&, httplib::Response& res) {
    std::string feed = "<rss><channel>";
    for (int i = 0; i < kArticles; ++i) {
      const std::string n = std::to_string(i);
      feed += "<item><title>Picture " + n + "</title><link>http://flood.test/" + n +
              "</link><enclosure url=\"" + server.Url("/gz/" + n + ".jpg") + "\"/></item>";
    }
    res.set_content(feed + "</channel></rss>", "application/rss+xml");
  });
  server.Routes().Get(R"(/gz/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    if (!req.get_header_value("Accept-Encoding").empty()) ++askedForCompression;
    res.set_header("Content-Encoding", "gzip");
    res.set_content(picture, "image/jpeg");
  });
  server.Routes().Get(R"(/kept/.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("KEPT", "image/jpeg");
  });
  server.Start();

  fwtest::TTempDir dir;
  dir.Write("home/data/commonwords.dat", "THE\r\nFOR\r\n");
  dir.Write("home/feedwarden.conf", "[main]\ndownloadTimeoutSeconds=5\n[rss]\nfeedCount=1\nfeed.0.url=" +
                                        server.Url("/pictures.xml") + "\nfeed.0.showAllArticles=1\n");
  // Kept articles rank first, so their pictures are among the first fetched; the run does not print them.
  for (int i = 0; i < kKept; ++i) {
    const std::string n = std::to_string(i);
    dir.Write("home/articles/kept" + n, "http://kept.test/" + n + "\r\nKept " + n + "\r\nKept\r\ntext\r\n" +
                                            server.Url("/kept/" + n + ".jpg") +
                                            "\r\n150\r\n5\r\n2026-01-02 03:04:05\r\n");
  }
  // Left by an earlier run, of articles listed no more.
  dir.Write("home/temp/image_1.jpg", "an earlier run's picture");
  dir.Write("home/temp/image_7.png", "another");
  const std::string temp = dir.File("home/temp");

  const auto requests = [&server](const std::string& prefix) {
    const auto all = server.Requests();
    return static_cast<size_t>(std::count_if(
        all.begin(), all.end(), [&](const std::string& r) { return r.rfind("GET " + prefix, 0) == 0; }));
  };
  const TRun first = RunScan(dir, "");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(CountLines(first.out, "\thttp://flood.test/"), size_t{kArticles});
  const size_t flood = requests("/gz/");
  EXPECT_EQ(requests("/kept/"), size_t{kKept});
  EXPECT_GE(flood, 30u);
  EXPECT_LE(flood + kKept, kPicturesPerCycle);
  EXPECT_EQ(askedForCompression, 0);
  std::printf(
      "[ PictureFlood ] %zu flood pictures and %d kept articles' pictures fetched, %zu bytes each as sent\n",
      flood, kKept, picture.size());

  // Every picture left is a listed article's, as it was sent.
  const std::map<std::string, std::string> afterFirst = PictureFiles(temp);
  EXPECT_EQ(afterFirst.size(), flood);
  for (const auto& [name, content] : afterFirst) EXPECT_EQ(content, picture) << name;

  // Nothing new to print: the listed articles keep their pictures and the rest of theirs are fetched; the
  // kept articles' pictures are fetched again and removed again.
  const TRun second = RunScan(dir, "");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(requests("/kept/"), size_t{2 * kKept});
  const std::map<std::string, std::string> afterSecond = PictureFiles(temp);
  for (const auto& [name, content] : afterFirst) EXPECT_EQ(afterSecond.count(name), 1u) << name;
  for (const auto& [name, content] : afterSecond) EXPECT_EQ(content, picture) << name;
  EXPECT_EQ(afterSecond.size(), requests("/gz/"));
  std::set<std::string> asked;
  for (const std::string& r : server.Requests()) {
    if (r.rfind("GET /gz/", 0) == 0) {
      EXPECT_TRUE(asked.insert(r).second) << r << " was fetched twice";
    }
  }
}

}  // namespace
