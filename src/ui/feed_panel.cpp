/*
 * TFeedPanelModel holds the panel rows built by FeedPanelRows and shows them in two columns, Name
 * and Unread; TFeedPanel shows that model, follows the chosen feed by its address rather than by
 * its row, and reports choices and context-menu actions as signals carrying the feed's address
 * (empty for All feeds). Update either repaints the changed rows in place or resets the model, and
 * a reset triggers SelectUrl so the same feed stays chosen. CountRead lowers the counts locally
 * between full updates.
 */
#include "ui/feed_panel.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>

#include "ui/keyboard.h"
#include "ui/qt_frontend.h"

namespace fw {

void TFeedPanelModel::Update(std::vector<TFeedPanelRow> rows) {
  // Same feeds means the same length and the same address at each position; a reordered, added or
  // removed feed fails this and resets the model.
  const bool sameFeeds =
      rows.size() == rows_.size() &&
      std::equal(rows.begin(), rows.end(), rows_.begin(),
                 [](const TFeedPanelRow& a, const TFeedPanelRow& b) { return a.url == b.url; });
  // A reset drops the view's selection; the modelReset connection in the constructor restores it
  // by address.
  if (!sameFeeds) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    // Example: only feed B's count went from 3 to 2, so only B's row emits dataChanged, and the
    // other rows are neither copied nor repainted.
    if (rows[i] == rows_[i]) continue;
    rows_[i] = std::move(rows[i]);
    const int row = static_cast<int>(i);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
  }
}

int TFeedPanelModel::RowOfUrl(const std::string& url) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].url == url) return static_cast<int>(i);
  }
  return -1;
}

int TFeedPanelModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TFeedPanelModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFeedPanelModel::data(const QModelIndex& index, int role) const {
  // Turns away an index that points past the rows, such as one held from before the rows shrank.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TFeedPanelRow& r = rows_[static_cast<size_t>(index.row())];
  const bool nameCell = index.column() == Name;
  switch (role) {
    case Qt::DisplayRole:
      // The All feeds row, known by its empty address, shows the translated constant instead of a
      // stored name.
      if (nameCell) return r.url.empty() ? tr(kAllFeedsName) : ToQString(r.name);
      // A zero count shows as an empty cell rather than 0.
      return r.unread > 0 ? QVariant(r.unread) : QVariant(QString());
    case Qt::ToolTipRole: {
      if (r.url.empty()) return tr("Every feed's articles");
      QString tip = ToQString(r.url);
      if (!r.error.empty()) tip += "\n" + ToQString(r.error);
      if (!r.active) tip += "\n" + tr("Not scanned: the feed is switched off");
      return tip;
    }
    case Qt::DecorationRole:
      if (nameCell && !r.error.empty())
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
      return {};
    case Qt::FontRole:
      // Bold marks a feed with unread articles; the All feeds row is bold even at zero.
      if (r.unread > 0 || r.url.empty()) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::ForegroundRole:
      // A switched-off feed is drawn in the palette's disabled text colour but can still be
      // chosen.
      if (!r.active) return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
      return {};
    case Qt::TextAlignmentRole:
      return nameCell ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant TFeedPanelModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Sections other than Name and Unread get no header.
  return section == Name ? tr("Feed") : section == Unread ? tr("Unread") : QVariant();
}

void TFeedPanelModel::CountRead(const std::string& feedUrl) {
  // Row 0 is the All feeds total; the second entry is the feed's row, or -1 when the address is
  // empty or not listed, which is skipped. Example: feed A at 4 and the total at 10 become 3 and
  // 9. A count already at 0 is left alone, so it never goes below zero.
  for (const int row : {0, feedUrl.empty() ? -1 : RowOfUrl(feedUrl)}) {
    if (row < 0 || rows_[static_cast<size_t>(row)].unread == 0) continue;
    --rows_[static_cast<size_t>(row)].unread;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
  }
}

TFeedPanel::TFeedPanel(QWidget* parent) : QTableView(parent), model_(new TFeedPanelModel(this)) {
  setObjectName("lvFeeds");
  setAccessibleName(tr("Feeds"));
  setAccessibleDescription(
      tr("Every feed with its unread articles; choosing one lists only its articles, Delete removes it"));
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(TFeedPanelModel::Name, QHeaderView::Stretch);
  horizontalHeader()->setSectionResizeMode(TFeedPanelModel::Unread, QHeaderView::ResizeToContents);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Tab leaves the panel for the next pane instead of walking its cells.
  setTabKeyNavigation(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &TFeedPanel::ShowContextMenu);
  // The Delete key, while the panel has the focus, is the menu's Delete for the chosen feed.
  auto* deleteFeed = new QAction(this);
  deleteFeed->setObjectName("actDeleteFeed");
  deleteFeed->setShortcuts(CommandKeys(TStandardCommand::DeleteFeed));
  // With WidgetShortcut the Delete key acts only while the panel itself has the focus, so Delete
  // pressed in another pane removes no feed.
  deleteFeed->setShortcutContext(Qt::WidgetShortcut);
  connect(deleteFeed, &QAction::triggered, this, [this] {
    // Nothing happens while All feeds is chosen.
    if (!selectedUrl_.empty()) emit DeleteRequested(ToQString(selectedUrl_));
  });
  addAction(deleteFeed);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            // The address is kept rather than the row number, because rows move when feeds are
            // added or removed.
            const std::string url = current.isValid() ? model_->Row(current.row()).url : std::string();
            // Choosing the same feed again, as after a reset, emits nothing, so the article list
            // is not filled again.
            if (url == selectedUrl_) return;
            selectedUrl_ = url;
            emit FeedSelected(ToQString(url));
          });
  // After a reset (feeds added or removed) the chosen feed is found again, or "All feeds" is.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { SelectUrl(selectedUrl_); });
}

