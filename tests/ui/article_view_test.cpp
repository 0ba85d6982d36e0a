// The article view: reading an article, the keep box, the rating buttons, the picture and plain text.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "ui/link_label.h"
#include "ui_rig.h"

using fwtest::Article;

class ArticleViewTest : public QObject {
  Q_OBJECT

 private:
  template <typename T>
  static T* Find(fwtest::TUiRig& rig, const char* name) {
    return rig.window->findChild<T*>(name);
  }
  static QRadioButton* ButtonWithTag(fwtest::TUiRig& rig, int tag) {
    for (QRadioButton* b : rig.window->findChildren<QRadioButton*>()) {
      if (b->property("tag").toInt() == tag) return b;
    }
    return nullptr;
  }
  static int CheckedTag(fwtest::TUiRig& rig) {
    for (QRadioButton* b : rig.window->findChildren<QRadioButton*>()) {
      if (b->isChecked()) return b->property("tag").toInt();
    }
    return 99;
  }
  static QString LogText(fwtest::TUiRig& rig) { return Find<QPlainTextEdit>(rig, "txtResults")->toPlainText(); }

 private slots:
  void ratingButtonsCarryTheirTagsLeftToRight() {
    fwtest::TUiRig rig;
    QCOMPARE(ButtonWithTag(rig, -7)->objectName(), QString("RadioButton6"));
    QCOMPARE(ButtonWithTag(rig, -6)->objectName(), QString("RadioButton4"));
    QCOMPARE(ButtonWithTag(rig, 10)->objectName(), QString("RadioButton21"));
    int lastX = -1;
    for (int tag = -10; tag <= 10; ++tag) {
      QVERIFY(ButtonWithTag(rig, tag)->x() > lastX);
      lastX = ButtonWithTag(rig, tag)->x();
    }
    QCOMPARE(CheckedTag(rig), 0);
    QVERIFY(!ButtonWithTag(rig, 5)->isEnabled() || !Find<QWidget>(rig, "pnlUserRating")->isEnabled());
  }

