// The two editors the configuration window opens: the keyword set editor's line rules and buttons, the
// sample picker's lists, and the rule that both close only through a confirmed OK or Cancel.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>

#include "ui/keyword_sets_window.h"
#include "ui/sample_feeds_window.h"
#include "ui_rig.h"

namespace {

using fwtest::Child;
using fwtest::Items;

// Two sets whose names differ from each other; the first holds a line with a comma, which stays
// one line rather than being split.
std::vector<fw::TKeywordSet> TwoSets() {
  return {{"Space", {"mars,rover", "nasa"}}, {"Security", {"data breach"}}};
}

// The box loses the focus the way a click elsewhere takes it.
void LeaveBox(QPlainTextEdit* box) {
  // A bare FocusOut event stands in for a real click elsewhere, so the test needs no second widget
  // and no window focus.
  QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(box, &out);
}

}  // namespace

class KeywordSetsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void typedLinesAreStoredDistinctAndSorted_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored");
    // b and B count as the same line, and only b is stored, sorted before nothing but a.
    QTest::newRow("b a B") << "b\na\nB" << QStringList{"a", "b"};
    // The blank lines in the middle and at the end collapse into one empty entry, which sorts
    // ahead of every word.
    QTest::newRow("an empty line is kept once, first") << "nasa\n\nmars\n\n"
                                                       << QStringList{"", "mars", "nasa"};
  }

  void typedLinesAreStoredDistinctAndSorted() {
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    fwtest::TScriptedDialogs dialogs;
    fw::TfrmKeywordSets editor(dialogs, TwoSets(), nullptr);
    auto* box = Child<QPlainTextEdit>(editor, "txtKeywords");
    // Each keyword of the selected set is shown on its own line, and every line ends with a
    // newline, the last included.
    QCOMPARE(box->toPlainText(), QString("mars,rover\nnasa\n"));  // the first set is shown
    box->setPlainText(typed);
    LeaveBox(box);
    QStringList lines;
    for (const std::string& line : editor.WorkingSets()[0].keywords)
      lines.append(QString::fromStdString(line));
    QCOMPARE(lines, stored);
    // Storing happens on leaving the box, but the box keeps what was typed, with duplicates and
    // its order.
    QCOMPARE(box->toPlainText(), typed);  // not rewritten
    auto* list = Child<QListWidget>(editor, "lbKeywordSets");
    list->setCurrentRow(1);
    list->setCurrentRow(0);
    // Moving to the second set and back redisplays the first from the stored list. For the second
    // row that is "" + "\nmars\nnasa" + "\n".
    QCOMPARE(box->toPlainText(), stored.join('\n') + '\n');
  }

  void addAndDelete() {
    fwtest::TScriptedDialogs dialogs;
    fw::TfrmKeywordSets editor(dialogs, TwoSets(), nullptr);
    auto* name = Child<QLineEdit>(editor, "txtNewKeywordSet");
    auto* list = Child<QListWidget>(editor, "lbKeywordSets");
    auto* box = Child<QPlainTextEdit>(editor, "txtKeywords");
    QCOMPARE(name->text(), QString("[new keyword set]"));
    // The placeholder text counts as no name, so this click and the next one on an empty field
    // give the same message.
    editor.btnAddClick();
    name->clear();
    editor.btnAddClick();
    name->setText("Space");
    editor.btnAddClick();
    // Each refused click adds one message, in click order, and asks no question.
    QCOMPARE(dialogs.messages, (QStringList{"Please enter the name of the new keyword set",
                                            "Please enter the name of the new keyword set",
                                            "Keyword set with this name already exists"}));
    name->setText("space");  // another letter case is another name
    editor.btnAddClick();
    QCOMPARE(Items(list), (QStringList{"Space", "Security", "space"}));
    QCOMPARE(list->currentRow(), 2);
    QVERIFY(box->isEnabled());
    QVERIFY(box->toPlainText().isEmpty());
    // The new set is selected with an enabled, empty box, and the name field keeps what was typed.
    QCOMPARE(name->text(), QString("space"));

    list->setCurrentRow(0);
    // Each entry answers one question in turn; a No leaves all three sets.
    dialogs.answers = {false};
    editor.btnDeleteClick();
    QCOMPARE(editor.WorkingSets().size(), size_t{3});
    dialogs.answers = {true};
    editor.btnDeleteClick();
    QCOMPARE(dialogs.questions, (QStringList{"Delete keyword set?", "Delete keyword set?"}));
    QCOMPARE(Items(list), (QStringList{"Security", "space"}));
    QCOMPARE(list->currentRow(), 1);  // the last set
    QCOMPARE(editor.WorkingSets()[0].name, std::string("Security"));

    // One Yes for each deletion empties the list, and with no set selected the box is disabled.
    dialogs.answers = {true, true};
    editor.btnDeleteClick();
    editor.btnDeleteClick();
    QVERIFY(editor.WorkingSets().empty());
    QVERIFY(!box->isEnabled());
    dialogs.messages.clear();
    // With no set left, a delete click gives a message instead of a question.
    editor.btnDeleteClick();
    QCOMPARE(dialogs.messages, QStringList{"Please select a keyword set to delete"});
  }

  void withNoSetsTheBoxIsDisabled() {
    fwtest::TScriptedDialogs dialogs;
    fw::TfrmKeywordSets editor(dialogs, {}, nullptr);
    QVERIFY(!Child<QPlainTextEdit>(editor, "txtKeywords")->isEnabled());
  }

  void editorsCloseOnlyThroughConfirmedButtons() {
    fwtest::TScriptedDialogs dialogs;
    fw::TfrmKeywordSets editor(dialogs, TwoSets(), nullptr);
    fw::TfrmSampleFeeds picker(dialogs, {}, nullptr);
    // Both editors share the closing rules through their common base class, so one loop checks
    // each of them.
    for (fw::TConfirmedDialog* dialog :
         {static_cast<fw::TConfirmedDialog*>(&editor), static_cast<fw::TConfirmedDialog*>(&picker)}) {
      dialogs.questions.clear();
      dialog->show();
      // The close box is refused outright without any question being asked.
      QVERIFY(!dialog->close());  // the close box
      QVERIFY(dialog->isVisible());
      QVERIFY(dialogs.questions.isEmpty());
      dialogs.answers = {false};
      // Escape asks the same question as Cancel, and a No keeps the dialog open.
      QTest::keyClick(dialog, Qt::Key_Escape);
      QVERIFY(dialog->isVisible());
      dialogs.answers = {false};
      // OK asks whether to save; a No keeps the dialog open, with nothing accepted.
      dialog->Button1Click();
      QVERIFY(dialog->isVisible());
      dialogs.answers = {true};
      dialog->Button2Click();
      QVERIFY(!dialog->isVisible());
      // Only Cancel with a Yes closes the dialog, and it is then rejected.
      QCOMPARE(dialog->result(), int(QDialog::Rejected));
      QCOMPARE(dialogs.questions, (QStringList{"Abandon changes?", "Save changes?", "Abandon changes?"}));
    }
  }

  void okTakesTheLinesStillInTheBox() {
    fwtest::TScriptedDialogs dialogs;
    fw::TfrmKeywordSets editor(dialogs, TwoSets(), nullptr);
    // The focus never leaves the box, and the final newline adds no empty line.
    Child<QPlainTextEdit>(editor, "txtKeywords")->setPlainText("comet\n");
    dialogs.answers = {true};
    editor.Button1Click();
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.WorkingSets()[0].keywords, std::vector<std::string>{"comet"});
  }

  void thePickerShowsTheCatalogueBesideYourFeeds() {
    fwtest::TScriptedDialogs dialogs;
    fw::TfrmSampleFeeds picker(dialogs, {"http://mine.example/rss"}, nullptr);
    QCOMPARE(picker.windowTitle(), QString("Sample RSS feeds"));
    auto* tabs = Child<QTabWidget>(picker, "PageControl1");
    // The picker starts on its first tab, which is a list widget of sample feeds.
    QCOMPARE(tabs->count(), 9);
    QCOMPARE(tabs->currentIndex(), 0);
    auto* news = qobject_cast<QListWidget*>(tabs->widget(0));
    picker.btnAddClick();  // nothing selected: nothing happens
    QCOMPARE(picker.YourFeeds(), QStringList{"http://mine.example/rss"});
    news->setCurrentRow(0);
    // A double click adds the item's text at the end of your feeds, like a click on Add.
    emit news->itemDoubleClicked(news->item(0));
    QCOMPARE(picker.YourFeeds(), (QStringList{"http://mine.example/rss", news->item(0)->text()}));
    auto* yours = Child<QListWidget>(picker, "lbYourFeeds");
    yours->setCurrentRow(0);
    picker.btnRemoveClick();
    QCOMPARE(picker.YourFeeds(), QStringList{news->item(0)->text()});
    // Adding and removing feeds asks no question.
    QVERIFY(dialogs.questions.isEmpty());
  }
};

QTEST_MAIN(KeywordSetsWindowTest)
#include "keyword_sets_window_test.moc"
