#include "ui/article_cell_delegate.h"

#include <QPainter>
#include <QTableView>

namespace fw {

TArticleCellDelegate::TArticleCellDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

void TArticleCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const bool current = view_->currentIndex().isValid() && view_->currentIndex().row() == index.row();
  painter->save();
  painter->fillRect(option.rect, current ? QColor(0, 255, 255) : QColor(255, 255, 255));
  painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
  painter->setFont(option.font);
  // Drawn as plain text on one line: a title's markup is never interpreted.
  painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
  painter->restore();
}

}  // namespace fw
