/*
 * Builds the main window's right half in code and then serves as its interface. Callers drive it
 * through setters and the Click methods, and it answers through the RatingClicked, KeepClicked,
 * ShowRelevanceClicked and ForgetWordClicked signals. From top to bottom it stacks a link panel
 * with an optional picture, a hidden explanation label, the stretching article text, and a
 * 258-pixel panel holding the keep box, 21 rating radio buttons and the log. Most children sit at
 * fixed pixel positions; only the rating panel moves, re-centred whenever its feedback panel is
 * resized.
 */
#include "ui/article_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/link_label.h"
#include "ui/relevance_explanation.h"

namespace fw {

namespace {

// The rating buttons from left to right: their names and x positions; the tags run -10..+10.
struct TButtonPlace {
  const char* name;
  int x;
};
// Entries are in button order, so entry i describes the button whose tag is i - 10. The
// constructor reads exactly 21 entries.
constexpr TButtonPlace kButtons[21] = {
    {"RadioButton1", 19},   {"RadioButton2", 38},   {"RadioButton3", 58},   {"RadioButton6", 77},
    {"RadioButton4", 97},   {"RadioButton5", 117},  {"RadioButton7", 136},  {"RadioButton8", 156},
    {"RadioButton9", 175},  {"RadioButton10", 195}, {"RadioButton11", 215}, {"RadioButton12", 234},
    {"RadioButton13", 254}, {"RadioButton14", 273}, {"RadioButton15", 293}, {"RadioButton16", 313},
    {"RadioButton17", 332}, {"RadioButton18", 352}, {"RadioButton19", 371}, {"RadioButton20", 391},
    {"RadioButton21", 411}};

// The hint is marked for translation under the TArticleView context and translated by tr where it
// is used. Its embedded line breaks are part of the tooltip text.
constexpr const char* kRatingHint = QT_TRANSLATE_NOOP(
    "fw::TArticleView",
    "As you tell Feedwarden how relevant you find each article, it will gradually learn about the kind of "
    "articles that interest you \r\n and will start to show you similar articles in future.\r\nThe more "
    "feedback you provide, the more it will learn about your interests \r\nand the better it will get at "
    "showing you relevant content");
constexpr const char* kExplanationHint = QT_TRANSLATE_NOOP(
    "fw::TArticleView",
    "Why the article has its figure. Click a word to make it neutral, so it no longer counts either way.");

// PlainText keeps the label from ever reading its text as markup.
QLabel* PlainLabel(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QFont PixelFont(const QFont& base, int pixels, bool bold) {
  QFont f = base;
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

}  // namespace

TArticleView::TArticleView(QWidget* parent) : QWidget(parent) {
  setObjectName("pnlRight");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnlHyperlink_ = new QWidget(this);
  pnlHyperlink_->setObjectName("pnlHyperlink");
  // This height changes later. ShowPicture sets it to the picture's height plus 70, while
  // HidePicture and ApplyShowImages set it back.
  pnlHyperlink_->setFixedHeight(kDesignLinkPanelHeight);
  articleLink_ = new TLinkLabel(pnlHyperlink_);
  articleLink_->move(10, 10);
  // The label is made very wide so a long link is not cut short by the label itself; the panel
  // clips it instead.
  articleLink_->resize(2000, articleLink_->sizeHint().height());
  // A clicked link keeps the blue of an unvisited one.
  articleLink_->SetVisitedColor(QColor(0, 0, 255));
  image1_ = new QLabel(pnlHyperlink_);
  image1_->setObjectName("Image1");
  image1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image1_->move(5, 47);
  image1_->hide();
  layout->addWidget(pnlHyperlink_);

  // Between the link and the text, and there only while an article is shown, so an empty view keeps its
  // layout. Rich text for the word links; ExplanationHtml escapes everything in it.
  lblExplanation_ = new QLabel(this);
  lblExplanation_->setObjectName("lblExplanation");
  lblExplanation_->setTextFormat(Qt::RichText);
  lblExplanation_->setWordWrap(true);
  lblExplanation_->setOpenExternalLinks(false);
  lblExplanation_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  lblExplanation_->setContentsMargins(10, 2, 10, 6);
  lblExplanation_->setToolTip(tr(kExplanationHint));
  // The label's text is what a screen reader speaks; the description says what it is for.
  lblExplanation_->setAccessibleDescription(tr(kExplanationHint));
  lblExplanation_->hide();
  // A link is passed on only when ForgetLinkWord turns it into a non-empty word; any other link is
  // ignored.
  connect(lblExplanation_, &QLabel::linkActivated, this, [this](const QString& link) {
    const QString word = ForgetLinkWord(link);
    if (!word.isEmpty()) emit ForgetWordClicked(word);
  });
  layout->addWidget(lblExplanation_);

  txtContents_ = new QPlainTextEdit(this);
  txtContents_->setObjectName("txtContents");
  txtContents_->setReadOnly(true);
  txtContents_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtContents_->setAccessibleName(tr("Article text"));
  txtContents_->setAccessibleDescription(tr("The text of the article chosen in the list"));
  txtContents_->setPlaceholderText(tr("No article selected"));
  // Stretch 1 gives the article text all the height left over by the fixed-height panels above and
  // below it.
  layout->addWidget(txtContents_, 1);

  pnlBottomRight_ = new QWidget(this);
  pnlBottomRight_->setObjectName("pnlBottomRight");
  pnlBottomRight_->setFixedHeight(258);
  auto* bottom = new QVBoxLayout(pnlBottomRight_);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  auto* pnlFeedback = new QWidget(pnlBottomRight_);
  pnlFeedback->setObjectName("pnlFeedback");
  const QString ratingHint = tr(kRatingHint);
  pnlFeedback->setToolTip(ratingHint);
  bottom->addWidget(pnlFeedback, 1);

  pnlUserRating_ = new QWidget(pnlFeedback);
  pnlUserRating_->setObjectName("pnlUserRating");
  pnlUserRating_->setFixedSize(484, 129);
  pnlUserRating_->move(0, 12);
  cbKeepThisArticle_ = new QCheckBox(tr("&Keep this article"), pnlUserRating_);
  cbKeepThisArticle_->setObjectName("cbKeepThisArticle");
  cbKeepThisArticle_->setToolTip(
      tr("Save this article so that it will still appear after the application is restarted"));
  cbKeepThisArticle_->move(8, 4);

  QLabel* irrelevant = PlainLabel(tr("Totally irrelevant"), pnlUserRating_, "lblIrrelevant");
  irrelevant->setFont(PixelFont(font(), 13, true));
  irrelevant->setStyleSheet("color: rgb(255,0,0);");
  irrelevant->move(17, 34);
  QLabel* heading = PlainLabel(tr("Rate this page's relevance"), pnlUserRating_, "lblRateHeading");
  heading->setFont(PixelFont(font(), 13, false));
  heading->setAlignment(Qt::AlignCenter);
  heading->setGeometry(140, 34, 204, 18);
  QLabel* relevant = PlainLabel(tr("Very relevant"), pnlUserRating_, "lblTotallyRelevant");
  relevant->setFont(PixelFont(font(), 13, true));
  relevant->setStyleSheet("color: rgb(0,128,0);");
  relevant->adjustSize();
  // The label is right-aligned to x 466, the group box's right edge (17 + 449), after adjustSize
  // has sized it to its translated text.
  relevant->move(466 - relevant->width(), 34);
  for (QLabel* label : {irrelevant, heading, relevant}) label->setToolTip(ratingHint);

  gbRelevance_ = new QGroupBox(pnlUserRating_);
  gbRelevance_->setObjectName("gbRelevance");
  gbRelevance_->setGeometry(17, 56, 449, 65);
  gbRelevance_->setToolTip(ratingHint);
  gbRelevance_->setAccessibleName(heading->text());
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  // Button i gets tag i - 10: index 0 gives -10, index 10 gives 0 and index 20 gives +10. The tag
  // is also the button's id in the group.
  for (int i = 0; i < 21; ++i) {
    const int rating = i - 10;
    auto* button = new QRadioButton(gbRelevance_);
    button->setObjectName(kButtons[i].name);
    button->setProperty("tag", rating);
    button->setGeometry(kButtons[i].x, 16, 22, 22);
    // The buttons have no text of their own: a screen reader speaks the rating each one gives.
    const QString signedRating = rating > 0 ? QStringLiteral("+%1").arg(rating) : QString::number(rating);
    button->setAccessibleName(tr("Rate %1").arg(signedRating));
    button->setAccessibleDescription(ratingHint);
    group->addButton(button, rating);
    ratingButtons_.push_back(button);
    // Only a click by the user is a rating; checking a button from code never reaches this.
    connect(button, &QRadioButton::clicked, this,
            [this, button] { emit RatingClicked(button->property("tag").toInt()); });
  }
  // Index 10 is the tag-0 button, which is the starting state.
  ratingButtons_[10]->setChecked(true);
  const std::pair<const char*, int> scale[] = {
      {"-10", 19}, {"-5", 120}, {"0", 220}, {"+5", 312}, {"+10", 412}};
  // Scale labels sit under the buttons, each at an x near the button for -10, -5, 0, +5 and +10.
  for (const auto& [text, x] : scale) PlainLabel(text, gbRelevance_, "")->move(x, 44);

  btnShowRelevance_ = new QPushButton(tr("Show relevance"), pnlUserRating_);
  btnShowRelevance_->setObjectName("btnShowRelevance");
  btnShowRelevance_->setGeometry(360, 2, 116, 24);
  btnShowRelevance_->hide();
  connect(btnShowRelevance_, &QPushButton::clicked, this, &TArticleView::ShowRelevanceClicked);
  connect(cbKeepThisArticle_, &QCheckBox::clicked, this, &TArticleView::KeepClicked);
  // The article controls stay disabled until an article is shown.
  pnlUserRating_->setEnabled(false);
  cbKeepThisArticle_->setEnabled(false);

  txtResults_ = new QPlainTextEdit(pnlBottomRight_);
  txtResults_->setObjectName("txtResults");
  txtResults_->setReadOnly(true);
  txtResults_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtResults_->setFixedHeight(105);
  txtResults_->setAccessibleName(tr("Log"));
  txtResults_->setAccessibleDescription(
      tr("What the program has been doing: its scans, what they found and what failed"));
  bottom->addWidget(txtResults_);
  layout->addWidget(pnlBottomRight_);

  // Watching pnlFeedback's resizes lets the rating panel re-centre whenever the view's width
  // changes.
  pnlFeedback->installEventFilter(this);
}

bool TArticleView::eventFilter(QObject* watched, QEvent* event) {
  // A resize of any watched object re-centres the panel, and only pnlFeedback is watched. The
  // event is always passed on, never consumed.
  if (event->type() == QEvent::Resize) CentreRatingPanel();
  return QWidget::eventFilter(watched, event);
}

void TArticleView::CentreRatingPanel() {
  // The panel is centred on pnlBottomRight_'s width. At 800 pixels the 484-wide panel moves to x
  // 400 - 242 = 158, and its y stays 12.
  pnlUserRating_->move(pnlBottomRight_->width() / 2 - pnlUserRating_->width() / 2, pnlUserRating_->y());
}

// Returns 0 when no button is checked.
int TArticleView::CheckedRating() const {
  for (QRadioButton* button : ratingButtons_) {
    if (button->isChecked()) return button->property("tag").toInt();
  }
  return 0;
}

void TArticleView::CheckRatingButton(int tag) {
  // A tag of 15 clamps to 10 (index 20), and a tag of -3 gives index 7. setChecked does not emit
  // clicked, so no RatingClicked is sent.
  ratingButtons_[static_cast<size_t>(std::clamp(tag, -10, 10) + 10)]->setChecked(true);
}

void TArticleView::SetArticleControlsEnabled(bool enabled) {
  cbKeepThisArticle_->setEnabled(enabled);
  pnlUserRating_->setEnabled(enabled);
  for (QRadioButton* button : ratingButtons_) button->setEnabled(enabled);
  // Disabling also empties the view: the explanation is hidden, the text and link are cleared and
  // the rating goes back to 0. The keep box's check mark is left as it was.
  if (!enabled) {
    SetExplanation(QString());
    txtContents_->clear();
    articleLink_->SetLink(QString());
    CheckRatingButton(0);
  }
}

void TArticleView::SetKept(bool kept) {
  cbKeepThisArticle_->setChecked(kept);
}

void TArticleView::ClickRatingButton(int tag) {
  QRadioButton* button = ratingButtons_[static_cast<size_t>(std::clamp(tag, -10, 10) + 10)];
  // click() emits clicked, so unlike CheckRatingButton this sends RatingClicked just as a user
  // click would. Nothing happens while either the button or its panel is disabled.
  if (button->isEnabled() && pnlUserRating_->isEnabled()) button->click();
}

void TArticleView::ClickKeep() {
  // click() toggles the box and emits clicked, which reaches KeepClicked.
  if (cbKeepThisArticle_->isEnabled()) cbKeepThisArticle_->click();
}

void TArticleView::SetContents(const QString& contents) {
  txtContents_->setPlainText(contents);
}
QString TArticleView::Contents() const {
  return txtContents_->toPlainText();
}

void TArticleView::ShowPicture(const QImage& picture, int width, int height) {
  // A side of 0 or less falls back to the picture's own size, and either way it is capped at 300.
  // For example, a 640x200 picture given no sizes is shown at 300x200, and the panel becomes 270
  // high.
  const int w = std::min(width > 0 ? width : picture.width(), kMaxPictureSide);
  const int h = std::min(height > 0 ? height : picture.height(), kMaxPictureSide);
  // The pixmap is not scaled; the fixed label size cuts it from the top left.
  image1_->setPixmap(QPixmap::fromImage(picture));
  image1_->setFixedSize(w, h);
  image1_->show();
  pnlHyperlink_->setFixedHeight(h + 70);
}

void TArticleView::HidePicture(int linkPanelHeight) {
  image1_->hide();
  pnlHyperlink_->setFixedHeight(linkPanelHeight);
}

void TArticleView::ApplyShowImages(bool showImages, int headerHeight) {
  image1_->setVisible(showImages);
  // With images off, the panel takes the caller's header height instead of the 120-pixel design
  // height.
  pnlHyperlink_->setFixedHeight(showImages ? kDesignLinkPanelHeight : headerHeight);
}

void TArticleView::AppendLog(const QString& line, int maxLines) {
  // The log is cleared rather than trimmed. Once the pane holds more than maxLines blocks, all of
  // it is dropped before the new line is added.
  if (txtResults_->blockCount() > maxLines) txtResults_->clear();
  txtResults_->appendPlainText(line);
}

void TArticleView::SetShowRelevanceVisible(bool visible) {
  btnShowRelevance_->setVisible(visible);
}

void TArticleView::SetExplanation(const QString& html) {
  lblExplanation_->setText(html);
  // Empty text hides the label, so the layout gives its space back to the article text.
  lblExplanation_->setVisible(!html.isEmpty());
}

QString TArticleView::Explanation() const {
  return lblExplanation_->text();
}

void TArticleView::SetGridFont(const QFont& font) {
  // Only the article text takes this font.
  txtContents_->setFont(font);
}

}  // namespace fw
