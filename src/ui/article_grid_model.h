// TArticleGridModel: the rows of the article grid, one per listed article, as last rebuilt.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/records.h"

namespace fw {

// What a row shows of its article. The grid paints from these copies, never from the article list, which
// the scan thread may grow or reorder at any moment; the id leads back to the article itself.
struct TArticleRow {
  std::string id;
  std::string title;  // as stored; converted for display when painted
  std::string reason;
  int32_t rating = 0;
  bool read = false;
  TDateTime timestamp = 0;
  std::string feed;  // the name of the feed it came from
  int32_t relevance = 0;

  static TArticleRow Of(const TItem& article, std::string feedName);
};

class TArticleGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The model's columns; the grid shows Feed and Relevance after Title unless the reader moved them.
  enum TColumn { Title = 0, Reason, YourRating, Read, Timestamp, Feed, Relevance, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  void Reset(std::vector<TArticleRow> rows);
  const TArticleRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  int RowOfId(const std::string& id) const;
  // Updates one row's cells after the user read or rated its article.
  void SetRead(int row, bool read);
  void SetRating(int row, int32_t rating);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // DisplayRole: the cell text. ForegroundRole: red for a row whose "Read" cell says "No", else black.
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TArticleRow> rows_;
};

// The title as the grid shows it: the HTML converted to text, on one line.
QString GridTitleText(const std::string& title);
// A timestamp in the user's locale: short date, a blank and the long time; the time left out at midnight.
QString TimestampText(TDateTime timestamp);

}  // namespace fw
