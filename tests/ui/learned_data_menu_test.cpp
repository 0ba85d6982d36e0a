// The Program menu's export and import of the learned data: the round trip through a file, and what a
// damaged or foreign file, a cancelled dialog, a failed write or a No leave untouched.
#include <QAction>
#include <QtTest>
#include <climits>
#include <mutex>

#include "core/learned_transfer.h"
#include "relevance/relevance_model.h"
#include "ui_rig.h"

namespace {

// Sets up two word weights and twelve liked and twelve disliked articles, keys 1 to 12 and 101 to
// 112, with the second word alternating by key. All of this is done under data.lock and followed
// by a recalibration, so that an export has something to carry.
void Teach(fw::TAppState& state) {
  std::lock_guard lock(state.data.lock);
  state.data.wordWeights.Add("MARS", 60);
  state.data.wordWeights.Add("BUDGET", -25);
  for (uint64_t k = 1; k <= 12; ++k) {
    state.data.calibratedModel.Learn(k, fw::TTasteLabel::Liked, {"MARS", k % 2 ? "CRATER" : "LANDER"});
    state.data.calibratedModel.Learn(100 + k, fw::TTasteLabel::Disliked,
                                     {"BUDGET", k % 2 ? "SENATE" : "VOTES"});
  }
  state.data.calibratedModel.Recalibrate();
}

int32_t Weight(fw::TAppState& state, const char* word) {
  std::lock_guard lock(state.data.lock);
  const int32_t pos = state.data.wordWeights.IndexOf(word);
  // INT32_MIN marks a word that is missing from the weights, which no test weight uses.
  return pos < 0 ? INT32_MIN : state.data.wordWeights.ValueAt(pos);
}

// Finds the menu action by its object name and triggers it as a menu click would.
void Choose(fwtest::TUiRig& rig, const char* action) {
  fwtest::Child<QAction>(*rig.window, action)->trigger();
}

// An accepted import is only queued as a replacement under requests.lock, and it is applied later.
bool ImportQueued(fw::TAppState& state) {
  std::lock_guard lock(state.data.requests.lock);
  return state.data.requests.replacement != nullptr;
}

}  // namespace

class LearnedDataMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void exportThenImportBringsBackWhatWasLearned() {
    fwtest::TUiRig rig;
    Teach(rig.state);
    // A copy of the model before later changes, which the imported model is compared with.
    const fw::TCalibratedModel taught = rig.state.data.calibratedModel;
    const QString file = QString::fromStdString(rig.home.File("carried.fwlearn"));
    rig.dialogs.saveFileName = file;
    Choose(rig, "ExportLearnedData1");
    // The save dialog suggests a file named feedwarden-learned.fwlearn in the home folder.
    QCOMPARE(rig.dialogs.suggestedSaveNames,
             QStringList{QString::fromStdString(rig.state.folders.home) + "/feedwarden-learned.fwlearn"});
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(fwtest::TTempDir::ReadFile(file.toStdString()).starts_with(fw::kLearnedDataHeader));

    // Learned since: a weight changed, a word added, the calibrated model emptied.
    {
      std::lock_guard lock(rig.state.data.lock);
      rig.state.data.wordWeights.SetValueAt(rig.state.data.wordWeights.IndexOf("MARS"), -90);
      rig.state.data.wordWeights.Add("SENATE", 40);
      rig.state.data.calibratedModel.Clear();
    }
    rig.dialogs.openFileName = file;
    // The import question is answered No, so nothing is queued and no learning is requested.
    rig.dialogs.answers = {false};
    Choose(rig, "ImportLearnedData1");
    QVERIFY(!ImportQueued(rig.state));
    QVERIFY(!rig.state.data.learnRequested);

    rig.dialogs.answers = {true};
    Choose(rig, "ImportLearnedData1");
    const QString question = "Replace everything Feedwarden has learned with the contents of " + file +
                             "? The current learned data is kept as a backup first.";
    // The question is asked on both attempts, with the chosen file named in it.
    QCOMPARE(rig.dialogs.questions, QStringList({question, question}));
    QCOMPARE(rig.dialogs.messages,
             QStringList{"Feedwarden will use the imported learned data within a few seconds."});
    QVERIFY(ImportQueued(rig.state));
    QCOMPARE(Weight(rig.state, "MARS"), -90);  // nothing is replaced before the thread that learns gets to it

    // The scan thread's part, done here as no scan thread runs.
    QVERIFY(fw::ApplyLearnedDataRequests(rig.state));
    QCOMPARE(Weight(rig.state, "MARS"), 60);
    QCOMPARE(Weight(rig.state, "BUDGET"), -25);
    // SENATE was added after the export and is gone afterwards, so the import replaces the weights
    // rather than merging with them.
    QCOMPARE(Weight(rig.state, "SENATE"), INT32_MIN);
    QVERIFY(rig.state.data.calibratedModel.SameLearning(taught));
  }

  void aFileThatIsNoLearnedDataChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");  // null: no such file
    // A file with the right header and nothing after it.
    QTest::newRow("cut short") << "cut.fwlearn" << QString(fw::kLearnedDataHeader) + "\n";
    QTest::newRow("empty") << "empty.fwlearn"
                           << "";
    QTest::newRow("foreign") << "feeds.opml"
                             << "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><body>"
                                "<outline xmlUrl=\"http://a.example/rss\"/></body></opml>\n";
    QTest::newRow("missing") << "nowhere.fwlearn" << QString();
  }
  void aFileThatIsNoLearnedDataChangesNothing() {
    QFETCH(QString, name);
    QFETCH(QString, content);
    fwtest::TUiRig rig;
    Teach(rig.state);
    // A null content writes no file and only builds its path.
    const std::string path = content.isNull() ? rig.home.File(name.toStdString())
                                              : rig.home.Write(name.toStdString(), content.toStdString());
    rig.dialogs.openFileName = QString::fromStdString(path);
    rig.dialogs.answers = {true};
    Choose(rig, "ImportLearnedData1");
    QCOMPARE(rig.dialogs.messages.size(), 1);
    const QString prefix = "Cannot import " + rig.dialogs.openFileName + ": ";
    QVERIFY2(rig.dialogs.messages[0].startsWith(prefix), qPrintable(rig.dialogs.messages[0]));
    QVERIFY(rig.dialogs.messages[0].size() > prefix.size());  // and says why
    // The file is rejected before any Replace question is asked, so the scripted Yes is never
    // used.
    QVERIFY(rig.dialogs.questions.isEmpty());
    QVERIFY(!ImportQueued(rig.state));
    QVERIFY(!rig.state.data.learnRequested);
    // The weights taught before the failed import are unchanged.
    QCOMPARE(Weight(rig.state, "MARS"), 60);
  }

  void aCancelledDialogDoesNothingAndAFailedExportIsShown() {
    fwtest::TUiRig rig;
    Teach(rig.state);
    Choose(rig, "ExportLearnedData1");  // the save dialog cancelled
    Choose(rig, "ImportLearnedData1");  // the open dialog cancelled
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.dialogs.questions.isEmpty());
    QVERIFY(!ImportQueued(rig.state));

    // The folder does not exist, so writing the export fails.
    rig.dialogs.saveFileName = QString::fromStdString(rig.home.File("no such folder/learned.fwlearn"));
    Choose(rig, "ExportLearnedData1");
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(
        rig.dialogs.messages[0].startsWith("Cannot export the learned data to " + rig.dialogs.saveFileName),
        qPrintable(rig.dialogs.messages[0]));
  }
};

QTEST_MAIN(LearnedDataMenuTest)
#include "learned_data_menu_test.moc"
