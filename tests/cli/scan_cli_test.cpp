// feedwarden-scan end to end: a fresh home folder, feeds and pictures served from 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/calibrated_model.h"
#include "core/data_files.h"
#include "core/file_util.h"
#include "core/home_lock.h"
#include "core/learned_transfer.h"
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

// Runs feedwarden-scan with dir as the session's runtime folder, on dir's home folder unless home is given.
TRun RunScan(const fwtest::TTempDir& dir, const std::string& args = "", const std::string& home = "") {
  const std::string command = "FEEDWARDEN_HOME='" + (home.empty() ? dir.File("home") : home) +
                              "' XDG_RUNTIME_DIR='" + dir.Path() + "' '" FEEDWARDEN_SCAN_BINARY "' " + args +
                              " 2>'" + dir.File("stderr.txt") + "'";
  TRun run;
  const fwtest::TCommandOutput output = fwtest::RunCommand(command);
  run.status = output.status;
  run.out = output.out;
  run.err = dir.Read("stderr.txt");
  return run;
}

// Stands in for the desktop program of the session whose runtime folder is dir: listens where it listens
// and holds the lock of the home folder it works on, as it does for its whole run.
class TDesktopStandIn {
 public:
  TDesktopStandIn(const fwtest::TTempDir& dir, const std::string& home) {
    holdsHome_ = homeLock_.Acquire(home, 0);
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    const std::string path = fw::SingleInstanceSocketPath();
    unsetenv("XDG_RUNTIME_DIR");
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 1) == 0;
  }
  ~TDesktopStandIn() { ::close(fd_); }
  TDesktopStandIn(const TDesktopStandIn&) = delete;
  TDesktopStandIn& operator=(const TDesktopStandIn&) = delete;
  bool Running() const { return listening_ && holdsHome_; }

 private:
  fw::THomeLock homeLock_;
  bool holdsHome_ = false;
  int fd_ = -1;
  bool listening_ = false;
};

}  // namespace

TEST(ScanCli, OneCycleAdmitsByShowAllKeywordAndLearnedRelevanceThenRemembersTheLinks) {
  fwtest::TTestServer server;
  server.Routes().Get("/all.xml", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<rss><channel><item><title>Caf\xC3\xA9 opens</title><link>http://news.test/1</link>"
        "<description>Morning\tnews</description><enclosure url=\"" +
            server.Url("/img/p.jpg") +
            "\"/></item>"
            "</channel></rss>",
        "application/rss+xml");
  });
  server.Routes().Get("/picked.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<rss><channel>"
        "<item><title>Mars rover finds water</title><link>http://news.test/2</link></item>"
        "<item><title>Gardening tips for spring</title><link>http://news.test/3</link></item>"
        "<item><title>Volcano eruption update</title><link>http://news.test/4</link></item>"
        "</channel></rss>",
        "application/rss+xml");
  });
  std::atomic<int> pictureRequests{0};
  server.Routes().Get(R"(/img/.*)", [&](const httplib::Request&, httplib::Response& res) {
    ++pictureRequests;
    res.set_content("\xFF\xD8\xFF", "image/jpeg");
  });
  server.Start();

  fwtest::TTempDir dir;
  dir.Write("home/data/commonwords.dat", "THE\r\nFOR\r\n");
  dir.Write("home/data/wordweightings.dat", "VOLCANO=100\r\nERUPTION=100\r\nUPDATE=60\r\n");
  dir.Write("home/feedwarden.conf",
            "[main]\nverboseOutput=true\nmaxWordWeight=100\nshowRelevance=40\nkeywordSetCount=1\n"
            "keywordSet.0.name=Space\nkeywordSet.0.keywords=mars,roverCRLF\n"
            "[rss]\nfeedCount=2\nfeed.0.url=" +
                server.Url("/all.xml") +
                "\nfeed.0.showAllArticles=1\n"
                "feed.1.url=" +
                server.Url("/picked.xml") + "\nfeed.1.keywordSets=SpaceCRLF\n");

  const TRun first = RunScan(dir);
  ASSERT_EQ(first.status, 0) << first.err;
  const auto lines = first.Lines();
  ASSERT_EQ(lines.size(), 3u) << first.out << first.err;
  // Sorted by relevance: the keyword match (101), the show-all article (100), the learned one.
  EXPECT_EQ(lines[0], (std::vector<std::string>{"101", "Keyword: MARS,ROVER", "Mars rover finds water",
                                                "http://news.test/2", ""}));
  EXPECT_EQ(lines[1], (std::vector<std::string>{"100", "New article", "Caf\xC3\xA9 opens",
                                                "http://news.test/1", server.Url("/img/p.jpg")}));
  ASSERT_EQ(lines[2].size(), 5u);
  EXPECT_EQ(lines[2][1].rfind("Article found, relevance=", 0), 0u);
  EXPECT_EQ(lines[2][2], "Volcano eruption update");
  // The feed copies go; the picture stays for the reading list.
  EXPECT_EQ(fw::ListPlainFiles(dir.File("home/temp")), std::vector<std::string>{"image_1.jpg"});
  EXPECT_NE(dir.Read("home/data/shownfeedurls.dat").find("http://news.test/4="), std::string::npos);
  EXPECT_EQ(dir.Read("home/feedwarden.conf").find("feed.0.lastRefresh=0"), std::string::npos);
  EXPECT_NE(dir.Read("home/feedwarden.conf").find("feed.0.lastRefresh="), std::string::npos);
  // The desktop program lists them at its next start.
  EXPECT_NE(dir.Read("home/data/readinglist.dat").find("Volcano eruption update"), std::string::npos);

  dir.Write("home/temp/image_9.png", "a picture of no listed article");
  const TRun second = RunScan(dir);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "");
  // The listed article kept its picture, so it was not fetched again.
  EXPECT_EQ(pictureRequests, 1);
  EXPECT_EQ(fw::ListPlainFiles(dir.File("home/temp")), std::vector<std::string>{"image_1.jpg"});
  EXPECT_NE(second.err.find("URL http://news.test/2 has been shown recently, ignoring it"),
            std::string::npos);
}

