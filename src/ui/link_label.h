// TLinkLabel: a label that shows a web address, underlined, and opens it when clicked.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace fw {

class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLinkLabel(QWidget* parent);

  QColor LinkColor() const { return linkColor_; }
  QColor VisitedColor() const { return visitedColor_; }
  bool Visited() const { return visited_; }
  QString Url() const { return url_; }
  QColor TextColor() const { return textColor_; }

  // Sets the colour of a link not yet clicked, shows it and clears Visited.
  void SetLinkColor(const QColor& color);
  // Sets the colour after a click; the text goes back to LinkColor and Visited is cleared.
  void SetVisitedColor(const QColor& color);
  void SetUrl(const QString& url) { url_ = url; }
  // Shows an address and opens it when clicked: cut in the middle to the width of the panel it sits in,
  // whole in its tooltip.
  void SetLink(const QString& url);
  // What a left click does: the link turns to its visited colour and LinkClicked goes out.
  void Activate();

 signals:
  // The left mouse button went down on the label; the owner opens the address.
  void LinkClicked(const QString& url);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ApplyTextColor(const QColor& color);
  // Fits the label to its text, at most to the panel's right edge.
  void FitToParent();
  QColor linkColor_{0, 0, 255};
  QColor visitedColor_{255, 0, 0};
  QColor textColor_{0, 0, 255};
  bool visited_ = false;
  QString url_;
};

}  // namespace fw
