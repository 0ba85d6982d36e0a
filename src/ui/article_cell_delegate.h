// TArticleCellDelegate: paints the article grid's cells (current row cyan, unread rows red, plain text).
#pragma once

#include <QStyledItemDelegate>

class QTableView;

namespace fw {

class TArticleCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TArticleCellDelegate(QTableView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QTableView* view_;
};

}  // namespace fw