// A temp/ that links to a folder of the user's: the run downloads into it and, at its end, takes away its
// own files only.
TEST(ScanCli, AtItsEndALinkedTempFolderLosesOnlyTheProgramsFiles) {
  fwtest::TTestServer server;
  server.Routes().Get("/all.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<rss><channel><item><title>Linked</title><link>http://news.test/1</link></item></channel></rss>",
        "application/rss+xml");
  });
  server.Start();
  fwtest::TTempDir dir;
  dir.Write("documents/thesis.txt", "chapter one");
  dir.Write("documents/notes.md", "# notes");
  std::filesystem::create_directory(dir.File("home"));
  std::filesystem::create_directory_symlink(dir.File("documents"), dir.File("home/temp"));
  dir.Write("home/data/commonwords.dat", "THE\r\n");
  dir.Write("home/feedwarden.conf",
            "[rss]\nfeedCount=1\nfeed.0.url=" + server.Url("/all.xml") + "\nfeed.0.showAllArticles=1\n");

  const TRun run = RunScan(dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Linked"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("home/temp")));
  EXPECT_EQ(fw::ListFilesAndLinks(dir.File("documents")),
            (std::vector<std::string>{"notes.md", "thesis.txt"}));
  EXPECT_EQ(dir.Read("documents/thesis.txt"), "chapter one");
  EXPECT_EQ(dir.Read("documents/notes.md"), "# notes");
}

