// The article view: reading an article, the keep box, the rating buttons, the picture and plain text, and
// the explanation of an article's figure with its word links.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>
#include <future>
#include <mutex>
#include <thread>

#include "core/article_list.h"
#include "relevance/relevance_model.h"
#include "ui/link_label.h"
#include "ui/relevance_explanation.h"
#include "ui_rig.h"

using fwtest::Article;

namespace {

// The articles listed, and the first one chosen by the reader: only a reader's choice shows an article.
void ListAndChooseFirst(fwtest::TUiRig& rig) {
  // The grid is rebuilt from the articles the test has just placed, so btnFirst has a first row to
  // choose.
  rig.window->RebuildArticleGrid();
  fwtest::Child<QPushButton>(*rig.window, "btnFirst")->click();
}

// A reader who likes Mars (and a little orbit) and dislikes budget, with enough ratings of each kind for the
// calibrated model to judge (in its folded words); the classic weights say the same.
void Teach(fw::TAppState& state) {
  // The learned data is shared with the thread that learns, so every change to it here happens
  // under its lock.
  std::lock_guard lock(state.data.lock);
  // Ids 1 to 12 are liked and 101 to 112 disliked, so no id gets both labels. Each liked article
  // has mars. Orbit comes only when k is a multiple of 3 (k = 3, 6, 9, 12), so 4 of 12, and probe
  // comes in the other 8. Crater and lander alternate. Every disliked article has budget and
  // taxes.
  for (uint64_t k = 1; k <= 12; ++k) {
    state.data.calibratedModel.Learn(k, fw::TTasteLabel::Liked,
                                     {"mars", k % 3 ? "probe" : "orbit", k % 2 ? "crater" : "lander"});
    state.data.calibratedModel.Learn(100 + k, fw::TTasteLabel::Disliked,
                                     {"budget", "taxes", k % 2 ? "senate" : "votes"});
  }
  // The tests read figures straight after teaching, so the model is recalibrated here, before any
  // article is scored.
  state.data.calibratedModel.Recalibrate();
  // The classic weights are keyed in capitals, the spelling its explanation then names: MARS
  // raises by 90, ORBIT by 30, and BUDGET lowers by 40.
  state.data.wordWeights.Add("MARS", 90);
  state.data.wordWeights.Add("ORBIT", 30);
  state.data.wordWeights.Add("BUDGET", -40);
}

// The title carries Mars and orbit and the description carries budget, so one article has both a
// raising and a lowering word. The default reason is the plain figure reason.
fw::TItem MarsBudgetArticle(const std::string& reason = "Article found, relevance=60%") {
  fw::TItem a = Article("1", "Mars orbit");
  a.description = "The budget of the mission";
  a.reason = reason;
  return a;
}

// Holds a lock on a thread of its own, as the thread that learns does, until it goes.
class TLockHolder {
 public:
  // The constructor blocks until the new thread really holds the lock, so code after it can count
  // on the lock being taken. The future of released_ is taken here; this works because released_
  // is declared, and so built, before thread_.
  explicit TLockHolder(fw::TRecursiveMutex& lock)
      : thread_([&lock, &held = held_, released = released_.get_future()] {
          std::lock_guard guard(lock);
          held.set_value();
          released.wait();
        }) {
    // Without this wait, the test could go on before the other thread had locked, and the lock
    // would not yet be in use.
    held_.get_future().wait();
  }
  // released_ must be set before the join. Otherwise the thread would wait forever and join would
  // never return.
  ~TLockHolder() {
    released_.set_value();
    thread_.join();
  }

 private:
  // Both promises are declared before thread_, so they exist before the thread starts and are
  // destroyed only after it has been joined.
  std::promise<void> held_;
  std::promise<void> released_;
  std::thread thread_;
};

// The explanation as the reader sees it: the label's rich text rendered to plain text.
QString SeenText(const QLabel* label) {
  // Parsing the label's HTML drops the tags and turns entities back into characters, giving the
  // words as the reader sees them.
  QTextDocument doc;
  doc.setHtml(label->text());
  // Non-breaking spaces become plain spaces, so the patterns below can match them with an ordinary
  // space.
  return doc.toPlainText().replace(QChar(0x00A0), ' ');
}

}  // namespace

