/*
 * Tests exporting, checking and importing what the program has learned: word weights, links
 * between words, the calibrated model and the common-word list. A fixture teaches a small state
 * inside a temporary home folder. The tests export it, feed damaged or foreign text to the parser,
 * and offer files that must not be read. They also import another state through
 * ReplaceLearnedData, which backs up the old data and saves every data file at once, or leaves
 * memory and files as they were when a save fails. The last tests follow the calibrated model file
 * through save, backup, recovery from damage and restart from an earlier version.
 */
#include "core/learned_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/app_state.h"
#include "core/data_files.h"
#include "core/errors.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"

namespace {

// A home folder whose state has learned a little of everything.
class LearnedTransfer : public testing::Test {
 protected:
  // The folders are made inside the temporary directory, so every file that saves and imports
  // write stays there.
  LearnedTransfer() : state(frontend) {
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    Teach(state, {"ROVER", "MARS", "BUDGET"}, "THE\r\nAND\r\n");
  }

  static void Teach(fw::TAppState& s, const std::vector<std::string>& words, const std::string& commonWords) {
    // Weights count up from 5 in word order, so the fixture has ROVER=5, MARS=6 and BUDGET=7; the
    // damage cases search for 'ROVER=5'.
    int8_t weight = 5;
    for (const std::string& w : words) s.data.wordWeights.Add(w, weight++);
    // Each link names two word positions and a strength, written as lines like '0,1=7'. The index
    // is rebuilt after the links are assigned so that it matches them.
    s.data.wordLinks = {{0, 1, 7}, {1, 0, 7}, {2, 0, -3}};
    s.data.wordLinkIndex.Rebuild(s.data.wordLinks);
    s.data.calibratedModel.Learn(1, fw::TTasteLabel::Liked, {words[0], words[1]});
    s.data.calibratedModel.Learn(2, fw::TTasteLabel::Disliked, {words[2]});
    s.data.calibratedModel.Learn(3, fw::TTasteLabel::Neutral, {words[1], words[2]});
    std::vector<std::string> list;
    for (const std::string& line : {std::string("THE"), std::string("AND")}) list.push_back(line);
    // THE and AND are always taught; the text is only searched for OF, which adds a third word.
    if (commonWords.find("OF") != std::string::npos) list.push_back("OF");
    s.data.commonWords.Assign(list);
  }