TEST(ScanCli, ACycleWhoseSavesFailExitsWithOne) {
  // The obstacle is put in place while the feed is fetched: after the home folder was loaded, before the
  // saves. A folder where the save must put a file stops it whatever the rights of the user running the test.
  const struct {
    const char* obstacle;  // in the home folder; empty for a cycle whose saves succeed
    int status;
  } cases[] = {{"", 0}, {"data/shownfeedurls.dat", 1}, {"data/readinglist.dat", 1}, {"feedwarden.conf", 1}};
  for (const auto& c : cases) {
    fwtest::TTempDir dir;
    const std::string obstacle = c.obstacle;
    fwtest::TTestServer server;
    server.Routes().Get("/all.xml", [&](const httplib::Request&, httplib::Response& res) {
      if (!obstacle.empty()) {
        std::filesystem::remove_all(dir.File("home/" + obstacle));
        std::filesystem::create_directories(dir.File("home/" + obstacle + "/in the way"));
      }
      res.set_content(
          "<rss><channel><item><title>Saved or not</title><link>http://news.test/1</link></item>"
          "</channel></rss>",
          "application/rss+xml");
    });
    server.Start();
    dir.Write("home/data/commonwords.dat", "THE\r\n");
    dir.Write("home/feedwarden.conf",
              "[rss]\nfeedCount=1\nfeed.0.url=" + server.Url("/all.xml") + "\nfeed.0.showAllArticles=1\n");

    const TRun run = RunScan(dir);
    EXPECT_EQ(run.status, c.status) << c.obstacle << "\n" << run.err;
    // What the cycle admitted is printed all the same.
    EXPECT_NE(run.out.find("Saved or not"), std::string::npos) << c.obstacle;
    if (c.status != 0) {
      EXPECT_NE(run.err.find(obstacle), std::string::npos) << run.err;
    }
  }
}

TEST(ScanCli, HelpExplainsTheOutput) {
  fwtest::TTempDir dir;
  const TRun run = RunScan(dir, "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("tab-separated"), std::string::npos);
  EXPECT_NE(run.out.find("cannot be saved"), std::string::npos);
  EXPECT_FALSE(fw::FileExists(dir.File("home/feedwarden.conf")));
}

TEST(ScanCli, VersionAnswersWithoutTouchingTheHomeFolder) {
  fwtest::TTempDir dir;
  const TRun run = RunScan(dir, "--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "feedwarden-scan (Feedwarden) 2.10\n");
  EXPECT_FALSE(fw::FileExists(dir.File("home/feedwarden.conf")));
}

// The desktop program's socket only takes a second desktop copy's hand-over; what keeps two programs apart
// is the home folder's lock. So a scan of another home folder runs beside it, and one of its own does not.
TEST(ScanCli, RunsBesideTheDesktopProgramOfAnotherHomeFolderButNotOnItsOwn) {
  fwtest::TTempDir dir;
  for (const char* home : {"home", "other home"}) {
    dir.Write(std::string(home) + "/feedwarden.conf", "[main]\n");
    dir.Write(std::string(home) + "/data/commonwords.dat", "THE\r\n");
  }
  const TDesktopStandIn desktop(dir, dir.File("home"));
  ASSERT_TRUE(desktop.Running());

  const TRun other = RunScan(dir, "", dir.File("other home"));
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.err.find("No feeds configured!"), std::string::npos) << other.err;

  const TRun own = RunScan(dir);
  EXPECT_EQ(own.status, 2);
  EXPECT_NE(own.err.find("is using the home folder " + dir.File("home")), std::string::npos) << own.err;
  EXPECT_EQ(dir.Read("home/feedwarden.conf"), "[main]\n");
}

// Two programs on one home folder would download into the same files and each save over the other.
TEST(ScanCli, AnotherProgramOnTheSameHomeFolderMakesItWaitAndThenEndWithTwo) {
  fwtest::TTempDir dir;
  TRun run;
  {
    fw::THomeLock other;  // another program holds the folder for the whole run
    ASSERT_TRUE(other.Acquire(dir.File("home"), 0));
    run = RunScan(dir);
  }
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("is using the home folder " + dir.File("home")), std::string::npos) << run.err;
  EXPECT_FALSE(fw::FileExists(dir.File("home/feedwarden.conf")));
  // Once it has let go, the folder is this program's.
  EXPECT_NE(RunScan(dir).status, 2);
}

