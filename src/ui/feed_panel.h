// TFeedPanel: the feeds beside the article list: "All feeds" and each feed by its title, with its unread
// count and a warning mark (the reason in its tooltip) when its last scan found nothing. Choosing a row lists
// only that feed's articles; its context menu acts on the feed.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

class QMenu;
#include <string>
#include <vector>

#include "ui/feed_panel_rows.h"

namespace fw {

class TFeedPanelModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { Name = 0, Unread, ColumnCount };
  using QAbstractTableModel::QAbstractTableModel;

  // Shows the rows; when the same feeds are listed in the same order only the changed cells are repainted,
  // so the selection and the scroll position stay.
  void Update(std::vector<TFeedPanelRow> rows);
  const TFeedPanelRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  int RowOfUrl(const std::string& url) const;
  // An unread article of that feed was read: its count and the total go down by one.
  void CountRead(const std::string& feedUrl);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TFeedPanelRow> rows_;
};

class TFeedPanel : public QTableView {
  Q_OBJECT
 public:
  explicit TFeedPanel(QWidget* parent);

  void Update(std::vector<TFeedPanelRow> rows);
  TFeedPanelModel& Model() { return *model_; }
  // The address of the chosen feed; empty for "All feeds".
  std::string SelectedUrl() const { return selectedUrl_; }
  void SelectUrl(const std::string& url);
  // The actions on a row: Scan now, Mark all read, Open the feed's site, Properties, Delete (the last three
  // only for one feed).
  void FillContextMenu(QMenu& menu, int row);

 signals:
  // Another row was chosen: the list shows that feed's articles (all feeds for an empty address).
  void FeedSelected(const QString& url);
  void ScanNowRequested(const QString& url);
  void MarkAllReadRequested(const QString& url);
  void OpenSiteRequested(const QString& url);
  void PropertiesRequested(const QString& url);
  void DeleteRequested(const QString& url);

 private:
  void ShowContextMenu(const QPoint& position);
  TFeedPanelModel* model_;
  std::string selectedUrl_;
};

}  // namespace fw
