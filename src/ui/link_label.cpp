#include "ui/link_label.h"

#include <QMouseEvent>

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
}

void TLinkLabel::SetLinkColor(const QColor& color) {
  linkColor_ = color;
  visited_ = false;
  ApplyTextColor(linkColor_);
}

void TLinkLabel::SetVisitedColor(const QColor& color) {
  visitedColor_ = color;
  visited_ = false;
  ApplyTextColor(linkColor_);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  visited_ = true;
  ApplyTextColor(visitedColor_);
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