// A run killed while it waits on a slow feed has already written what it logged before: the log reaches its
// file within a second even when no new line follows.
TEST(ScanCli, ARunKilledWhileItWaitsHasWrittenItsLog) {
  std::atomic<bool> started{false};
  std::atomic<bool> stop{false};
  fwtest::TTestServer server;
  fwtest::AddTricklingRoute(server.Routes(), "/slow.xml", started, stop);
  server.Start();
  fwtest::TTempDir dir;
  dir.Write("home/data/commonwords.dat", "THE\r\n");
  dir.Write("home/feedwarden.conf",
            "[main]\nverboseOutput=true\ndownloadTimeoutSeconds=60\n[rss]\nfeedCount=1\n"
            "feed.0.url=" +
                server.Url("/slow.xml") + "\n");
  const fwtest::TCommandOutput output = fwtest::RunCommand(
      "FEEDWARDEN_HOME='" + dir.File("home") + "' XDG_RUNTIME_DIR='" + dir.Path() +
      "' timeout -s KILL 4 '" FEEDWARDEN_SCAN_BINARY "' 2>'" + dir.File("stderr.txt") + "'");
  stop = true;
  EXPECT_TRUE(started);
  EXPECT_NE(output.status, 0);
  EXPECT_NE(dir.Read("stderr.txt").find("Searching all active feeds"), std::string::npos)
      << dir.Read("stderr.txt");
}

// ---- Export and import of the learned data ----

namespace {

// The learned data of one home folder: its data files as the program writes them (the common words sorted,
// as the program holds them).
struct TLearned {
  std::string weights;      // data/wordweightings.dat
  std::string links;        // data/wordlinks.dat
  std::string calibrated;   // data/calibrated.dat
  std::string commonWords;  // data/commonwords.dat
};

std::string CalibratedText(uint64_t firstKey, const std::vector<std::vector<std::string>>& liked,
                           const std::vector<std::vector<std::string>>& disliked) {
  fw::TCalibratedModel model;
  uint64_t key = firstKey;
  for (const auto& words : liked) model.Learn(key++, fw::TTasteLabel::Liked, words);
  for (const auto& words : disliked) model.Learn(key++, fw::TTasteLabel::Disliked, words);
  // As the program writes the model once it has loaded it.
  return fw::TCalibratedModel::FromText(model.ToText()).ToText();
}

TLearned VolcanoReader() {
  return {"VOLCANO=90\r\nERUPTION=60\r\nGARDEN=-30\r\n", "0,1=40\r\n1,0=40\r\n0,2=-20\r\n2,0=-20\r\n",
          CalibratedText(0x100, {{"VOLCANO", "ERUPTION"}, {"LAVA", "VOLCANO"}}, {{"GARDEN", "TULIP"}}),
          "AND\r\nFOR\r\nTHE\r\n"};
}

TLearned GardenReader() {
  return {"GARDEN=70\r\nHEDGE=25\r\n", "0,1=15\r\n1,0=15\r\n",
          CalibratedText(0x900, {{"GARDEN", "HEDGE"}}, {{"VOLCANO"}, {"MAGMA", "CRATER"}}),
          "THE\r\nWITH\r\n"};
}

void WriteHome(const fwtest::TTempDir& dir, const TLearned& learned) {
  dir.Write("home/feedwarden.conf", "[main]\n");
  dir.Write("home/data/wordweightings.dat", learned.weights);
  dir.Write("home/data/wordlinks.dat", learned.links);
  dir.Write("home/data/calibrated.dat", learned.calibrated);
  dir.Write("home/data/commonwords.dat", learned.commonWords);
}

void ExpectHomeHolds(const fwtest::TTempDir& dir, const TLearned& learned) {
  EXPECT_EQ(dir.Read("home/data/wordweightings.dat"), learned.weights);
  EXPECT_EQ(dir.Read("home/data/wordlinks.dat"), learned.links);
  EXPECT_EQ(dir.Read("home/data/calibrated.dat"), learned.calibrated);
  EXPECT_EQ(dir.Read("home/data/commonwords.dat"), learned.commonWords);
}

// The learned-data files that imports kept in the backup folder.
std::vector<std::string> KeptBeforeImport(const fwtest::TTempDir& dir) {
  std::vector<std::string> kept;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("home/data/backup"), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("learned-before-import-", 0) == 0 && entry.path().extension() == ".fwlearn") {
      kept.push_back(entry.path().string());
    }
  }
  return kept;
}

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

}  // namespace

