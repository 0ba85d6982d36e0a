// What a screen reader says of each control: every control the keyboard reaches in each window has a name,
// and the lists, fields and rating buttons also say what they are for.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

#include "ui/feeds_window.h"
#include "ui/keyword_sets_window.h"
#include "ui/sample_feeds_window.h"
#include "ui_rig.h"

namespace {

QString Spoken(QWidget* widget, QAccessible::Text what) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face == nullptr ? QString() : face->text(what).trimmed();
}

// A list, a field or a choice among many: its name alone does not say what to put there.
bool NeedsDescription(QWidget* widget) {
  return qobject_cast<QAbstractItemView*>(widget) != nullptr || qobject_cast<QLineEdit*>(widget) != nullptr ||
         qobject_cast<QPlainTextEdit*>(widget) != nullptr || qobject_cast<QTextEdit*>(widget) != nullptr ||
         qobject_cast<QComboBox*>(widget) != nullptr || qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
         qobject_cast<QAbstractSlider*>(widget) != nullptr ||
         (qobject_cast<QAbstractButton*>(widget) != nullptr &&
          qobject_cast<QAbstractButton*>(widget)->text().isEmpty());
}

// The controls of root the keyboard reaches (shown, Qt's own inner parts aside) that a screen reader could
// not name or explain, as "objectName (class): what is missing".
QStringList Unspoken(QWidget& root) {
  QStringList missing;
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&root) ||
        widget->objectName().startsWith("qt_")) {
      continue;
    }
    if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr ||
        qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr) {
      continue;  // the editor inside a spin box or combo box speaks as its box
    }
    const QString who = widget->objectName() + " (" + widget->metaObject()->className() + ")";
    if (Spoken(widget, QAccessible::Name).isEmpty()) missing << who + ": no name";
    if (NeedsDescription(widget) && Spoken(widget, QAccessible::Description).isEmpty()) {
      missing << who + ": no description";
    }
  }
  return missing;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void everyControlOfEveryWindowHasANameAndTheFieldsSayWhatTheyAreFor() {
    fwtest::TUiRig rig;
    QVERIFY(rig.StartUp());
    const QStringList mainWindow = Unspoken(*rig.window);
    QVERIFY2(mainWindow.isEmpty(), qPrintable(mainWindow.join("; ")));
    QCOMPARE(Unspoken(rig.window->ConfigWindow()), QStringList());

    fw::TfrmKeywordSets keywordSets(rig.dialogs, {{"Space", {"mars,rover"}}}, nullptr);
    QCOMPARE(Unspoken(keywordSets), QStringList());
    fw::TfrmSampleFeeds samples(rig.dialogs, {}, nullptr);
    QCOMPARE(Unspoken(samples), QStringList());
  }

  // The rating buttons carry no text: each says the rating it gives.
  void theRatingButtonsSayTheirRating() {
    fwtest::TUiRig rig;
    QAbstractButton* lowest = nullptr;
    QAbstractButton* highest = nullptr;
    for (auto* button : rig.window->findChildren<QAbstractButton*>()) {
      const QVariant tag = button->property("tag");
      if (tag.isValid() && tag.toInt() == -10) lowest = button;
      if (tag.isValid() && tag.toInt() == 10) highest = button;
    }
    QVERIFY(lowest != nullptr && highest != nullptr);
    QVERIFY(Spoken(lowest, QAccessible::Name).contains("-10"));
    QVERIFY(Spoken(highest, QAccessible::Name).contains("+10"));
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
