/*
 * Tests loading and saving the learned data files (word weights, word links and shown link URLs)
 * under a temporary home folder, checking file contents, the changed flags and the log lines sent
 * to a recording frontend. A save first copies the previous file into data/backup. A load sets a
 * damaged file aside under a .damaged name and falls back to its backup. A legacy binary matrix in
 * reltable.dat takes precedence over the text link file. LoadWordWeights must run before
 * LoadWordLinks, because links name words by index and no link file is read without words.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/data_files.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"

namespace {

class DataFiles : public testing::Test {
 protected:
  // Members are built in declaration order, so dir and frontend already exist when state is given
  // the frontend and the home folder is prepared.
  DataFiles() : state(frontend) { state.folders = fw::PrepareHomeFolder(dir.Path(), ""); }

  void AddWords(std::initializer_list<std::pair<const char*, int>> words) {
    // Values are narrowed to int8_t, so anything outside -128..127 would wrap.
    for (const auto& [w, v] : words) state.data.wordWeights.Add(w, static_cast<int8_t>(v));
  }
  bool Exists(const std::string& name) const { return fw::FileExists(dir.File(name)); }
  // Loads the weights and links as start-up does.
  void LoadLearned() {
    fw::LoadWordWeights(state);
    fw::LoadWordLinks(state);
  }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
};

// Builds a legacy integer as a 0x04 tag byte followed by the value's four bytes, low byte first;
// LegacyInteger(3) gives 04 03 00 00 00.
std::string LegacyInteger(int32_t v) {
  std::string out(1, '\x04');
  for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

TEST_F(DataFiles, TwoSavesInARowLeaveTheFirstSavesVersionInTheBackup) {
  AddWords({{"APPLE", 1}});
  state.data.wordLinks = {{0, 0, 0}};
  state.data.wordLinks.clear();
  state.data.shownUrls.Add("http://a", 1);
  state.data.wordWeightsChanged = state.data.shownUrlsChanged = true;
  fw::SaveData(state);
  const std::string first = dir.Read("data/wordweightings.dat");
  // Changes the only stored word's weight so that the second save's file differs from the first.
  state.data.wordWeights.SetValueAt(0, 2);
  state.data.shownUrls.Add("http://b", 2);
  state.data.wordWeightsChanged = state.data.shownUrlsChanged = true;
  fw::SaveData(state);
  // The second save copied the first save's file into the backup before writing its own.
  EXPECT_EQ(dir.Read("data/backup/wordweightings.dat"), first);
  EXPECT_EQ(dir.Read("data/wordweightings.dat"), "APPLE=2\r\n");
  EXPECT_EQ(dir.Read("data/backup/shownfeedurls.dat"), "http://a=1\r\n");
  EXPECT_EQ(dir.Read("data/shownfeedurls.dat"), "http://a=1\r\nhttp://b=2\r\n");
  // A successful save clears both flags.
  EXPECT_FALSE(state.data.wordWeightsChanged || state.data.shownUrlsChanged);
  EXPECT_EQ(frontend.LogTexts(), (std::vector<std::string>{"Saving data...", "Finished saving data...",
                                                           "Saving data...", "Finished saving data..."}));
}

TEST_F(DataFiles, ARunWithoutChangesWritesNothing) {
  // No changed flag is set, so SaveData creates no data file at all.
  fw::SaveData(state);
  EXPECT_FALSE(Exists("data/wordweightings.dat"));
  EXPECT_FALSE(Exists("data/shownfeedurls.dat"));
  EXPECT_FALSE(Exists("data/wordlinks.dat"));
}

TEST_F(DataFiles, LinksOfStrengthZeroAreNotWritten) {
  AddWords({{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}});
  state.data.wordLinks = {{0, 1, 3}, {1, 2, 0}, {2, 3, -2}};
  // Links have no flag of their own: wordWeightsChanged alone gets the link file written.
  state.data.wordWeightsChanged = true;
  fw::SaveData(state);
  // The strength-0 link is left out, and the other two keep their order.
  EXPECT_EQ(dir.Read("data/wordlinks.dat"), "0,1=3\r\n2,3=-2\r\n");
  state.data.wordLinks.clear();
  LoadLearned();
  ASSERT_EQ(state.data.wordLinks.size(), 2u);
  EXPECT_EQ(state.data.wordLinks[1].wordA, 2);
  EXPECT_EQ(state.data.wordLinks[1].strength, -2);
}

TEST_F(DataFiles, WeightsAreBoundByMaxWordWeightOnLoad) {
  dir.Write("data/wordweightings.dat", "UP=100\r\nDOWN=-100\r\nIN=7\r\n");
  // With a bound of 50, the values 100 and -100 load as 50 and -50, while 7 is kept.
  state.config.settings.maxWordWeight = 50;
  LoadLearned();
  EXPECT_EQ(state.data.wordWeights.Get("UP"), 50);
  EXPECT_EQ(state.data.wordWeights.Get("DOWN"), -50);
  EXPECT_EQ(state.data.wordWeights.Get("IN"), 7);
}

TEST_F(DataFiles, WithoutWordsNoLinkFileIsRead) {
  dir.Write("data/wordlinks.dat", "this is not a link file\r\n");
  LoadLearned();
  EXPECT_TRUE(state.data.wordLinks.empty());
  EXPECT_TRUE(Exists("data/wordlinks.dat"));  // not even read, so not set aside
}

TEST_F(DataFiles, TheLegacyMatrixWinsAndIsRemovedAfterTheNextSave) {
  dir.Write("data/wordweightings.dat", "A=1\r\nB=2\r\nC=3\r\n");
  dir.Write("data/wordlinks.dat", "0,1=9\r\n");
  // Three rows; the last one is short: its missing cells are 0.
  std::string matrix = LegacyInteger(3);
  // Row 0 has length 3 and cells 0, 5 and -2 (0xFE as a signed byte); the zero cell yields no
  // link.
  matrix += LegacyInteger(3) + std::string("\x00\x05\xFE", 3);
  // Row 1 yields only (1,0)=7: its diagonal cell is skipped and its zero cell gives nothing.
  matrix += std::string("\x02\x03", 2) + std::string("\x07\x07\x00", 3);  // a row length as an 8-bit integer
  // Row 2 gives (2,0)=4, and its missing cells give nothing.
  matrix += std::string("\x03\x01\x00", 3) + std::string("\x04", 1);      // and as a 16-bit one
  dir.Write("data/reltable.dat", matrix);
  LoadLearned();
  ASSERT_EQ(state.data.wordLinks.size(), 4u);
  EXPECT_EQ(state.data.wordLinks[0].wordA, 0);
  EXPECT_EQ(state.data.wordLinks[0].wordB, 1);
  EXPECT_EQ(state.data.wordLinks[0].strength, 5);
  EXPECT_EQ(state.data.wordLinks[1].strength, -2);
  EXPECT_EQ(state.data.wordLinks[2].wordA, 1);
  EXPECT_EQ(state.data.wordLinks[2].wordB, 0);
  EXPECT_EQ(state.data.wordLinks[3].wordA, 2);
  EXPECT_EQ(state.data.wordLinks[3].wordB, 0);
  // Links taken from the matrix mark the data changed, so the next save writes the text link file
  // and removes reltable.dat; the text link file 0,1=9 is ignored.
  EXPECT_TRUE(state.data.wordWeightsChanged);
  fw::SaveData(state);
  EXPECT_FALSE(Exists("data/reltable.dat"));
  EXPECT_EQ(dir.Read("data/wordlinks.dat"), "0,1=5\r\n0,2=-2\r\n1,0=7\r\n2,0=4\r\n");
}

TEST_F(DataFiles, ABrokenLegacyMatrixKeepsTheRowsReadAndSaysWhy) {
  dir.Write("data/wordweightings.dat", "A=1\r\nB=2\r\n");
  // Row 0 gives the link (0,1)=1; the rest of the file cannot be read, so the load keeps that link
  // and logs the read error.
  dir.Write("data/reltable.dat", LegacyInteger(2) + LegacyInteger(2) + std::string("\x00\x01", 2) + "\x09");
  LoadLearned();
  ASSERT_EQ(state.data.wordLinks.size(), 1u);
  bool logged = false;
  // rfind with position 0 only matches at the start, so this is a prefix test.
  for (const std::string& t : frontend.LogTexts()) logged |= t.rfind("EReadError: ", 0) == 0;
  EXPECT_TRUE(logged);
}

TEST_F(DataFiles, ADamagedFileIsSetAsideAndItsBackupRestored) {
  // The non-numeric value makes the whole weights file count as damaged.
  dir.Write("data/wordweightings.dat", "A=1\r\nB=oops\r\n");
  dir.Write("data/wordlinks.dat", "0,1=4\r\n");
  dir.Write("data/backup/wordweightings.dat", "A=1\r\nB=2\r\n");
  dir.Write("data/backup/wordlinks.dat", "1,0=3\r\n");
  LoadLearned();
  EXPECT_EQ(dir.Read("data/wordweightings.dat.damaged"), "A=1\r\nB=oops\r\n");
  // The backup is copied back in place of the file that was set aside.
  EXPECT_EQ(dir.Read("data/wordweightings.dat"), "A=1\r\nB=2\r\n");
  EXPECT_EQ(state.data.wordWeights.Count(), 2);
  // The links come from the same generation as the weights they name.
  ASSERT_EQ(state.data.wordLinks.size(), 1u);
  EXPECT_EQ(state.data.wordLinks[0].wordA, 1);
}

TEST_F(DataFiles, ADamagedFileWithoutABackupStartsEmptyAndIsNeverDeleted) {
  dir.Write("data/shownfeedurls.dat", "http://a=never\r\n");
  dir.Write("data/shownfeedurls.dat.damaged", "an older casualty");
  fw::LoadShownUrls(state);
  EXPECT_EQ(state.data.shownUrls.Count(), 0);
  EXPECT_EQ(dir.Read("data/shownfeedurls.dat.damaged"), "an older casualty");
  // An existing .damaged file is never overwritten; the next name gets a numeric suffix.
  EXPECT_EQ(dir.Read("data/shownfeedurls.dat.damaged.1"), "http://a=never\r\n");
}

// A file with something in it but not one entry is damaged, not empty: it is set aside, its backup loaded in
// its place and left as it is by the next save. Blank files are empty maps.
TEST(ShownLinksFile, JunkIsDamageAndTheGoodBackupSurvivesTheNextSave) {
  const std::string backup = "http://kept/1=1000\r\nhttp://kept/2=2000\r\n";
  const struct {
    const char* what;
    std::string file;
    bool damaged;
  } cases[] = {
      {"zeros after a power cut", std::string(4096, '\0'), true},
      {"text without an entry", "this is not a list of links\r\nnor is this\r\n", true},
      {"one byte", "x", true},
      {"empty", "", false},
      {"blank lines", "\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fwtest::TTempDir dir;
    fwtest::TRecordingFrontend frontend;
    fw::TAppState state(frontend);
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    // With backups on, the save below copies the restored file into data/backup, which must still
    // equal the good backup.
    state.config.settings.backupDataFiles = true;
    dir.Write("data/shownfeedurls.dat", c.file);
    dir.Write("data/backup/shownfeedurls.dat", backup);
    fw::LoadShownUrls(state);
    // Blank files load as empty maps, without being set aside and without a log line.
    EXPECT_EQ(state.data.shownUrls.Count(), c.damaged ? 2 : 0);
    EXPECT_EQ(fw::FileExists(dir.File("data/shownfeedurls.dat.damaged")), c.damaged);
    const auto log = frontend.LogTexts();
    EXPECT_EQ(std::any_of(log.begin(), log.end(),
                          [](const std::string& t) { return t.rfind("Could not load ", 0) == 0; }),
              c.damaged);
    // A link shown in this run is saved; the backup then holds the last good file, never the damage.
    state.data.shownUrls.Add("http://new/1", fw::MsTimeNow());
    state.data.shownUrlsChanged = true;
    fw::SaveData(state);
    if (c.damaged) {
      EXPECT_EQ(dir.Read("data/backup/shownfeedurls.dat"), backup);
      // The saved file starts with the two kept entries, and the newly shown link follows them.
      EXPECT_EQ(dir.Read("data/shownfeedurls.dat").rfind(backup, 0), 0u);
    }
  }
}

// A link's time decides when it expires: one ahead of now (the offset fell, a hand-edited file) is taken as
// now and saved so, and an impossible one before 1970 as 0.
TEST_F(DataFiles, ShownLinkTimesAheadOfNowAreTakenAsNow) {
  const fw::TMsTime now = fw::MsTimeNow();
  // Freezes the clock so that "now" in the file and in the loader are the same value; the guard's
  // destructor puts the real clock back even when an ASSERT returns early.
  fw::SetClockForTesting([now] { return now; });
  struct TRealClock {
    ~TRealClock() { fw::SetClockForTesting({}); }
  } realClock;
  dir.Write("data/shownfeedurls.dat", "http://past=" + std::to_string(now - 5000) +
                                          "\r\nhttp://offset=" + std::to_string(now + 3600000) +
                                          "\r\nhttp://year9999=253402300799000\r\nhttp://huge=1E300\r\n"
                                          "http://negative=-1E300\r\n");
  fw::LoadShownUrls(state);
  const fw::TCompMap& shown = state.data.shownUrls;
  ASSERT_EQ(shown.Count(), 5);
  EXPECT_EQ(shown.ValueAt(0), now - 5000);
  // Entries 1 to 3 (one hour ahead, the year-9999 time and 1E300) are all ahead of now and load as
  // now.
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(shown.ValueAt(i), now) << shown.KeyAt(i);
  // -1E300 lies before 1970 and loads as 0.
  EXPECT_EQ(shown.ValueAt(4), 0);
  // The corrected times mark the map changed, so the next save writes them.
  EXPECT_TRUE(state.data.shownUrlsChanged);
}

TEST_F(DataFiles, LinksThatNameNoStoredWordAreDropped) {
  dir.Write("data/wordweightings.dat", "A=1\r\nB=2\r\n");
  dir.Write("data/wordlinks.dat", "0,1=4\r\n0,7=4\r\n1,1=2\r\n");
  LoadLearned();
  ASSERT_EQ(state.data.wordLinks.size(), 1u);
  // 0,7 names a word index past the two stored words, and 1,1 links a word to itself; only 0,1 is
  // kept.
  EXPECT_EQ(state.data.wordLinks[0].wordB, 1);
}

TEST_F(DataFiles, AFailedSaveKeepsItsFlagForTheNextSave) {
  AddWords({{"A", 1}});
  state.data.wordWeightsChanged = true;
  // Without the data folder the write fails with EInOutError, and the flag stays set so the change
  // is not lost.
  std::filesystem::remove_all(dir.File("data"));
  EXPECT_THROW(fw::SaveData(state), fw::EInOutError);
  EXPECT_TRUE(state.data.wordWeightsChanged);
  // After the folder is recreated, the same state saves and the flag clears.
  fw::CreateDirectories(dir.File("data"));
  fw::SaveData(state);
  EXPECT_FALSE(state.data.wordWeightsChanged);
}

namespace {

// A file system of its own for one test, small enough to fill: a tmpfs mounted on a temporary folder where
// the test may mount (root); otherwise the test is skipped.
class TSmallFileSystem {
 public:
  explicit TSmallFileSystem(const std::string& where) : where_(where) {
    // Mounting usually needs root; on failure the errno text is kept for the skip message.
    if (::mount("feedwarden-test", where.c_str(), "tmpfs", 0, "size=512k") == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~TSmallFileSystem() {
    // MNT_DETACH unmounts even if a file on it is still open.
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  // Fills the file system with one file until nothing more fits.
  void Fill(const std::string& filler) const {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(4096, 'x');
    // The loop stops at the first failed write or flush, leaving the filler file taking up all
    // free space.
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
  }

 private:
  std::string where_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace

TEST(FullDisk, ARestoreThatCannotBeWrittenBackKeepsTheDataAndTheBackupAndIsSavedLater) {
  fwtest::TTempDir dir;
  TSmallFileSystem disk(dir.Path());
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (" << disk.Error() << ")";
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.folders = fw::PrepareHomeFolder(dir.Path(), "");
  dir.Write("data/wordweightings.dat", "A=1\r\nB=oops\r\n");
  dir.Write("data/wordlinks.dat", "0,1=4\r\n");
  dir.Write("data/shownfeedurls.dat", "http://a=never\r\n");
  dir.Write("data/backup/wordweightings.dat", "A=1\r\nB=2\r\n");
  dir.Write("data/backup/wordlinks.dat", "1,0=3\r\n");
  dir.Write("data/backup/shownfeedurls.dat", "http://a=5\r\n");
  // All files are written before the disk is filled, so every later write fails.
  disk.Fill(dir.File("filler"));

  fw::LoadWordWeights(state);
  fw::LoadWordLinks(state);
  fw::LoadShownUrls(state);
  // The good data is in memory, and marked for the next save.
  EXPECT_EQ(state.data.wordWeights.Count(), 2);
  ASSERT_EQ(state.data.wordLinks.size(), 1u);
  EXPECT_EQ(state.data.wordLinks[0].wordA, 1);
  EXPECT_EQ(state.data.shownUrls.Count(), 1);
  // The restore could not write the backups back over the damaged files, but the loaded data is
  // marked changed so a later save writes it.
  EXPECT_TRUE(state.data.wordWeightsChanged && state.data.shownUrlsChanged);
  const std::vector<std::string> logs = frontend.LogTexts();
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& t) {
    return t.find("could not write it back") != std::string::npos &&
           t.find("disk may be full") != std::string::npos;
  }));

  // Saving on the full disk fails, and the backups stay as the last good copies.
  EXPECT_THROW(fw::SaveData(state), fw::EInOutError);
  EXPECT_EQ(dir.Read("data/backup/wordweightings.dat"), "A=1\r\nB=2\r\n");
  EXPECT_EQ(dir.Read("data/backup/wordlinks.dat"), "1,0=3\r\n");
  EXPECT_EQ(dir.Read("data/backup/shownfeedurls.dat"), "http://a=5\r\n");

  // Once there is room, the next save writes what was kept.
  std::filesystem::remove(dir.File("filler"));
  // With room again, the save writes the restored data, and the backups still hold the same good
  // copies.
  fw::SaveData(state);
  EXPECT_EQ(dir.Read("data/wordweightings.dat"), "A=1\r\nB=2\r\n");
  EXPECT_EQ(dir.Read("data/wordlinks.dat"), "1,0=3\r\n");
  EXPECT_EQ(dir.Read("data/shownfeedurls.dat"), "http://a=5\r\n");
  EXPECT_EQ(dir.Read("data/backup/wordweightings.dat"), "A=1\r\nB=2\r\n");
  EXPECT_FALSE(state.data.wordWeightsChanged || state.data.shownUrlsChanged);
}