TEST(ScanCli, AnExportImportedInAnotherHomeReplacesItsLearnedDataAndKeepsWhatItHad) {
  fwtest::TTempDir from;
  WriteHome(from, VolcanoReader());
  const std::string file = from.File("volcano.fwlearn");
  const TRun exported = RunScan(from, "--export-learned " + Quoted(file));
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string text = fwtest::TTempDir::ReadFile(file);
  EXPECT_EQ(text.rfind("Feedwarden learned data 1\r\n", 0), 0u) << text;
  EXPECT_EQ(exported.out, "");  // no scan
  ExpectHomeHolds(from, VolcanoReader());

  fwtest::TTempDir to;
  WriteHome(to, GardenReader());
  const TRun imported = RunScan(to, "--import-learned " + Quoted(file));
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "");
  {
    SCOPED_TRACE("the importing home");
    ExpectHomeHolds(to, VolcanoReader());
  }
  const std::vector<std::string> kept = KeptBeforeImport(to);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(imported.err.find(kept[0]), std::string::npos) << imported.err;
  const fw::TLearnedData before = fw::ParseLearnedData(fwtest::TTempDir::ReadFile(kept[0]));
  const TLearned garden = GardenReader();
  EXPECT_EQ(before.wordWeights.ToText(), garden.weights);
  EXPECT_EQ(fw::WordLinksToText(before.wordLinks), garden.links);
  EXPECT_EQ(before.calibrated.ToText(), garden.calibrated);
  EXPECT_EQ(before.commonWords, (std::vector<std::string>{"THE", "WITH"}));

  // Both homes now hold the same learning, so they export the same file.
  const TRun again = RunScan(to, "--export-learned " + Quoted(to.File("again.fwlearn")));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(to.Read("again.fwlearn"), text);
}

TEST(ScanCli, AnImportOfABadFileExitsWithItsReasonAndChangesNothing) {
  fwtest::TTempDir dir;
  WriteHome(dir, VolcanoReader());
  ASSERT_EQ(RunScan(dir, "--export-learned " + Quoted(dir.File("good.fwlearn"))).status, 0);
  const std::string good = dir.Read("good.fwlearn");
  struct TCase {
    const char* name;
    std::string content;  // no file at all when missing
    bool missing;
    const char* reason;
  } cases[] = {
      {"missing", "", true, "does not exist"},
      {"empty", "", false, "empty"},
      {"foreign", "[main]\r\nverboseOutput=true\r\n", false, "not a Feedwarden learned-data file"},
      {"truncated", good.substr(0, good.size() / 2), false, "cut short"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string(c.name) + ".fwlearn");
    if (!c.missing) dir.Write(std::string(c.name) + ".fwlearn", c.content);
    const TRun run = RunScan(dir, "--import-learned " + Quoted(file));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    ExpectHomeHolds(dir, VolcanoReader());
    EXPECT_TRUE(KeptBeforeImport(dir).empty());
  }
}

TEST(ScanCli, AnImportWhileTheDesktopProgramRunsChangesNothing) {
  fwtest::TTempDir from;
  WriteHome(from, VolcanoReader());
  ASSERT_EQ(RunScan(from, "--export-learned " + Quoted(from.File("volcano.fwlearn"))).status, 0);
  fwtest::TTempDir dir;
  WriteHome(dir, GardenReader());
  TRun run;
  {
    const TDesktopStandIn desktop(dir, dir.File("home"));
    ASSERT_TRUE(desktop.Running());
    run = RunScan(dir, "--import-learned " + Quoted(from.File("volcano.fwlearn")));
  }
  EXPECT_EQ(run.status, 2);
  ExpectHomeHolds(dir, GardenReader());
  EXPECT_TRUE(KeptBeforeImport(dir).empty());
}

TEST(ScanCli, AnExportOrImportWithoutAFileNameExitsWithAMessage) {
  for (const char* option : {"--import-learned", "--export-learned"}) {
    SCOPED_TRACE(option);
    fwtest::TTempDir dir;
    const TRun run = RunScan(dir, option);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string(option) + " needs a file name"), std::string::npos) << run.err;
    EXPECT_FALSE(fw::FileExists(dir.File("home/feedwarden.conf")));
  }
}