  void aRatingClickRecordsTheRatingAndMarksAKeptArticleUnsaved() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Kept story");
    a.kept = a.saved = a.read = true;
    a.rating = 3;
    rig.state.articles = {a, Article("2", "Other")};
    rig.window->RebuildArticleGrid();
    ButtonWithTag(rig, 7)->click();
    ButtonWithTag(rig, -2)->click();  // clicked again before any learning pass
    const fw::TItem& rated = rig.state.articles[0];
    QCOMPARE(rated.rating, -2);
    QCOMPARE(rated.previousRating, 3);  // what was learned before the first click
    QVERIFY(rated.ratingChanged);
    QVERIFY(!rated.saved);
    auto* grid = Find<QTableView>(rig, "sgArticles");
    QCOMPARE(grid->model()->index(0, 2).data().toString(), QString("-2"));
  }

  void theKeepBoxKeepsAndUnkeepsTheCurrentArticle() {
    fwtest::TUiRig rig;
    rig.state.articles = {Article("1", "Story")};
    rig.window->RebuildArticleGrid();
    auto* keep = Find<QCheckBox>(rig, "cbKeepThisArticle");
    QVERIFY(keep->isEnabled());
    keep->click();
    QVERIFY(rig.state.articles[0].kept);
    QVERIFY(!rig.state.articles[0].saved);  // never written yet, so the next save writes it
    keep->click();
    QVERIFY(!rig.state.articles[0].kept);
  }

  void showingAnArticleSetsTheControlsWithoutRecordingAnything() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Story");
    a.rating = 4;
    a.kept = a.saved = true;
    rig.state.articles = {a};
    rig.window->RebuildArticleGrid();
    QCOMPARE(CheckedTag(rig), 4);
    QVERIFY(Find<QCheckBox>(rig, "cbKeepThisArticle")->isChecked());
    QVERIFY(!rig.state.articles[0].ratingChanged);
    QVERIFY(rig.state.articles[0].saved);
  }

  void aStoredRatingOutsideTheScaleChecksTheNearestButton_data() {
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("checked");
    QTest::newRow("above") << 25 << 10;
    QTest::newRow("below") << -99 << -10;
    QTest::newRow("inside") << -4 << -4;
  }
  void aStoredRatingOutsideTheScaleChecksTheNearestButton() {
    QFETCH(int, rating);
    QFETCH(int, checked);
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Damaged");
    a.rating = rating;
    rig.state.articles = {a};
    rig.window->RebuildArticleGrid();
    QCOMPARE(CheckedTag(rig), checked);
    QCOMPARE(rig.state.articles[0].rating, rating);  // showing changes nothing
  }

  void whenNothingIsListedTheViewIsClearedAndDisabled() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Story");
    a.rating = 6;
    rig.state.articles = {a};
    rig.window->RebuildArticleGrid();
    rig.window->findChild<QComboBox*>("cbShowKeptUnkept")->setCurrentIndex(1);
    QCOMPARE(Find<QPlainTextEdit>(rig, "txtContents")->toPlainText(), QString());
    QCOMPARE(rig.window->findChild<fw::TLinkLabel*>("articleLink")->text(), QString());
    QCOMPARE(CheckedTag(rig), 0);
    QVERIFY(!Find<QCheckBox>(rig, "cbKeepThisArticle")->isEnabled());
    QVERIFY(!Find<QWidget>(rig, "pnlUserRating")->isEnabled());
  }

  void picturesAreCutTo300AndUnstatedSidesTakeThePicturesOwnSize_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("stated") << QSize(200, 100) << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("stated too large") << QSize(200, 100) << QSize(500, 400) << QSize(300, 300);
    QTest::newRow("unstated") << QSize(40, 20) << QSize(0, 0) << QSize(40, 20);
    QTest::newRow("unstated and large") << QSize(640, 20) << QSize(0, 0) << QSize(300, 20);
    QTest::newRow("width unstated") << QSize(120, 90) << QSize(0, 30) << QSize(120, 30);
  }
  void picturesAreCutTo300AndUnstatedSidesTakeThePicturesOwnSize() {
    QFETCH(QSize, picture);
    QFETCH(QSize, stored);
    QFETCH(QSize, shown);
    fwtest::TUiRig rig;
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Stored with the extension as the address writes it; looked for in upper case.
    QVERIFY(image.save(QString::fromStdString(rig.state.folders.tempDir + "/image_7.png"), "png"));
    fw::TItem a = Article("1", "Pictured");
    a.imageUrl = "http://img.example/p.png";
    a.imageNumber = 7;
    a.imageWidth = stored.width();
    a.imageHeight = stored.height();
    rig.state.articles = {a};
    rig.window->RebuildArticleGrid();
    auto* image1 = Find<QLabel>(rig, "Image1");
    QVERIFY(!image1->isHidden());
    QCOMPARE(image1->size(), shown);
    QCOMPARE(Find<QWidget>(rig, "pnlHyperlink")->height(), shown.height() + 70);
  }

  void aVanishedPictureIsLoggedAndThePreviousOneStays() {
    fwtest::TUiRig rig;
    QImage image(QSize(30, 30), QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(QString::fromStdString(rig.state.folders.tempDir + "/image_1.JPG"), "jpeg"));
    fw::TItem first = Article("1", "First");
    first.imageUrl = "http://img.example/a.jpg";
    first.imageNumber = 1;
    fw::TItem second = Article("2", "Second");
    second.imageUrl = "http://img.example/b.gif";
    second.imageNumber = 2;
    rig.state.articles = {first, second};
    rig.window->RebuildArticleGrid();
    rig.window->findChild<QPushButton*>("btnNext")->click();
    QVERIFY(LogText(rig).contains("Image file does not exist: " +
                                  QString::fromStdString(rig.state.folders.tempDir) + "/image_2.GIF"));
    QCOMPARE(Find<QLabel>(rig, "Image1")->size(), QSize(30, 30));
  }

  void textFromFeedsIsShownAsPlainText() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Plain");
    a.reason = "<b>Keyword: </b><img src=\"http://127.0.0.1:9/x.png\">";
    a.link = "http://a.example/<i>x</i>";
    a.description = "&lt;b&gt;not bold&lt;/b&gt;";
    rig.state.articles = {a};
    rig.window->RebuildArticleGrid();
    auto* grid = Find<QTableView>(rig, "sgArticles");
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QString::fromStdString(a.reason));
    auto* link = rig.window->findChild<fw::TLinkLabel*>("articleLink");
    QCOMPARE(link->text(), QString::fromStdString(a.link));
    QCOMPARE(link->textFormat(), Qt::PlainText);
    QCOMPARE(Find<QPlainTextEdit>(rig, "txtContents")->toPlainText(), QString("<b>not bold</b>"));
  }

  void onlyWebAddressesAreOpened() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Odd link");
    a.link = "file:///etc/passwd";
    rig.state.articles = {a};
    rig.window->RebuildArticleGrid();
    auto* link = rig.window->findChild<fw::TLinkLabel*>("articleLink");
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(link->Visited());
    QCOMPARE(link->TextColor(), QColor(0, 0, 255));  // a clicked link keeps the blue of an unvisited one
    QVERIFY(LogText(rig).contains("Not opening file:///etc/passwd: not a web address"));
  }

  void shiftAndAltShowTheRelevanceButton() {
    fwtest::TUiRig rig;
    rig.state.articles = {Article("1", "Story")};
    rig.window->RebuildArticleGrid();
    auto* grid = Find<QTableView>(rig, "sgArticles");
    auto* button = Find<QPushButton>(rig, "btnShowRelevance");
    QTest::keyPress(grid, Qt::Key_Alt, Qt::ShiftModifier);
    QVERIFY(!button->isHidden());
    QTest::keyPress(grid, Qt::Key_A, Qt::AltModifier);
    QVERIFY(button->isHidden());
    QTest::keyPress(grid, Qt::Key_Shift, Qt::AltModifier);
    QVERIFY(!button->isHidden());
    button->click();
    QCOMPARE(rig.dialogs.messages.size(), 1);
  }
};

QTEST_MAIN(ArticleViewTest)
#include "article_view_test.moc"
