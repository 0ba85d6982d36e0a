/*
 * Holds the article grid's rows as copied TArticleRow values and serves them to a Qt view. Reset
 * swaps in a whole new list inside a model reset. SetRead and SetRating change one row in place
 * and signal only the cells that change, and RowOfId maps an article id back to its row. data
 * turns a row into per-column display text, plus the row's colour and the Relevance column's right
 * alignment.
 */
#include "ui/article_grid_model.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>

#include "core/html_to_text.h"
#include "ui/qt_frontend.h"

namespace fw {

TArticleRow TArticleRow::Of(const TItem& a, std::string feedName) {
  return TArticleRow{a.id,       a.title, a.reason, a.rating, a.read, a.timestamp, std::move(feedName),
                     a.relevance};
}

QString GridTitleText(const std::string& title) {
  // Any CR LF pair left in the converted title becomes a blank, keeping the title on one grid
  // line.
  QString text = ToQString(HtmlToText(title, true));
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  return text;
}

QString TimestampText(TDateTime timestamp) {
  const TDateTimeParts p = DecodeDateTime(timestamp);
  const QDate date(p.year, p.month, p.day);
  const QTime time(p.hour, p.minute, p.second, p.ms);
  const QLocale locale;
  QString text = locale.toString(date, QLocale::ShortFormat);
  // Only exact midnight drops the time: 00:00:00.000 shows the date alone, while 00:00:00.001
  // shows both.
  if (time != QTime(0, 0)) text += ' ' + locale.toString(time, QLocale::LongFormat);
  return text;
}

void TArticleGridModel::Reset(std::vector<TArticleRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int TArticleGridModel::RowOfId(const std::string& id) const {
  // This is a linear scan. It returns -1 when no row has that id, and SetRead and SetRating ignore
  // that value.
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

void TArticleGridModel::SetRead(int row, bool read) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<size_t>(row)].read = read;
  // The whole row is signalled because the read flag sets the colour of every cell, not just the
  // Read column.
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TArticleGridModel::SetRating(int row, int32_t rating) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<size_t>(row)].rating = rating;
  // A rating appears only in YourRating, so only that cell is refreshed.
  emit dataChanged(index(row, YourRating), index(row, YourRating));
}

int TArticleGridModel::rowCount(const QModelIndex& parent) const {
  // The model is a flat table: a valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TArticleGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TArticleGridModel::data(const QModelIndex& index, int role) const {
  // An index past the last row gives an empty value instead of reading outside rows_.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TArticleRow& r = rows_[static_cast<size_t>(index.row())];
  // The colour is answered for every column before the DisplayRole check, so an unread row is red
  // in every cell.
  if (role == Qt::ForegroundRole) return r.read ? QColor(0, 0, 0) : QColor(255, 0, 0);
  if (role == Qt::TextAlignmentRole && index.column() == Relevance) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case Title:
      return GridTitleText(r.title);
    case Reason:
      return ToQString(r.reason);
    case YourRating:
      return QString::number(r.rating);
    case Read:
      return r.read ? tr("Yes") : tr("No");
    case Timestamp:
      return TimestampText(r.timestamp);
    case Feed:
      return ToQString(r.feed);
    case Relevance:
      return QString::number(r.relevance);
    default:
      return {};
  }
}

QVariant TArticleGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // These headings are only marked here and are translated by tr at lookup. Their order must match
  // TColumn.
  static const char* const kHeadings[] = {
      QT_TR_NOOP("Title"),     QT_TR_NOOP("Reason"), QT_TR_NOOP("Your rating"), QT_TR_NOOP("Read"),
      QT_TR_NOOP("Timestamp"), QT_TR_NOOP("Feed"),   QT_TR_NOOP("Relevance")};
  // A section outside 0..ColumnCount-1 gets no heading.
  return section >= 0 && section < ColumnCount ? tr(kHeadings[section]) : QVariant();
}

}  // namespace fw
