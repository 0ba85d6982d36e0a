// TArticleView: the main window's right half: the article's link and picture, why it has its figure, its
// text, the keep box, the rating buttons and the log pane.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace fw {

class TLinkLabel;

class TArticleView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDesignLinkPanelHeight = 120;
  static constexpr int kMaxPictureSide = 300;

  explicit TArticleView(QWidget* parent);

  // The tag of the checked rating button.
  int CheckedRating() const;
  // Checks the button of that tag; a tag outside -10..+10 checks the nearest end.
  void CheckRatingButton(int tag);
  void SetArticleControlsEnabled(bool enabled);
  void SetKept(bool kept);
  // The keys' way to the controls: as a click by the reader, and nothing while the controls are disabled.
  void ClickRatingButton(int tag);
  void ClickKeep();
  void SetContents(const QString& contents);
  QString Contents() const;
  // Shows a decoded picture at its own size from the top left, cut to width x height; a side given as 0
  // takes the picture's own size. Both sides are held to 300.
  void ShowPicture(const QImage& picture, int width, int height);
  void HidePicture(int linkPanelHeight);
  void ApplyShowImages(bool showImages, int headerHeight);
  // The log pane: a line appended; the pane is cleared first when it holds more than maxLines.
  void AppendLog(const QString& line, int maxLines);
  void SetShowRelevanceVisible(bool visible);
  // The line on why the article has its figure (rich text, see ExplanationHtml); empty hides it.
  void SetExplanation(const QString& html);
  QString Explanation() const;
  void SetGridFont(const QFont& font);

  TLinkLabel* ArticleLink() const { return articleLink_; }

 signals:
  void RatingClicked(int rating);
  void KeepClicked(bool kept);
  void ShowRelevanceClicked();
  // A word of the explanation was clicked: the reader may want it forgotten.
  void ForgetWordClicked(const QString& word);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CentreRatingPanel();

  QWidget* pnlHyperlink_;
  TLinkLabel* articleLink_;
  QLabel* image1_;
  QLabel* lblExplanation_;
  QPlainTextEdit* txtContents_;
  QWidget* pnlBottomRight_;
  QWidget* pnlUserRating_;
  QCheckBox* cbKeepThisArticle_;
  QGroupBox* gbRelevance_;
  std::vector<QRadioButton*> ratingButtons_;  // in their left-to-right order, tags -10..+10
  QPushButton* btnShowRelevance_;
  QPlainTextEdit* txtResults_;
};

}  // namespace fw
