/*
 * Paints every article-grid cell itself instead of using the style's default look. The whole row
 * holding the view's current index is filled cyan and all other rows white. Each cell's text is
 * drawn in the model's foreground colour as one elided, top-aligned line.
 */
#include "ui/article_cell_delegate.h"

#include <QPainter>
#include <QTableView>

namespace fw {

TArticleCellDelegate::TArticleCellDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

void TArticleCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The comparison is by row only, so every cell of the current row is highlighted, not just the
  // current cell. When there is no valid current index, no row is highlighted.
  const bool current = view_->currentIndex().isValid() && view_->currentIndex().row() == index.row();
  painter->save();
  painter->fillRect(option.rect, current ? QColor(0, 255, 255) : QColor(255, 255, 255));
  painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
  painter->setFont(option.font);
  // Drawn as plain text on one line, cut with an ellipsis where the column ends: a title's markup is never
  // interpreted.
  const QRect text = option.rect.adjusted(2, 2, -2, 0);
  const QVariant alignment = index.data(Qt::TextAlignmentRole);
  // Only the horizontal part of the model's alignment is kept, since vertical placement is always
  // top. With no alignment given, the text goes left.
  const Qt::Alignment horizontal =
      alignment.isValid() ? Qt::Alignment(alignment.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
  const QFontMetrics metrics(option.font);
  painter->drawText(text, horizontal | Qt::AlignTop | Qt::TextSingleLine,
                    metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
  painter->restore();
}

}  // namespace fw