  // Compares the weights, links and common words through their text forms, and the model through
  // SameLearning.
  static void ExpectSameLearning(const fw::TLearnedData& data, const fw::TAppState& s) {
    EXPECT_EQ(data.wordWeights.ToText(), s.data.wordWeights.ToText());
    EXPECT_EQ(fw::WordLinksToText(data.wordLinks), fw::WordLinksToText(s.data.wordLinks));
    EXPECT_TRUE(data.calibrated.SameLearning(s.data.calibratedModel));
    EXPECT_EQ(data.commonWords, s.data.commonWords.Words());
  }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
};

TEST_F(LearnedTransfer, AnExportReadsBackToTheSameLearning) {
  const std::string path = dir.File("export.fwlearn");
  fw::ExportLearnedData(state.data, path);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "what a reader taught the program is theirs alone";
  // Reading the export back gives data equal to the state's.
  ExpectSameLearning(fw::ReadLearnedDataFile(path), state);

  // A line of the common-word list that is no word can never match one; it is left out, so it cannot be
  // taken for a section of the file either.
  state.data.commonWords.Add("[end]");
  state.data.commonWords.Add("don't");
  fw::ExportLearnedData(state.data, path);
  // Both non-words are left out, and the list reads back alphabetically, AND before THE, though
  // THE was taught first.
  EXPECT_EQ(fw::ReadLearnedDataFile(path).commonWords, (std::vector<std::string>{"AND", "THE"}));
}

TEST_F(LearnedTransfer, ADamagedCutOrForeignFileIsRefusedWithAMessageThatSaysWhy) {
  const std::string good = fw::LearnedDataToText(state.data);
  // Replaces the first occurrence only. Each 'from' below must occur in the good text, or find's
  // npos makes replace throw std::out_of_range.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct TCase {
    const char* what;
    std::string text;
    std::string message;  // a part of the message
  };
  // Each message is a fragment searched for, not matched whole. Line numbers count every line of
  // the file, so with the file ending AND, THE and the end marker, AND's line is the line-break
  // count minus 2.
  const TCase cases[] = {
      {"empty", "", "empty"},
      {"another file", "[main]\r\nshowRelevance=30\r\n", "not a Feedwarden learned-data file"},
      {"cut in the middle", good.substr(0, good.size() / 2), "cut short"},
      {"the end marker missing", good.substr(0, good.rfind("[end]")), "cut short"},
      {"sections swapped", replaced("[wordlinks]", "[commonwords]"), "damaged"},
      {"a weight that is no number", replaced("ROVER=5", "ROVER=five"), "[wordweightings]"},
      {"a weight of another word form", replaced("ROVER=5", "rover 5=5"), "[wordweightings]"},
      {"a link to no word", replaced("0,1=7", "0,9=7"), "names no stored word"},
      {"a damaged calibrated model", replaced("Feedwarden calibrated model 3", "something else"),
       "[calibrated]"},
      {"text after the end", good + "ROVER=5\r\n", "follows its end"},
      // A value the data files would wrap to another one (200 would read as -56).
      {"a weight above a byte", replaced("ROVER=5", "ROVER=200"), "line 3: 200 lies outside -128..127"},
      {"a weight below a byte", replaced("ROVER=5", "ROVER=-129"), "line 3: -129 lies outside"},
      {"a link strength above a byte", replaced("0,1=7", "0,1=128"), "[wordlinks] section: line 7: 128"},
      // Written to commonwords.dat, lines without letters would leave the list empty.
      {"common words without letters", replaced("AND\r\nTHE\r\n", "123\r\n--\r\n"),
       "[commonwords] section: line " + std::to_string(std::count(good.begin(), good.end(), '\n') - 2) +
           ": '123' is not a word"},
  };
  // Text that parses is reported; a throw of any type other than EConvertError escapes the loop
  // and fails the test.
  for (const TCase& c : cases) {
    try {
      fw::ParseLearnedData(c.text);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const fw::EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
  // A missing file raises EError from the read, before any parsing.
  EXPECT_THROW(fw::ReadLearnedDataFile(dir.File("missing.fwlearn")), fw::EError);
}

TEST_F(LearnedTransfer, OnlyARegularFileOfBoundedSizeIsRead) {
  // Neither may block or be read without end: a pipe with no writer, an endless device, a huge sparse file.
  const std::string fifo = dir.File("pipe.fwlearn");
  // Opening a FIFO for reading blocks until a writer appears, and none ever does here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir.Write("huge.fwlearn", fw::LearnedDataToText(state.data));
  // The length is extended to one byte past kMaxLearnedDataBytes, so the size check must refuse
  // the file before it is read.
  std::filesystem::resize_file(huge, static_cast<uintmax_t>(fw::kMaxLearnedDataBytes) + 1);
  const struct {
    std::string path;
    const char* message;
  } cases[] = {{fifo, "it is not a regular file"},
               {"/dev/zero", "it is not a regular file"},
               {dir.Path(), "it is not a regular file"},
               {huge, "it is larger than 1024 MiB"}};
  for (const auto& c : cases) {
    try {
      fw::ReadLearnedDataFile(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const fw::EError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.path << ": " << e.what();
      // The message must also name the refused path.
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
  }
}

TEST_F(LearnedTransfer, AnImportKeepsWhatWasLearnedBeforeAndSavesTheNewDataAtOnce) {
  fwtest::TRecordingFrontend otherFrontend;
  fw::TAppState other(otherFrontend);
  Teach(other, {"COMET", "ORBIT", "TAXES", "VOTE"}, "THE\r\nAND\r\nOF\r\n");
  fw::TLearnedData incoming = fw::ParseLearnedData(fw::LearnedDataToText(other.data));
  const std::string before = fw::LearnedDataToText(state.data);
  // Both flags start clear, so the check after the import shows that it leaves them clear.
  state.data.wordWeightsChanged = state.data.calibratedChanged = false;

  // The returned path names the backup of the text held before the import.
  const std::string backup = fw::ReplaceLearnedData(state, std::move(incoming));

  EXPECT_EQ(std::filesystem::path(backup).parent_path(), std::filesystem::path(state.folders.backupDir));
  EXPECT_EQ(dir.Read("data/backup/" + std::filesystem::path(backup).filename().string()), before);
  ExpectSameLearning(fw::ParseLearnedData(fw::LearnedDataToText(other.data)), state);
  // {0,1,7} is the first of the new links, so the rebuilt index finds it at position 0.
  EXPECT_EQ(state.data.wordLinkIndex.Find(state.data.wordLinks, 0, 1), 0)
      << "the link index follows the new links";
  // Saved at once, so a crash right after the import loses nothing.
  EXPECT_EQ(dir.Read("data/wordweightings.dat"), other.data.wordWeights.ToText());
  EXPECT_EQ(dir.Read("data/wordlinks.dat"), fw::WordLinksToText(other.data.wordLinks));
  EXPECT_TRUE(fw::TCalibratedModel::FromText(dir.Read("data/calibrated.dat"))
                  .SameLearning(other.data.calibratedModel));
  // OF joins the common words, and the file is written in alphabetical order.
  EXPECT_EQ(dir.Read("data/commonwords.dat"), "AND\r\nOF\r\nTHE\r\n");
  EXPECT_FALSE(state.data.wordWeightsChanged || state.data.calibratedChanged);

  // Importing again at once keeps both earlier states.
  const std::string imported = fw::LearnedDataToText(state.data);
  // An immediate second import must pick a new backup name, or it would overwrite the first
  // backup.
  const std::string second = fw::ReplaceLearnedData(state, fw::ParseLearnedData(before));
  EXPECT_NE(second, backup);
  EXPECT_EQ(dir.Read("data/backup/" + std::filesystem::path(backup).filename().string()), before);
  EXPECT_EQ(dir.Read("data/backup/" + std::filesystem::path(second).filename().string()), imported);
}

// Every file an import writes, and the memory, are as before when any of them cannot be written: here one of
// them is a folder, so it cannot be replaced.
TEST(LearnedImport, AnImportThatCannotSaveEveryFileChangesNothing) {
  // Each round blocks a different one of the four files, so a failure to write any of them is
  // covered.
  for (const char* blocked :
       {fw::kWordWeightsFile, fw::kWordLinksFile, fw::kCalibratedFile, fw::kCommonWordsFile}) {
    fwtest::TTempDir dir;
    fwtest::TRecordingFrontend frontend;
    fw::TAppState state(frontend);
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    state.data.wordWeights.Add("ROVER", 5);
    state.data.wordWeights.Add("MARS", 6);
    state.data.wordLinks = {{0, 1, 7}};
    state.data.wordLinkIndex.Rebuild(state.data.wordLinks);
    state.data.calibratedModel.Learn(1, fw::TTasteLabel::Liked, {"ROVER", "MARS"});
    state.data.commonWords.Assign({"AND", "THE"});
    dir.Write("data/commonwords.dat", "AND\r\nTHE\r\n");
    state.data.wordWeightsChanged = state.data.calibratedChanged = true;
    fw::SaveData(state);
    fw::SaveData(state);  // the backups hold a generation too
    state.data.wordWeightsChanged = state.data.calibratedChanged = true;
    fw::SaveData(state);
    // A folder in the file's place means the file cannot be replaced.
    std::filesystem::remove(dir.File(std::string("data/") + blocked));
    std::filesystem::create_directory(dir.File(std::string("data/") + blocked));
    // Maps each path under data to its contents, or '/' for a folder, so an added, removed or
    // changed file shows as a difference.
    const auto listing = [&dir] {
      std::map<std::string, std::string> files;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.File("data"))) {
        files[entry.path().string()] =
            entry.is_regular_file() ? fwtest::TTempDir::ReadFile(entry.path()) : "/";
      }
      return files;
    };
    const auto filesBefore = listing();
    const std::string memoryBefore = fw::LearnedDataToText(state.data);

    fwtest::TRecordingFrontend otherFrontend;
    fw::TAppState other(otherFrontend);
    other.data.wordWeights.Add("COMET", 9);
    other.data.wordWeights.Add("ORBIT", 8);
    other.data.wordLinks = {{1, 0, 3}};
    other.data.calibratedModel.Learn(2, fw::TTasteLabel::Disliked, {"COMET"});
    other.data.commonWords.Assign({"OF"});
    // The other state's words, link, model article and common words all differ from this state's,
    // so a partial swap would show in memory or on disk.
    EXPECT_THROW(fw::ReplaceLearnedData(state, fw::ParseLearnedData(fw::LearnedDataToText(other.data))),
                 fw::EError)
        << blocked;

    EXPECT_EQ(fw::LearnedDataToText(state.data), memoryBefore) << blocked;
    EXPECT_EQ(listing(), filesBefore) << blocked << ": files, backups or left-overs changed";
    // The last SaveData cleared both flags, and the failed import must not set them again.
    EXPECT_FALSE(state.data.wordWeightsChanged || state.data.calibratedChanged) << blocked;
  }
}

TEST_F(LearnedTransfer, EveryWordTheLearningCanProduceReadsBackFromTheModelFileAndAnExport) {
  // maxWordLength may be anything up to kLongestWordLength, and the model keeps the words as learned.
  std::vector<std::string> words;
  // Three lengths, the last being kLongestWordLength itself; all of them must survive a save, a
  // load and an export.
  for (const size_t length : {size_t{65}, size_t{200}, static_cast<size_t>(fw::kLongestWordLength)}) {
    words.push_back(std::string(length, 'Q'));
  }
  state.data.calibratedModel.Learn(9, fw::TTasteLabel::Liked, words);
  state.data.calibratedChanged = true;
  fw::SaveData(state);
  const fw::TCalibratedModel learned = state.data.calibratedModel;

  fw::LoadCalibratedModel(state);
  EXPECT_TRUE(state.data.calibratedModel.SameLearning(learned));
  // A load that succeeds sets nothing aside.
  EXPECT_FALSE(std::filesystem::exists(dir.File("data/calibrated.dat.damaged")));
  const std::string path = dir.File("long.fwlearn");
  fw::ExportLearnedData(state.data, path);
  EXPECT_TRUE(fw::ReadLearnedDataFile(path).calibrated.SameLearning(learned));

  // Beyond what any setting lets the learning produce, a "word" is damage.
  std::string text = learned.ToText();
  // One more Q puts the longest word one past kLongestWordLength, which FromText refuses.
  text.replace(text.find(words.back()), words.back().size(), words.back() + "Q");
  EXPECT_THROW(fw::TCalibratedModel::FromText(text), fw::EConvertError);
}

TEST_F(LearnedTransfer, TheCalibratedModelIsSavedBackedUpAndRecoveredLikeTheOtherDataFiles) {
  state.data.calibratedChanged = true;
  fw::SaveData(state);
  const std::string first = dir.Read("data/calibrated.dat");
  state.data.calibratedModel.Learn(4, fw::TTasteLabel::Liked, {"COMET"});
  state.data.calibratedChanged = true;
  // The second save moves the first file to backup/calibrated.dat before writing the new one, and
  // clears the flag.
  fw::SaveData(state);
  EXPECT_EQ(dir.Read("data/backup/calibrated.dat"), first);
  EXPECT_FALSE(state.data.calibratedChanged);

  // A damaged file is set aside and the backup takes its place; nothing already learned is lost.
  dir.Write("data/calibrated.dat", "Feedwarden calibrated model 3\r\n0000000000000001 1 ROV");
  // The truncated file is renamed to calibrated.dat.damaged, and the backup is loaded and copied
  // back, so memory and disk both hold the first model.
  fw::LoadCalibratedModel(state);
  EXPECT_TRUE(state.data.calibratedModel.SameLearning(fw::TCalibratedModel::FromText(first)));
  EXPECT_TRUE(std::filesystem::exists(dir.File("data/calibrated.dat.damaged")));
  EXPECT_EQ(dir.Read("data/calibrated.dat"), first);

  // An earlier version's model is no damage: it starts empty, marked to learn again from the rated
  // articles and to be saved in the current form.
  std::string earlier = first;
  // Only the header, up to the first CR, is replaced, giving an older version header over current
  // content.
  earlier.replace(0, earlier.find('\r'), "Feedwarden calibrated model 2");
  dir.Write("data/calibrated.dat", earlier);
  state.data.calibratedChanged = false;
  state.data.calibratedCatchUp = false;
  fw::LoadCalibratedModel(state);
  EXPECT_EQ(state.data.calibratedModel.ArticleCount(), 0);
  EXPECT_TRUE(state.data.calibratedCatchUp);
  EXPECT_TRUE(state.data.calibratedChanged);
  EXPECT_EQ(dir.Read("data/calibrated.dat"), earlier) << "kept until the rebuilt model is saved";
  fw::SaveData(state);
  // The first 29 characters are exactly the current header line.
  EXPECT_EQ(dir.Read("data/calibrated.dat").substr(0, 29), "Feedwarden calibrated model 3");

  // A home folder from before the model starts with it empty, quietly.
  std::filesystem::remove(dir.File("data/calibrated.dat"));
  // Events are cleared, so the check below sees only what this load logged: nothing.
  frontend.ClearEvents();
  fw::LoadCalibratedModel(state);
  EXPECT_EQ(state.data.calibratedModel.ArticleCount(), 0);
  EXPECT_TRUE(frontend.LogTexts().empty());
}

}  // namespace