class ArticleViewTest : public QObject {
  Q_OBJECT

 private:
  template <typename T>
  static T* Find(fwtest::TUiRig& rig, const char* name) {
    // The search is by object name through all descendants and gives nullptr when nothing matches.
    return rig.window->findChild<T*>(name);
  }
  // A rating button is found by its "tag" property, not by its name, since the names do not follow
  // the rating order. It gives nullptr when no button has that tag.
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
    // 99 is outside the scale of -10 to 10, so "no button checked" can never pass for a real
    // rating.
    return 99;
  }
  static QString LogText(fwtest::TUiRig& rig) {
    return Find<QPlainTextEdit>(rig, "txtResults")->toPlainText();
  }

 private slots:
  // The names show that RadioButton6 is -7 but RadioButton4 is -6. The loop then checks all 21
  // tags, from -10 to 10, and requires each button to lie strictly to the right of the one before.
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
    // With no article shown yet, the neutral rating 0 is the one checked.
    QCOMPARE(CheckedTag(rig), 0);
    // Before any article is chosen, a rating cannot be clicked, because either the button itself
    // or its whole panel is disabled.
    QVERIFY(!ButtonWithTag(rig, 5)->isEnabled() || !Find<QWidget>(rig, "pnlUserRating")->isEnabled());
  }

  void aRatingClickRecordsTheRatingAndMarksAKeptArticleUnsaved() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Kept story");
    a.kept = a.saved = a.read = true;
    a.rating = 3;
    rig.state.articleList.articles = {a, Article("2", "Other")};
    ListAndChooseFirst(rig);
    // The first click changes the rating from 3 to 7, and the second changes it to -2.
    ButtonWithTag(rig, 7)->click();
    ButtonWithTag(rig, -2)->click();  // clicked again before any learning pass
    const fw::TItem& rated = rig.state.articleList.articles[0];
    QCOMPARE(rated.rating, -2);
    QCOMPARE(rated.previousRating, 3);  // what was learned before the first click
    QVERIFY(rated.ratingChanged);
    // A kept article that was already written must be written again with its new rating.
    QVERIFY(!rated.saved);
    auto* grid = Find<QTableView>(rig, "sgArticles");
    // The grid's third column shows the new rating at once.
    QCOMPARE(grid->model()->index(0, 2).data().toString(), QString("-2"));
  }

  void theKeepBoxKeepsAndUnkeepsTheCurrentArticle() {
    fwtest::TUiRig rig;
    rig.state.articleList.articles = {Article("1", "Story")};
    ListAndChooseFirst(rig);
    auto* keep = Find<QCheckBox>(rig, "cbKeepThisArticle");
    QVERIFY(keep->isEnabled());
    // Each click toggles kept on the article being shown.
    keep->click();
    QVERIFY(rig.state.articleList.articles[0].kept);
    QVERIFY(!rig.state.articleList.articles[0].saved);  // never written yet, so the next save writes it
    keep->click();
    QVERIFY(!rig.state.articleList.articles[0].kept);
  }

  // Loading the stored rating 4 and the kept flag into the controls must not run the handlers that
  // record a change. The article stays unchanged and saved.
  void showingAnArticleSetsTheControlsWithoutRecordingAnything() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Story");
    a.rating = 4;
    a.kept = a.saved = true;
    rig.state.articleList.articles = {a};
    ListAndChooseFirst(rig);
    QCOMPARE(CheckedTag(rig), 4);
    QVERIFY(Find<QCheckBox>(rig, "cbKeepThisArticle")->isChecked());
    QVERIFY(!rig.state.articleList.articles[0].ratingChanged);
    QVERIFY(rig.state.articleList.articles[0].saved);
  }

  void aStoredRatingOutsideTheScaleChecksTheNearestButton_data() {
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("checked");
    // Ratings off the scale are clamped for display only: 25 checks 10 and -99 checks -10, while
    // -4 is inside the scale and checks itself.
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
    rig.state.articleList.articles = {a};
    ListAndChooseFirst(rig);
    QCOMPARE(CheckedTag(rig), checked);
    QCOMPARE(rig.state.articleList.articles[0].rating, rating);  // showing changes nothing
  }

  void whenNothingIsListedTheViewIsClearedAndDisabled() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Story");
    a.rating = 6;
    rig.state.articleList.articles = {a};
    ListAndChooseFirst(rig);
    // Index 1 of the kept and unkept filter leaves out this unkept article, so nothing is listed
    // any more.
    rig.window->findChild<QComboBox*>("cbShowKeptUnkept")->setCurrentIndex(1);
    QCOMPARE(Find<QPlainTextEdit>(rig, "txtContents")->toPlainText(), QString());
    QCOMPARE(rig.window->findChild<fw::TLinkLabel*>("articleLink")->text(), QString());
    // With nothing shown, the rating falls back to the neutral 0, and the controls that would act
    // on an article are disabled.
    QCOMPARE(CheckedTag(rig), 0);
    QVERIFY(!Find<QCheckBox>(rig, "cbKeepThisArticle")->isEnabled());
    QVERIFY(!Find<QWidget>(rig, "pnlUserRating")->isEnabled());
    QVERIFY(Find<QLabel>(rig, "lblExplanation")->isHidden());
  }

  void onlyAnArticleTheReaderChoseCountsAsOpened() {
    fwtest::TUiRig rig;
    rig.state.articleList.articles = {Article("1", "First"), Article("2", "Second")};
    // Here the grid is only rebuilt. No button is clicked, so no article has been chosen by the
    // reader.
    rig.window->RebuildArticleGrid();
    // An article is looked up by id rather than by place. FindArticleById gives an index, which is
    // cast for the vector subscript.
    const auto opened = [&rig](const char* id) {
      return rig.state.articleList
          .articles[static_cast<size_t>(fw::FindArticleById(rig.state.articleList.articles, id))]
          .opened;
    };
    // Marking every article read is not opening one.
    rig.window->findChild<QAction*>("Markallread1")->trigger();
    QVERIFY(!opened("1") && !opened("2"));  // read in bulk, never looked at
    // btnLast opens only the second article. The first is still unopened until btnPrevious moves
    // back to it.
    Find<QPushButton>(rig, "btnLast")->click();
    QVERIFY(opened("2"));
    QVERIFY(!opened("1"));
    Find<QPushButton>(rig, "btnPrevious")->click();
    QVERIFY(opened("1"));
  }

  void theExplanationNamesTheWordsThatMovedTheFigure_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("liked");
    QTest::addColumn<QString>("disliked");
    // The calibrated model names a word as the article spells it, the classic one in its capitals.
    QTest::newRow("calibrated") << int(fw::TRelevanceModel::Calibrated) << "calibrated model, threshold 71"
                                << "Mars"
                                << "budget";
    QTest::newRow("classic") << int(fw::TRelevanceModel::Classic) << "classic model, threshold 33"
                             << "MARS"
                             << "BUDGET";
  }
  void theExplanationNamesTheWordsThatMovedTheFigure() {
    QFETCH(int, model);
    QFETCH(QString, head);
    QFETCH(QString, liked);
    QFETCH(QString, disliked);
    fwtest::TUiRig rig;
    Teach(rig.state);
    rig.state.config.settings.relevanceModel = static_cast<fw::TRelevanceModel>(model);
    rig.state.config.settings.showRelevance = 33;
    rig.state.config.settings.calibratedShowRelevance = 71;
    rig.state.articleList.articles = {MarsBudgetArticle()};
    ListAndChooseFirst(rig);
    auto* label = Find<QLabel>(rig, "lblExplanation");
    QVERIFY(!label->isHidden());
    const QString seen = SeenText(label);
    // The expected shape is "Why <figure> (<head>): raised by <liked> <n>%", then anything, then
    // "; lowered by <disliked> <n>%.". The head is escaped; the words are plain letters and go in
    // as they are.
    const QRegularExpression shape("^Why \\d+ \\(" + QRegularExpression::escape(head) + "\\): raised by " +
                                   liked + " \\d+%.*; lowered by " + disliked + " \\d+%\\.");
    QVERIFY2(shape.match(seen).hasMatch(), qPrintable(seen));
    for (const QString& word : {liked, disliked}) {
      // The raw HTML is checked as well as the seen text: each named word is a link whose target
      // is forget: followed by the word as named.
      QVERIFY(label->text().contains(QString("href=\"forget:%1\"").arg(word)));
    }
  }

  void theExplanationSaysWhyAnArticleWasListed_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("opening");
    QTest::newRow("its figure") << "Article found, relevance=60%"
                                << "Why ";
    QTest::newRow("show all") << "New article"
                              << "Listed because its feed shows all articles. Why ";
    // Keyword text is shown as it is, markup and all.
    QTest::newRow("keyword") << "Keyword: <b>mars</b> <img src=x>"
                             << "Listed for its keywords (<b>mars</b> <img src=x>). Why ";
  }
  void theExplanationSaysWhyAnArticleWasListed() {
    QFETCH(QString, reason);
    QFETCH(QString, opening);
    fwtest::TUiRig rig;
    Teach(rig.state);
    rig.state.articleList.articles = {MarsBudgetArticle(reason.toStdString())};
    ListAndChooseFirst(rig);
    const QString seen = SeenText(Find<QLabel>(rig, "lblExplanation"));
    // The keyword row passes only if its markup reaches the reader as visible text, which means
    // the label's HTML carries it escaped.
    QVERIFY2(seen.startsWith(opening), qPrintable(seen));
  }

  // An article scored before the model learned more keeps its figure in the list; the explanation gives
  // both figures, and says nothing of the kind when they agree.
  void theExplanationGivesBothFiguresWhenTheDataChangedSinceTheArticleWasScored() {
    fwtest::TUiRig rig;
    Teach(rig.state);
    rig.state.articleList.articles = {MarsBudgetArticle()};
    ListAndChooseFirst(rig);
    // The current figure is read from the first explanation. The cases below then list the same
    // article with a figure equal to it, and with one 20 lower.
    const QString first = SeenText(Find<QLabel>(rig, "lblExplanation"));
    const QRegularExpression why("^Why (-?\\d+) ");
    const QRegularExpressionMatch now = why.match(first);
    QVERIFY2(now.hasMatch(), qPrintable(first));
    const int figure = now.captured(1).toInt();
    const struct {
      int listed;
      bool told;
    } cases[] = {{figure, false}, {figure - 20, true}};
    for (const auto& c : cases) {
      fw::TItem a = MarsBudgetArticle("Article found, relevance=" + std::to_string(c.listed) + "%");
      // The listed figure and the reason agree, so the list holds the older figure just as a scan
      // would have stored it.
      a.relevance = c.listed;
      rig.state.articleList.articles = {a};
      // Rebuilding and clicking again shows the replaced article, so the explanation is made
      // afresh for each case.
      rig.window->RebuildArticleGrid();
      rig.window->findChild<QPushButton*>("btnFirst")->click();
      const QString seen = SeenText(Find<QLabel>(rig, "lblExplanation"));
      const QString both = QString(
                               "The list shows %1, the figure it was given before Feedwarden learned more; "
                               "with what it has learned since it is %2.")
                               .arg(c.listed)
                               .arg(figure);
      QVERIFY2(seen.contains(both) == c.told, qPrintable(seen));
    }
  }

  // Twelve words that each carry a twelfth: none is worth naming, and the line says so instead of listing
  // them; with nothing named there is nothing to click either.
  void theExplanationSaysSoWhenNoWordStandsOut() {
    fwtest::TUiRig rig;
    const std::vector<std::string> many = {"alpha", "beta",  "gamma", "delta", "epsilon", "zeta",
                                           "eta",   "theta", "iota",  "kappa", "lambda",  "omicron"};
    {
      std::lock_guard lock(rig.state.data.lock);
      // Six liked articles carry all twelve words, and six disliked ones carry only budget and
      // taxes. No word is liked more than another.
      for (uint64_t k = 1; k <= 6; ++k) {
        rig.state.data.calibratedModel.Learn(k, fw::TTasteLabel::Liked, many);
        rig.state.data.calibratedModel.Learn(100 + k, fw::TTasteLabel::Disliked, {"budget", "taxes"});
      }
      rig.state.data.calibratedModel.Recalibrate();
    }
    rig.state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
    // The title and the description hold all twelve words between them, so every known word counts
    // and each carries an equal share.
    fw::TItem a = Article("1", "Alpha beta gamma delta epsilon zeta");
    a.description = "eta theta iota kappa lambda omicron";
    rig.state.articleList.articles = {a};
    ListAndChooseFirst(rig);
    auto* label = Find<QLabel>(rig, "lblExplanation");
    const QString seen = SeenText(label);
    QVERIFY2(seen.contains("no single word stands out; each of its 12 known words moved it a little."),
             qPrintable(seen));
    // With no word named, there is no percentage and no forget link anywhere in the label.
    QVERIFY2(!seen.contains("%") && !label->text().contains("forget:"), qPrintable(seen));
  }

  // A word of any script, or a site, reaches the forget question as the article spells it.
  void aForgetLinkCarriesAWordOfAnyScript() {
    // The words cover Latin, sharp s, Cyrillic, Han, a combining accent and a host name with dots
    // and a hyphen. The link encoding has to carry each of them unchanged.
    for (const QString& word :
         {QString("Mars"), QString::fromUtf8("Straße"), QString::fromUtf8("Москва"),
          QString::fromUtf8("東京"), QString::fromUtf8("cafe\u0301"), QString("news.example-1.org")}) {
      fw::TExplanation explanation;
      explanation.model = fw::TRelevanceModel::Calibrated;
      explanation.raised = {fw::TExplanationEntry{word.toStdString(), {word.toStdString()}, 100}};
      // The HTML is built straight from a hand-made explanation holding one raising entry, with no
      // window at all.
      const QString html = fw::ExplanationHtml(explanation, fw::TExplanationContext{});
      const QRegularExpressionMatch link = QRegularExpression("href=\"([^\"]*)\"").match(html);
      QVERIFY2(link.hasMatch(), qPrintable(html));
      // Decoding the link target must give back exactly the word that went in.
      QCOMPARE(fw::ForgetLinkWord(link.captured(1)), word);
    }
    // A target of only digits, or one with a slash, yields an empty string, so no word is offered
    // for forgetting.
    QCOMPARE(fw::ForgetLinkWord("forget:1984"), QString());
    QCOMPARE(fw::ForgetLinkWord("forget:a.b/c"), QString());
  }

  void aCalibratedModelStillLearningSaysHowToTeachIt() {
    fwtest::TUiRig rig;
    {
      std::lock_guard lock(rig.state.data.lock);
      // One liked article short of judging.
      for (uint64_t k = 1; k < fw::TCalibratedModel::kWarmLiked; ++k) {
        rig.state.data.calibratedModel.Learn(k, fw::TTasteLabel::Liked, {"MARS"});
      }
      rig.state.data.calibratedModel.Learn(1000, fw::TTasteLabel::Disliked, {"BUDGET"});
    }
    rig.state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
    rig.state.articleList.articles = {MarsBudgetArticle(fw::kLearningReason)};
    ListAndChooseFirst(rig);
    const QString seen = SeenText(Find<QLabel>(rig, "lblExplanation"));
    const QString expected =
        QString(
            "The calibrated model is still learning: it has %1 of the %2 liked and 1 of the "
            "%3 other rated articles it needs. Rate articles")
            .arg(fw::TCalibratedModel::kWarmLiked - 1)
            .arg(fw::TCalibratedModel::kWarmLiked)
            .arg(fw::TCalibratedModel::kWarmNotLiked);
    QVERIFY2(seen.startsWith(expected), qPrintable(seen));
    // While the model is still learning, no figure is explained.
    QVERIFY(!seen.contains("Why "));
  }

  void theExplanationWaitsForLearnedDataInUseInsteadOfBlocking() {
    fwtest::TUiRig rig;
    Teach(rig.state);
    rig.state.articleList.articles = {MarsBudgetArticle()};
    auto* label = Find<QLabel>(rig, "lblExplanation");
    {
      // For the whole block another thread holds the learned data, as a learning pass would.
      const TLockHolder learner(rig.state.data.lock);
      ListAndChooseFirst(rig);  // returns although another thread holds the learned data
      QVERIFY(!label->isHidden());
      // What shows meanwhile names no words, since the figures cannot be read without the lock.
      QVERIFY(!SeenText(label).contains("raised by"));
    }
    // The holder is gone, so the lock is free. QTRY_VERIFY runs the event loop until the deferred
    // explanation appears with the classic capitals.
    QTRY_VERIFY(SeenText(label).contains("raised by MARS"));
  }

  void aClickedWordIsForgottenOnlyAfterAYes() {
    fwtest::TUiRig rig;
    Teach(rig.state);
    rig.state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
    rig.state.articleList.articles = {MarsBudgetArticle()};
    ListAndChooseFirst(rig);
    auto* label = Find<QLabel>(rig, "lblExplanation");
    // The queue is copied under its own lock, separate from the lock on the learned data.
    const auto queued = [&rig] {
      std::lock_guard lock(rig.state.data.requests.lock);
      return rig.state.data.requests.forgetWords;
    };
    // Only a forget link naming a plain word asks anything.
    for (const char* link : {"https://elsewhere.example/", "forget:", "forget:MARS ROVER",
                             "forget:Mars%20rover", "forget:<b>"}) {
      emit label->linkActivated(link);
    }
    QVERIFY(rig.dialogs.questions.isEmpty());

    // One answer is queued for each question. A no leaves nothing queued and asks for no learning
    // pass.
    rig.dialogs.answers = {false};
    emit label->linkActivated("forget:Mars");
    QVERIFY(queued().empty());
    QVERIFY(!rig.state.data.learnRequested);

    rig.dialogs.answers = {true};
    emit label->linkActivated("forget:Mars");
    const QString question = "Forget the word Mars? Feedwarden will treat it as neutral in both models.";
    // Both clicks asked the same question, one for the no and one for the yes.
    QCOMPARE(rig.dialogs.questions, QStringList({question, question}));
    QCOMPARE(queued(), std::vector<std::string>{"Mars"});
    QVERIFY(rig.state.data.learnRequested);
    QVERIFY(LogText(rig).contains("Mars"));

    // The scan thread's part, done here as no scan thread runs; the rebuilt list explains without the word.
    QVERIFY(fw::ApplyLearnedDataRequests(rig.state));
    rig.window->RebuildArticleGrid();
    // Once Mars is forgotten, it is no longer named, while budget still is.
    QVERIFY2(!label->text().contains("forget:Mars"), qPrintable(label->text()));
    QVERIFY(label->text().contains("forget:budget"));
  }

  void picturesAreCutTo300AndUnstatedSidesTakeThePicturesOwnSize_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("stated") << QSize(200, 100) << QSize(100, 50) << QSize(100, 50);
    // Each side is cut to 300 on its own, so 500 by 400 becomes 300 by 300 and the proportions are
    // not kept. A side of 0 takes the picture's own side, which is also cut: 640 becomes 300.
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
    rig.state.articleList.articles = {a};
    ListAndChooseFirst(rig);
    auto* image1 = Find<QLabel>(rig, "Image1");
    QVERIFY(!image1->isHidden());
    QCOMPARE(image1->size(), shown);
    // The hyperlink panel grows with the picture, always 70 above its height.
    QCOMPARE(Find<QWidget>(rig, "pnlHyperlink")->height(), shown.height() + 70);
  }

  // "Show Images" changes only the picture: the article is not shown again, so one the reader marked unread
  // stays unread.
  void showImagesChangesOnlyThePicture() {
    fwtest::TUiRig rig;
    QImage image(QSize(40, 30), QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(QString::fromStdString(rig.state.folders.tempDir + "/image_7.PNG"), "png"));
    fw::TItem a = Article("1", "Pictured");
    a.imageUrl = "http://img.example/p.png";
    a.imageNumber = 7;
    // The Show Images box lives in the configuration window, not in the main window.
    auto* images = rig.window->ConfigWindow().findChild<QCheckBox*>("cbShowImages");
    QVERIFY(images != nullptr);
    images->setChecked(true);
    rig.state.articleList.articles = {a, Article("2", "Other")};
    rig.window->RebuildArticleGrid();
    rig.window->findChild<QPushButton*>("btnFirst")->click();
    auto* image1 = Find<QLabel>(rig, "Image1");
    QVERIFY(!image1->isHidden());
    fw::TItem& shown = rig.state.articleList.articles[0];
    QCOMPARE(shown.id, std::string("1"));
    // Choosing the article marked it read. Here that mark is undone directly, standing for a
    // reader who marked it unread.
    QVERIFY(shown.read);
    shown.read = false;
    // Hiding and showing the picture again must not show the article again, which would mark it
    // read.
    images->setChecked(false);
    QVERIFY(image1->isHidden());
    QVERIFY(!shown.read);
    images->setChecked(true);
    QVERIFY(!image1->isHidden());
    // Shown again, the picture has its own size, because no size was stored for it.
    QCOMPARE(image1->size(), QSize(40, 30));
    QVERIFY(!shown.read);
  }

  void aVanishedPictureIsLoggedAndNoPictureIsShown() {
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
    rig.state.articleList.articles = {first, second};
    ListAndChooseFirst(rig);
    // The second article's file was never written. The log names the path built from its number
    // with the extension in capitals.
    rig.window->findChild<QPushButton*>("btnNext")->click();
    QVERIFY(LogText(rig).contains(
        "Image file does not exist: " + QString::fromStdString(rig.state.folders.tempDir) + "/image_2.GIF"));
    // Neither the first article's picture nor an empty area stands beside the second one.
    QVERIFY(Find<QLabel>(rig, "Image1")->isHidden());
  }

  void textFromFeedsIsShownAsPlainText() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Plain");
    a.reason = "<b>Keyword: </b><img src=\"http://127.0.0.1:9/x.png\">";
    a.link = "http://a.example/<i>x</i>";
    a.description = "&lt;b&gt;not bold&lt;/b&gt;";
    rig.state.articleList.articles = {a};
    ListAndChooseFirst(rig);
    auto* grid = Find<QTableView>(rig, "sgArticles");
    // The grid shows the reason's markup as literal text.
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QString::fromStdString(a.reason));
    auto* link = rig.window->findChild<fw::TLinkLabel*>("articleLink");
    QCOMPARE(link->text(), QString::fromStdString(a.link));
    QCOMPARE(link->textFormat(), Qt::PlainText);
    // The description's entities are decoded once and the result is shown as text, not as bold.
    QCOMPARE(Find<QPlainTextEdit>(rig, "txtContents")->toPlainText(), QString("<b>not bold</b>"));
  }

  void onlyWebAddressesAreOpened() {
    fwtest::TUiRig rig;
    fw::TItem a = Article("1", "Odd link");
    a.link = "file:///etc/passwd";
    rig.state.articleList.articles = {a};
    ListAndChooseFirst(rig);
    auto* link = rig.window->findChild<fw::TLinkLabel*>("articleLink");
    // A click on the label marks the link visited even though the address is refused.
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(link->Visited());
    QCOMPARE(link->TextColor(), QColor(0, 0, 255));  // a clicked link keeps the blue of an unvisited one
    // Only web addresses are opened, and this one is logged as refused.
    QVERIFY(LogText(rig).contains("Not opening file:///etc/passwd: not a web address"));
  }

  void shiftAndAltShowTheRelevanceButton() {
    fwtest::TUiRig rig;
    rig.state.articleList.articles = {Article("1", "Story")};
    ListAndChooseFirst(rig);
    auto* grid = Find<QTableView>(rig, "sgArticles");
    auto* button = Find<QPushButton>(rig, "btnShowRelevance");
    // Shift held while Alt is pressed shows the button. Any other key pressed with Alt hides it,
    // and Shift pressed with Alt shows it again.
    QTest::keyPress(grid, Qt::Key_Alt, Qt::ShiftModifier);
    QVERIFY(!button->isHidden());
    QTest::keyPress(grid, Qt::Key_A, Qt::AltModifier);
    QVERIFY(button->isHidden());
    QTest::keyPress(grid, Qt::Key_Shift, Qt::AltModifier);
    QVERIFY(!button->isHidden());
    button->click();
    // The click shows exactly one message.
    QCOMPARE(rig.dialogs.messages.size(), 1);
  }
};

// QTEST_MAIN builds the application and runs each private slot in turn. The moc include adds the
// meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(ArticleViewTest)
#include "article_view_test.moc"
