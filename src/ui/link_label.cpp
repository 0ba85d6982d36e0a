/*
 * A label that shows a web address underlined in the link colour, cutting out its middle when the
 * address does not fit. A left click switches it to the visited colour and sends LinkClicked. It
 * watches its parent's resizes so that it never reaches past the parent's right edge. The current
 * colour lives in the palette's WindowText, which paintEvent draws with.
 */
#include "ui/link_label.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace fw {

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
  setObjectName("articleLink");
  // The caption is an address from a feed: never markup.
  setTextFormat(Qt::PlainText);
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  ApplyTextColor(linkColor_);
  if (parent != nullptr) parent->installEventFilter(this);
}

void TLinkLabel::SetLink(const QString& url) {
  url_ = url;
  setText(url);
  setToolTip(url);
  FitToParent();
}

void TLinkLabel::FitToParent() {
  // The label may be at most the parent's width minus its own x minus a 10-pixel margin, and never
  // less than 0. For example, a parent 500 wide and a label at x 120 give at most 370; a shorter
  // text keeps its own width. Without a parent the limit is 2000.
  const int room = parentWidget() != nullptr ? std::max(0, parentWidget()->width() - x() - 10) : 2000;
  resize(std::min(sizeHint().width(), room), sizeHint().height());
}

void TLinkLabel::paintEvent(QPaintEvent*) {
  // The whole address is the label's text; only what is painted is cut in the middle.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  const QRect area = contentsRect();
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

bool TLinkLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) FitToParent();
  return QLabel::eventFilter(watched, event);
}

void TLinkLabel::SetLinkColor(const QColor& color) {
  linkColor_ = color;
  visited_ = false;
  ApplyTextColor(linkColor_);
}

void TLinkLabel::SetVisitedColor(const QColor& color) {
  visitedColor_ = color;
  visited_ = false;
  // The visited state is cleared, so the label shows the link colour and not the new visited
  // colour.
  ApplyTextColor(linkColor_);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  Activate();
}

void TLinkLabel::Activate() {
  visited_ = true;
  ApplyTextColor(visitedColor_);
  // repaint draws the visited colour at once, before the signal goes out.
  repaint();
  emit LinkClicked(url_);
}

void TLinkLabel::ApplyTextColor(const QColor& color) {
  textColor_ = color;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

}  // namespace fw
