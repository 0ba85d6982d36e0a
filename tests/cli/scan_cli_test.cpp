// feedwarden-scan end to end: a fresh home folder, feeds and pictures served from 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "core/file_util.h"
#include "core/single_instance.h"
#include "core/text.h"
#include "helpers/run_command.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"

namespace {

struct TRun {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::vector<std::string>> Lines() const {
    std::vector<std::vector<std::string>> lines;
    std::stringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(fw::SplitString(line, "\t"));
    return lines;
  }
};

TRun RunScan(const fwtest::TTempDir& dir, const std::string& args = "") {
  const std::string command = "FEEDWARDEN_HOME='" + dir.File("home") + "' XDG_RUNTIME_DIR='" + dir.Path() +
                              "' '" FEEDWARDEN_SCAN_BINARY "' " + args + " 2>'" + dir.File("stderr.txt") + "'";
  TRun run;
  const fwtest::TCommandOutput output = fwtest::RunCommand(command);
  run.status = output.status;
  run.out = output.out;
  run.err = dir.Read("stderr.txt");
  return run;
}

}  // namespace

TEST(ScanCli, OneCycleAdmitsByShowAllKeywordAndLearnedRelevanceThenRemembersTheLinks) {
  fwtest::TTestServer server;
  server.Routes().Get("/all.xml", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<rss><channel><item><title>Caf\xC3\xA9 opens</title><link>http://news.test/1</link>"
        "<description>Morning\tnews</description><enclosure url=\"" + server.Url("/img/p.jpg") + "\"/></item>"
        "</channel></rss>", "application/rss+xml");
  });
  server.Routes().Get("/picked.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<rss><channel>"
        "<item><title>Mars rover finds water</title><link>http://news.test/2</link></item>"
        "<item><title>Gardening tips for spring</title><link>http://news.test/3</link></item>"
        "<item><title>Volcano eruption update</title><link>http://news.test/4</link></item>"
        "</channel></rss>", "application/rss+xml");
  });
  server.Routes().Get(R"(/img/.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("\xFF\xD8\xFF", "image/jpeg");
  });
  server.Start();

  fwtest::TTempDir dir;
  dir.Write("home/data/commonwords.dat", "THE\r\nFOR\r\n");
  dir.Write("home/data/wordweightings.dat", "VOLCANO=100\r\nERUPTION=100\r\nUPDATE=60\r\n");
  dir.Write("home/feedwarden.conf",
            "[main]\nverboseOutput=true\nmaxWordWeight=100\nshowRelevance=40\nkeywordSetCount=1\n"
            "keywordSet.0.name=Space\nkeywordSet.0.keywords=mars,roverCRLF\n"
            "[rss]\nfeedCount=2\nfeed.0.url=" + server.Url("/all.xml") + "\nfeed.0.showAllArticles=1\n"
            "feed.1.url=" + server.Url("/picked.xml") + "\nfeed.1.keywordSets=SpaceCRLF\n");

  const TRun first = RunScan(dir);
  ASSERT_EQ(first.status, 0) << first.err;
  const auto lines = first.Lines();
  ASSERT_EQ(lines.size(), 3u) << first.out << first.err;
  // Sorted by relevance: the keyword match (101), the show-all article (100), the learned one.
  EXPECT_EQ(lines[0], (std::vector<std::string>{"101", "Keyword: MARS,ROVER", "Mars rover finds water",
                                                 "http://news.test/2", ""}));
  EXPECT_EQ(lines[1], (std::vector<std::string>{"100", "New article", "Caf\xC3\xA9 opens", "http://news.test/1",
                                                 server.Url("/img/p.jpg")}));
  ASSERT_EQ(lines[2].size(), 5u);
  EXPECT_EQ(lines[2][1].rfind("Article found, relevance=", 0), 0u);
  EXPECT_EQ(lines[2][2], "Volcano eruption update");
  EXPECT_TRUE(fw::FileExists(dir.File("home/temp/image_1.jpg")));
  EXPECT_NE(dir.Read("home/data/shownfeedurls.dat").find("http://news.test/4="), std::string::npos);
  EXPECT_EQ(dir.Read("home/feedwarden.conf").find("feed.0.lastRefresh=0"), std::string::npos);
  EXPECT_NE(dir.Read("home/feedwarden.conf").find("feed.0.lastRefresh="), std::string::npos);

  const TRun second = RunScan(dir);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_NE(second.err.find("URL http://news.test/2 has been shown recently, ignoring it"), std::string::npos);
}

TEST(ScanCli, HelpExplainsTheOutput) {
  fwtest::TTempDir dir;
  const TRun run = RunScan(dir, "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("tab-separated"), std::string::npos);
  EXPECT_FALSE(fw::FileExists(dir.File("home/feedwarden.conf")));
}

TEST(ScanCli, VersionAnswersWithoutTouchingTheHomeFolder) {
  fwtest::TTempDir dir;
  const TRun run = RunScan(dir, "--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "feedwarden-scan (Feedwarden) 2.10\n");
  EXPECT_FALSE(fw::FileExists(dir.File("home/feedwarden.conf")));
}

TEST(ScanCli, RefusesToRunWhileTheDesktopProgramRuns) {
  fwtest::TTempDir dir;
  // Stand in for the desktop program: listen where it listens.
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  const std::string path = fw::SingleInstanceSocketPath();
  unsetenv("XDG_RUNTIME_DIR");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  const TRun run = RunScan(dir);
  ::close(fd);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("desktop program is running"), std::string::npos);
  EXPECT_FALSE(fw::FileExists(dir.File("home/feedwarden.conf")));
}