void TFeedPanel::Update(std::vector<TFeedPanelRow> rows) {
  model_->Update(std::move(rows));
}

void TFeedPanel::SelectUrl(const std::string& url) {
  int row = model_->RowOfUrl(url);
  // An address no longer listed falls back to row 0, All feeds; an empty model leaves the
  // selection as it is.
  if (row < 0) row = model_->rowCount() > 0 ? 0 : -1;
  if (row < 0) return;
  // This fires currentRowChanged, which stores the address and emits FeedSelected only when it
  // differs; falling back to All feeds therefore announces an empty address.
  selectionModel()->setCurrentIndex(model_->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFeedPanel::ShowContextMenu(const QPoint& position) {
  const QModelIndex index = indexAt(position);
  // A click below the last row opens no menu.
  if (!index.isValid()) return;
  QMenu menu(this);
  FillContextMenu(menu, index.row());
  menu.exec(viewport()->mapToGlobal(position));
}

void TFeedPanel::FillContextMenu(QMenu& menu, int row) {
  const TFeedPanelRow& shown = model_->Row(row);
  // The address is captured by value, so each action reports the feed the menu was opened on, even
  // if the rows change while the menu is open.
  const QString url = ToQString(shown.url);
  const bool oneFeed = !shown.url.empty();
  menu.addAction(tr("&Scan now"), this, [this, url] { emit ScanNowRequested(url); });
  menu.addAction(tr("&Mark all read"), this, [this, url] { emit MarkAllReadRequested(url); });
  menu.addSeparator();
  // Site, Properties and Delete need a single feed and are disabled on the All feeds row; Scan now
  // and Mark all read stay enabled there and emit its empty address.
  menu.addAction(tr("&Open the feed's site"), this, [this, url] { emit OpenSiteRequested(url); })
      ->setEnabled(oneFeed);
  menu.addAction(tr("&Properties"), this, [this, url] { emit PropertiesRequested(url); })
      ->setEnabled(oneFeed);
  menu.addAction(tr("&Delete"), this, [this, url] { emit DeleteRequested(url); })->setEnabled(oneFeed);
}

}  // namespace fw
