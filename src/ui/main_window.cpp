#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <mutex>
#include <optional>

#include "acquisition/article_images.h"
#include "acquisition/download.h"
#include "acquisition/feed_extraction.h"
#include "core/article_list.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/errors.h"
#include "core/feed_list.h"
#include "core/html_to_text.h"
#include "core/learned_transfer.h"
#include "core/text.h"
#include "relevance/learning.h"
#include "relevance/relevance_model.h"
#include "ui/about_box.h"
#include "ui/article_cell_delegate.h"
#include "ui/article_grid_model.h"
#include "ui/article_view.h"
#include "ui/close_sequence.h"
#include "ui/desktop_notifier.h"
#include "ui/dialogs.h"
#include "ui/feed_panel.h"
#include "ui/feeds_window.h"
#include "ui/keyboard.h"
#include "ui/link_label.h"
#include "ui/manual.h"
#include "ui/news_ticker.h"
#include "ui/qt_frontend.h"
#include "ui/relevance_explanation.h"

namespace fw {

namespace {

// The texts are translated where they are shown, in the main window's context.
struct TFilterList {
  const char* name;
  const char* caption;
  const char* hint;
  const char* items[3];
};
constexpr TFilterList kFilterLists[4] = {
    {"cbShowReadUnread",
     QT_TRANSLATE_NOOP("fw::TfrmMain", "Show read/unread"),
     QT_TRANSLATE_NOOP("fw::TfrmMain", "Defines whether to show only read or unread articles, or both"),
     {QT_TRANSLATE_NOOP("fw::TfrmMain", "All"), QT_TRANSLATE_NOOP("fw::TfrmMain", "Read only"),
      QT_TRANSLATE_NOOP("fw::TfrmMain", "Unread only")}},
    {"cbShowKeptUnkept",
     QT_TRANSLATE_NOOP("fw::TfrmMain", "Show kept/unkept"),
     QT_TRANSLATE_NOOP("fw::TfrmMain", "Defines whether to show only kept or unkept articles, or both"),
     {QT_TRANSLATE_NOOP("fw::TfrmMain", "All"), QT_TRANSLATE_NOOP("fw::TfrmMain", "Kept only"),
      QT_TRANSLATE_NOOP("fw::TfrmMain", "Unkept only")}},
    {"cbShowNewOld",
     QT_TRANSLATE_NOOP("fw::TfrmMain", "Show new/old"),
     QT_TRANSLATE_NOOP("fw::TfrmMain", "Defines whether to show only new or old articles, or both"),
     {QT_TRANSLATE_NOOP("fw::TfrmMain", "All"), QT_TRANSLATE_NOOP("fw::TfrmMain", "New only"),
      QT_TRANSLATE_NOOP("fw::TfrmMain", "Old only")}},
    {"cbRatedUnrated",
     QT_TRANSLATE_NOOP("fw::TfrmMain", "Show rated/unrated"),
     QT_TRANSLATE_NOOP("fw::TfrmMain", "Defines whether to show only rated or unrated articles, or both"),
     {QT_TRANSLATE_NOOP("fw::TfrmMain", "All"), QT_TRANSLATE_NOOP("fw::TfrmMain", "Rated only"),
      QT_TRANSLATE_NOOP("fw::TfrmMain", "Unrated only")}},
};

constexpr const char* kLearnedDataFileName = "feedwarden-learned.fwlearn";
constexpr const char* kLearnedDataFilter =
    QT_TRANSLATE_NOOP("fw::TfrmMain", "Feedwarden learned data (*.fwlearn);;All files (*)");
// How long the explanation waits before it tries again while the thread that learns holds the learned data.
constexpr int kExplanationRetryMs = 250;

QString PathText(const std::string& path) {
  return QFile::decodeName(path.c_str());
}
std::string PathOf(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// How long typing in the filter box pauses before the list follows it.
constexpr int kSearchDelayMs = 300;
constexpr const char* kSearchHint = QT_TRANSLATE_NOOP(
    "fw::TfrmMain", "Enter text to filter on, only articles containing the text will be displayed");

TShowChoice Choice(const QComboBox* list) {
  return static_cast<TShowChoice>(std::max(0, list->currentIndex()));
}

// The file a picture was stored in: its name as given, else the same name in another letter case (the
// picture pass keeps the extension as the address writes it).
QString FindPictureFile(const QString& path) {
  if (QFileInfo::exists(path)) return path;
  const QFileInfo info(path);
  const QDir dir = info.dir();
  for (const QString& name : dir.entryList(QDir::Files)) {
    if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(name);
  }
  return {};
}

}  // namespace

TfrmMain::TfrmMain(TAppState& state, TDialogs& dialogs)
    : state_(state), dialogs_(dialogs), configView_(*this) {
  setObjectName("frmMain");
  setWindowTitle("Feedwarden");
  state_.startupComplete = false;
  state_.startTime = MsTimeNow();
  state_.articleList.nextImageNumber = 1;
  state_.articleList.idCounter = 0;
  state_.gridRebuilding = false;

  setWindowIcon(TrayImageIcon(TTrayImage::Main));
  {
    auto tray = std::make_unique<TQtTrayIcon>();
    auto notifier = std::make_unique<TFreedesktopNotifier>(QDBusConnection::sessionBus(),
                                                           std::make_unique<TQtNotifier>(tray->Icon()));
    alerts_ = new TTrayAlerts(*this, std::move(tray), state_.startupComplete, std::move(notifier));
  }
  alerts_->SetLog([this](const std::string& line) { state_.Log(line); });
  lastAnnounced_ = DateTimeNow();
  TFeedsWindowLinks links;
  links.view = &configView_;
  links.applyShowImages = [this] { ApplyShowImages(); };
  links.closeProgram = [this] { close(); };
  links.notificationsAvailable = [this] { return alerts_->NotificationsAvailable(); };
  feeds_ = new TfrmFeeds(state_, dialogs_, std::move(links), this);

  BuildMenus();
  splitter1_ = new QSplitter(Qt::Horizontal, this);
  splitter1_->setObjectName("Splitter1");
  splitter1_->setHandleWidth(13);
  splitter1_->setChildrenCollapsible(false);
  feedPanel_ = new TFeedPanel(splitter1_);
  splitter1_->addWidget(feedPanel_);
  splitter1_->addWidget(BuildLeftPanel());
  view_ = new TArticleView(splitter1_);
  splitter1_->addWidget(view_);
  // A wider window widens the list and the article alike; the feed panel keeps its width.
  splitter1_->setStretchFactor(0, 0);
  splitter1_->setStretchFactor(1, 1);
  splitter1_->setStretchFactor(2, 1);
  setCentralWidget(splitter1_);
  resize(1232 + kFeedPanelWidth, 842 + menuBar()->sizeHint().height());
  splitter1_->setSizes({kFeedPanelWidth, 720, 1232 - 720 - 2 * 13});
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  // Queued: a rebuild that finds the chosen feed gone moves the panel to "All feeds", and the list follows
  // once that rebuild is done rather than within it.
  connect(
      feedPanel_, &TFeedPanel::FeedSelected, this, [this] { RebuildArticleGrid(); }, Qt::QueuedConnection);
  connect(feedPanel_, &TFeedPanel::ScanNowRequested, this, &TfrmMain::ScanFeedNow);
  connect(feedPanel_, &TFeedPanel::MarkAllReadRequested, this, &TfrmMain::MarkFeedRead);
  connect(feedPanel_, &TFeedPanel::OpenSiteRequested, this, &TfrmMain::OpenFeedSite);
  connect(feedPanel_, &TFeedPanel::PropertiesRequested, this, &TfrmMain::ShowFeedProperties);
  connect(feedPanel_, &TFeedPanel::DeleteRequested, this, &TfrmMain::DeleteFeed);
  // What the scan learns of each feed (its title, a failure) reaches the panel within moments.
  auto* feedPanelRefresh = new QTimer(this);
  feedPanelRefresh->setInterval(kFeedPanelRefreshMs);
  connect(feedPanelRefresh, &QTimer::timeout, this, [this] {
    if (isVisible()) RefreshFeedPanel();
    // The scan writes each feed's last scan back as it goes; the configuration window shows it alike.
    if (feeds_->isVisible()) feeds_->RefreshLastScan();
  });
  feedPanelRefresh->start();
  // The title follows the panel's "All feeds" count, which every change of the read state updates.
  connect(&feedPanel_->Model(), &QAbstractItemModel::modelReset, this, &TfrmMain::ShowUnreadCount);
  connect(&feedPanel_->Model(), &QAbstractItemModel::dataChanged, this, &TfrmMain::ShowUnreadCount);
  connect(view_, &TArticleView::RatingClicked, this, &TfrmMain::RatingButtonClick);
  connect(view_, &TArticleView::KeepClicked, this, &TfrmMain::cbKeepThisArticleClick);
  connect(view_, &TArticleView::ShowRelevanceClicked, this, &TfrmMain::btnShowRelevanceClick);
  connect(view_, &TArticleView::ForgetWordClicked, this, &TfrmMain::ForgetWordClick);
  explanationRetry_ = new QTimer(this);
  explanationRetry_->setSingleShot(true);
  explanationRetry_->setInterval(kExplanationRetryMs);
  connect(explanationRetry_, &QTimer::timeout, this, &TfrmMain::RefreshExplanation);
  connect(view_->ArticleLink(), &TLinkLabel::LinkClicked, this,
          [this](const QString& url) { state_.frontend->OpenUrl(FromQString(url)); });
  // The hints are long; they stay up for 30 seconds.
  for (QWidget* widget : findChildren<QWidget*>()) {
    if (!widget->toolTip().isEmpty()) widget->setToolTipDuration(30000);
  }
  // The window sees every key press first, for the hidden diagnostics button.
  qApp->installEventFilter(this);
  SetFontSize(state_.config.settings.fontSize);
}

TfrmMain::~TfrmMain() {
  qApp->removeEventFilter(this);
  delete newsTicker_.data();  // stops its thread first
}

void TfrmMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  auto add = [](QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
  };
  QMenu* program = bar->addMenu(tr("&Program"));
  connect(add(program, "Newsticker1", tr("&News ticker")), &QAction::triggered, this,
          &TfrmMain::Newsticker1Click);
  QAction* config = add(program, "Config1", tr("&Config"));
  config->setShortcuts(CommandKeys(TStandardCommand::Preferences));
  connect(config, &QAction::triggered, this, [this] {
    feeds_->show();
    feeds_->raise();
    feeds_->activateWindow();
  });
  program->addSeparator();
  connect(add(program, "ExportLearnedData1", tr("&Export learned data...")), &QAction::triggered, this,
          &TfrmMain::ExportLearnedData1Click);
  connect(add(program, "ImportLearnedData1", tr("&Import learned data...")), &QAction::triggered, this,
          &TfrmMain::ImportLearnedData1Click);
  program->addSeparator();
  QAction* exit = add(program, "Exit1", tr("E&xit"));
  exit->setShortcuts(CommandKeys(TStandardCommand::Quit));
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* actions = bar->addMenu(tr("&Actions"));
  connect(add(actions, "Markallread1", tr("Mark all shown articles &read")), &QAction::triggered, this,
          [this] { MarkVisibleArticles(true); });
  connect(add(actions, "Markallunread1", tr("Mark all shown articles &unread")), &QAction::triggered, this,
          [this] { MarkVisibleArticles(false); });
  connect(add(actions, "Keepall1", tr("&Keep all shown articles")), &QAction::triggered, this,
          [this] { KeepVisibleArticles(true); });
  connect(add(actions, "Unkeepall1", tr("U&nkeep all shown articles")), &QAction::triggered, this,
          [this] { KeepVisibleArticles(false); });
  actions->addSeparator();
  connect(add(actions, "Reset1", tr("Reset list of &shown articles")), &QAction::triggered, this,
          &TfrmMain::Reset1Click);
  connect(add(actions, "Resetfeedlastscantimes1", tr("Reset feed \"&last scan\" times")), &QAction::triggered,
          this, &TfrmMain::Resetfeedlastscantimes1Click);

  // Keys with no menu item of their own: the filter box, and a scan of every feed as the configuration
  // window's "Scan all now" starts it.
  auto* find = new QAction(this);
  find->setObjectName("actFind");
  find->setShortcuts(CommandKeys(TStandardCommand::Find));
  connect(find, &QAction::triggered, this, [this] {
    txtSearch_->setFocus(Qt::ShortcutFocusReason);
    txtSearch_->selectAll();
  });
  addAction(find);
  auto* scanAll = new QAction(this);
  scanAll->setObjectName("actScanAllNow");
  scanAll->setShortcuts(CommandKeys(TStandardCommand::ScanAllNow));
  connect(scanAll, &QAction::triggered, this, [this] { ScanFeedNow(QString()); });
  addAction(scanAll);

  QMenu* help = bar->addMenu(tr("&Help"));
  connect(add(help, "Manual1", tr("&Manual")), &QAction::triggered, this,
          [this] { OpenManual(this, dialogs_); });
  connect(add(help, "KeyboardShortcuts1", tr("&Keyboard shortcuts")), &QAction::triggered, this,
          [this] { dialogs_.ShowMessage(this, KeyboardShortcutsText()); });
  connect(add(help, "About1", tr("&About")), &QAction::triggered, this, [this] {
    TfrmAbout about(this);
    about.exec();
  });
}

QWidget* TfrmMain::BuildLeftPanel() {
  auto* pnlLeft = new QWidget(this);
  pnlLeft->setObjectName("pnlLeft");
  auto* left = new QVBoxLayout(pnlLeft);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  // Each control joins the order Tab takes as it is made, so the parts are made from the top down.
  left->addWidget(BuildTopHeader(pnlLeft));
  left->addWidget(BuildArticleGrid(pnlLeft), 1);
  left->addWidget(BuildGridButtons(pnlLeft));
  return pnlLeft;
}

// The heading with the filter box, over the four filter lists.
QWidget* TfrmMain::BuildTopHeader(QWidget* parent) {
  auto* pnlTopHeader = new QWidget(parent);
  pnlTopHeader->setObjectName("pnlTopHeader");
  pnlTopHeader->setFixedHeight(kTopHeaderHeight);
  auto* header = new QVBoxLayout(pnlTopHeader);
  header->setContentsMargins(10, 10, 10, 4);
  header->addLayout(BuildSearchRow(pnlTopHeader));
  header->addStretch(1);
  header->addLayout(BuildFilterLists(pnlTopHeader));
  return pnlTopHeader;
}

QHBoxLayout* TfrmMain::BuildSearchRow(QWidget* header) {
  auto* topRow = new QHBoxLayout();
  lblHeading_ = new QLabel(tr("Items found, in order of relevance"), header);
  lblHeading_->setObjectName("lblHeading");
  QFont headingFont = lblHeading_->font();
  headingFont.setBold(true);
  lblHeading_->setFont(headingFont);
  txtSearch_ = new QLineEdit(header);
  txtSearch_->setObjectName("txtSearch");
  txtSearch_->setFixedWidth(97);
  txtSearch_->setToolTip(tr(kSearchHint));
  txtSearch_->setAccessibleName(tr("Filter text"));
  txtSearch_->setAccessibleDescription(tr(kSearchHint));
  auto* btnSearch = new QPushButton(tr("&Filter"), header);
  btnSearch->setObjectName("btnSearch");
  btnSearch->setToolTip(tr(kSearchHint));
  connect(btnSearch, &QPushButton::clicked, this, &TfrmMain::btnSearchClick);
  // The list follows the filter box as the reader types, once typing pauses; Enter filters at once. Only the
  // list is rebuilt: no scan is asked for, unlike the Filter button.
  searchDelay_ = new QTimer(this);
  searchDelay_->setObjectName("tmrSearch");
  searchDelay_->setSingleShot(true);
  searchDelay_->setInterval(kSearchDelayMs);
  connect(searchDelay_, &QTimer::timeout, this, &TfrmMain::RebuildArticleGrid);
  connect(txtSearch_, &QLineEdit::textEdited, searchDelay_, qOverload<>(&QTimer::start));
  connect(txtSearch_, &QLineEdit::returnPressed, this, [this] {
    searchDelay_->stop();
    RebuildArticleGrid();
  });
  topRow->addWidget(lblHeading_);
  topRow->addStretch(1);
  topRow->addWidget(txtSearch_);
  topRow->addWidget(btnSearch);
  return topRow;
}

// Read/unread, kept/unkept, new/old and rated/unrated, each a caption over its list.
QGridLayout* TfrmMain::BuildFilterLists(QWidget* header) {
  auto* filters = new QGridLayout();
  filters->setHorizontalSpacing(20);
  filters->setVerticalSpacing(2);
  QComboBox** lists[4] = {&cbShowReadUnread_, &cbShowKeptUnkept_, &cbShowNewOld_, &cbRatedUnrated_};
  for (int i = 0; i < 4; ++i) {
    const TFilterList& f = kFilterLists[i];
    auto* caption = new QLabel(tr(f.caption), header);
    caption->setToolTip(tr(f.hint));
    auto* list = new QComboBox(header);
    list->setObjectName(f.name);
    list->setToolTip(tr(f.hint));
    list->setAccessibleName(tr(f.caption));
    list->setAccessibleDescription(tr(f.hint));
    caption->setBuddy(list);
    list->setMinimumWidth(90);
    list->setMaximumWidth(145);
    list->setEditable(false);
    for (const char* item : f.items) list->addItem(tr(item));
    connect(list, &QComboBox::currentIndexChanged, this, [this] { RebuildArticleGrid(); });
    filters->addWidget(caption, 0, i);
    filters->addWidget(list, 1, i);
    *lists[i] = list;
  }
  filters->setColumnStretch(4, 1);
  return filters;
}

QTableView* TfrmMain::BuildArticleGrid(QWidget* parent) {
  sgArticles_ = new QTableView(parent);
  sgArticles_->setObjectName("sgArticles");
  sgArticles_->setAccessibleName(tr("Articles"));
  sgArticles_->setAccessibleDescription(
      tr("The articles that pass the filters, most relevant first; the chosen one is shown on the right"));
  lblHeading_->setBuddy(sgArticles_);
  model_ = new TArticleGridModel(sgArticles_);
  sgArticles_->setModel(model_);
  sgArticles_->setItemDelegate(new TArticleCellDelegate(sgArticles_));
  sgArticles_->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgArticles_->setSelectionMode(QAbstractItemView::SingleSelection);
  sgArticles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab moves on to the next pane: walking the cells would move to the next article and mark it read.
  sgArticles_->setTabKeyNavigation(false);
  sgArticles_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  sgArticles_->setShowGrid(true);
  sgArticles_->setWordWrap(false);
  sgArticles_->verticalHeader()->hide();
  sgArticles_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  sgArticles_->verticalHeader()->setMinimumSectionSize(1);
  SetUpArticleColumns();
  connect(sgArticles_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            sgArticles_->viewport()->update();  // the cyan of the current row moves with it
            sgArticlesSelectCell(current.isValid() ? current.row() : -1);
          });
  // The article already selected, marked unread since it was chosen, is read again by a click on it.
  connect(sgArticles_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && index.row() == CurrentRow() && !model_->Row(index.row()).read) {
      sgArticlesSelectCell(index.row());
    }
  });
  return sgArticles_;
}

// The grid's columns: their order, their widths and the look of their header.
void TfrmMain::SetUpArticleColumns() {
  QHeaderView* columns = sgArticles_->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->setDefaultSectionSize(90);
  // The title takes whatever width the other columns leave, so the columns always fill the list.
  columns->setSectionResizeMode(TArticleGridModel::Title, QHeaderView::Stretch);
  columns->setSectionsMovable(true);
  columns->moveSection(columns->visualIndex(TArticleGridModel::Feed), 1);
  columns->moveSection(columns->visualIndex(TArticleGridModel::Relevance), 2);
  const std::pair<TArticleGridModel::TColumn, int> widths[] = {
      {TArticleGridModel::Feed, 110},   {TArticleGridModel::Relevance, 65},
      {TArticleGridModel::Reason, 110}, {TArticleGridModel::YourRating, 75},
      {TArticleGridModel::Read, 40},    {TArticleGridModel::Timestamp, 120}};
  for (const auto& [column, width] : widths) sgArticles_->setColumnWidth(column, width);
  sgArticles_->horizontalHeader()->setHighlightSections(false);
  sgArticles_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  sgArticles_->horizontalHeader()->setStyleSheet(
      "QHeaderView::section { background-color: rgb(128,128,128); color: black; padding-left: 2px;"
      " border: 0px; border-right: 1px solid rgb(96,96,96); border-bottom: 1px solid rgb(96,96,96); }");
}

// First, Previous, Next and Last, centred under the grid.
QWidget* TfrmMain::BuildGridButtons(QWidget* parent) {
  auto* pnlGridButtons = new QWidget(parent);
  pnlGridButtons->setObjectName("pnlGridButtons");
  pnlGridButtons->setFixedHeight(52);
  auto* gridButtons = new QVBoxLayout(pnlGridButtons);
  gridButtons->setContentsMargins(0, 0, 0, 0);
  gridButtons->addStretch(1);
  auto* pnlArticleGridButtons = new QWidget(pnlGridButtons);
  pnlArticleGridButtons->setObjectName("pnlArticleGridButtons");
  pnlArticleGridButtons->setFixedHeight(32);
  auto* centring = new QHBoxLayout(pnlArticleGridButtons);
  centring->setContentsMargins(0, 0, 0, 0);
  const std::tuple<const char*, const char*, void (TfrmMain::*)()> buttons[] = {
      {"btnFirst", QT_TR_NOOP("<< F&irst"), &TfrmMain::btnFirstClick},
      {"btnPrevious", QT_TR_NOOP("< Pre&vious"), &TfrmMain::btnPreviousClick},
      {"btnNext", QT_TR_NOOP("&Next >"), &TfrmMain::btnNextClick},
      {"btnLast", QT_TR_NOOP("&Last >>"), &TfrmMain::btnLastClick}};
  centring->addStretch(1);
  for (const auto& [name, text, handler] : buttons) {
    auto* button = new QPushButton(tr(text), pnlArticleGridButtons);
    button->setObjectName(name);
    button->setFixedSize(75, 25);
    connect(button, &QPushButton::clicked, this, handler);
    if (centring->count() > 1) centring->addSpacing(32);
    centring->addWidget(button);
  }
  centring->addStretch(1);
  gridButtons->addWidget(pnlArticleGridButtons);
  return pnlGridButtons;
}

void TfrmMain::SetFontSize(int points) {
  QFont f = sgArticles_->font();
  f.setPointSize(std::max(1, points));
  sgArticles_->setFont(f);
  view_->SetGridFont(f);
  // The row height is one and a half times the height of a line of text, halves rounded to even.
  const int rowHeight = static_cast<int>(std::nearbyint(1.5 * QFontMetrics(f).height()));
  sgArticles_->verticalHeader()->setDefaultSectionSize(rowHeight);
}

void TfrmMain::ApplyShowImages() {
  view_->ApplyShowImages(state_.config.settings.showImages, kTopHeaderHeight);
  // The current article's picture comes or goes with the setting, with no empty area in its place. Only the
  // picture: the article is not shown again, so a switch in the configuration window marks nothing read.
  TLock lock(state_.articleList.lock);
  if (const TItem* a = ArticleOfRow(CurrentRow())) ShowArticlePicture(*a);
}

TArticleFilter TfrmMain::CurrentFilter() const {
  TArticleFilter filter;
  filter.readUnread = Choice(cbShowReadUnread_);
  filter.keptUnkept = Choice(cbShowKeptUnkept_);
  filter.newOld = Choice(cbShowNewOld_);
  filter.ratedUnrated = Choice(cbRatedUnrated_);
  filter.text = FromQString(txtSearch_->text());
  filter.feedUrl = feedPanel_->SelectedUrl();
  return filter;
}

int TfrmMain::CurrentRow() const {
  const QModelIndex current = sgArticles_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

TItem* TfrmMain::ArticleOfRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return nullptr;
  const std::string& id = model_->Row(row).id;
  Items& articles = state_.articleList.articles;
  PItems& visible = visibleArticles_;
  // visibleArticles_ points into the list as it was at the last rebuild. The scan thread may have grown the
  // list since (moving it) or sorted it (moving articles within it); only a pointer into the same storage
  // that still names the row's article is used, and otherwise the article is looked up by its id.
  if (!articles.empty() && articles.data() == rebuiltData_ && static_cast<size_t>(row) < visible.size()) {
    TItem* candidate = visible[static_cast<size_t>(row)];
    const auto pos = static_cast<size_t>(candidate - articles.data());
    if (pos < articles.size() && candidate->id == id) return candidate;
  }
  const int32_t pos = FindArticleById(articles, id);
  return pos < 0 ? nullptr : &articles[static_cast<size_t>(pos)];
}

void TfrmMain::RebuildArticleGrid() {
  int current = -1;
  {
    TLock lock(state_.articleList.lock);
    state_.gridRebuilding = true;
    Items& articles = state_.articleList.articles;
    const std::vector<TFeed> feeds = UpdateFeedPanel();
    if (articles.empty()) {
      visibleArticles_.clear();
      model_->Reset({});
      view_->SetArticleControlsEnabled(false);
      state_.gridRebuilding = false;
      return;
    }
    const std::unordered_map<std::string, std::string> feedNames = FeedNamesByUrl(feeds);
    const TDateTime cutoff = NewArticleCutoff(articles);
    const int oldRow = CurrentRow();
    const std::string rememberedId = oldRow >= 0 ? model_->Row(oldRow).id : std::string();

    TArticleListing listing(CurrentFilter(), cutoff, rememberedId);
    PItems& visible = visibleArticles_;
    visible.clear();
    std::vector<TArticleRow> rows;
    for (TItem& a : articles) {
      if (!listing.Listed(a)) continue;
      visible.push_back(&a);
      const auto feed = feedNames.find(a.feedUrl);
      rows.push_back(TArticleRow::Of(a, feed == feedNames.end() ? a.feedUrl : feed->second));
    }
    rebuiltData_ = articles.data();
    model_->Reset(std::move(rows));

    if (visible.empty()) {
      view_->SetArticleControlsEnabled(false);
      state_.gridRebuilding = false;
      view_->HidePicture(kTopHeaderHeight);
      return;
    }
    // Only the reader chooses an article. The one they chose stays selected while it is listed; when it is
    // gone, nothing is selected rather than whatever article now stands in its row.
    current = rememberedId.empty() ? -1 : model_->RowOfId(rememberedId);
    if (current >= 0) {
      SelectRow(current);
    } else {
      // The view would otherwise make the first row current when the list next takes the focus.
      sgArticles_->setCurrentIndex(QModelIndex());
    }
    state_.gridRebuilding = false;
  }
  // Shown again as it stands now; a rebuild neither reads nor opens it.
  ShowArticle(current, false);
}

void TfrmMain::SelectRow(int row) {
  const QModelIndex index = model_->index(row, 0);
  sgArticles_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  sgArticles_->scrollTo(index);
}

void TfrmMain::sgArticlesSelectCell(int row) {
  if (row < 0 || state_.gridRebuilding) return;
  {
    TLock lock(state_.articleList.lock);
    if (state_.articleList.articles.empty()) return;
  }
  ShowArticle(row, true);
}

void TfrmMain::ShowArticle(int row, bool chosenByReader) {
  std::optional<TItem> shown;
  {
    TLock lock(state_.articleList.lock);
    shown = ShowArticleLocked(row, chosenByReader);
  }
  // Explaining reads the learned data under data.lock, which comes before articleList.lock in the lock order,
  // so it waits until the list lock is released.
  if (shown) {
    ShowExplanation(*shown);
  } else {
    explanationRetry_->stop();
    view_->SetExplanation(QString());
  }
}

std::optional<TItem> TfrmMain::ShowArticleLocked(int row, bool chosenByReader) {
  TItem* a = ArticleOfRow(row);
  // Nothing to rate or keep: the view says no article is selected.
  view_->SetArticleControlsEnabled(a != nullptr);
  if (a == nullptr) {
    view_->HidePicture(kTopHeaderHeight);
    return std::nullopt;
  }
  if (chosenByReader) {
    if (!a->read) feedPanel_->Model().CountRead(a->feedUrl);
    a->read = true;
    a->opened = true;
    model_->SetRead(row, true);
  }
  view_->SetContents(ToQString(HtmlToText(a->description, true)));
  view_->ArticleLink()->SetLink(ToQString(a->link));
  ShowArticlePicture(*a);
  showingArticle_ = true;
  view_->CheckRatingButton(a->rating);
  view_->SetKept(a->kept);
  showingArticle_ = false;
  return *a;
}

void TfrmMain::ShowArticlePicture(const TItem& a) {
  // Without a picture to show there is no empty picture area either.
  bool pictureShown = false;
  if (state_.config.settings.showImages && a.imageNumber > 0) {
    const std::string path = PicturePath(state_.folders.tempDir, a.imageNumber, a.imageUrl);
    if (path.empty()) {
      state_.Log("Image file does not exist: " + state_.folders.tempDir + "/image_" +
                 std::to_string(a.imageNumber) + UpperCase(UrlExtension(a.imageUrl)));
    } else {
      pictureShown = ShowArticleImage(path, a.imageWidth, a.imageHeight);
    }
  }
  if (!pictureShown) view_->HidePicture(kTopHeaderHeight);
}

void TfrmMain::ShowExplanation(const TItem& article) {
  explanationRetry_->stop();
  TExplanation explanation;
  TExplanationContext context;
  {
    // The thread that learns may hold the learned data for a while (a learning pass, a save, an import):
    // the window does not freeze meanwhile but tries again shortly.
    std::unique_lock data(state_.data.lock, std::try_to_lock);
    if (!data.owns_lock()) {
      view_->SetExplanation(tr("One moment: Feedwarden is busy with what it has learned."));
      explanationRetry_->start();
      return;
    }
    try {
      explanation = ExplainArticle(state_, article);
    } catch (const EError& e) {
      view_->SetExplanation(QString());
      state_.Log("Cannot explain the figure of " + article.title + ": " + e.what());
      return;
    }
    context.likedCount = state_.data.calibratedModel.LikedCount();
    context.notLikedCount =
        state_.data.calibratedModel.DislikedCount() + state_.data.calibratedModel.NeutralCount();
  }
  {
    TLock lock(state_.config.lock);
    const TSettings& s = state_.config.settings;
    context.threshold =
        explanation.model == TRelevanceModel::Calibrated ? s.calibratedShowRelevance : s.showRelevance;
  }
  context.reason = article.reason;
  context.listedFigure = article.relevance;
  view_->SetExplanation(ExplanationHtml(explanation, context));
}

void TfrmMain::RefreshExplanation() {
  std::optional<TItem> shown;
  {
    TLock lock(state_.articleList.lock);
    if (TItem* a = ArticleOfRow(CurrentRow())) shown = *a;
  }
  if (shown) ShowExplanation(*shown);
}

void TfrmMain::ForgetWordClick(const QString& word) {
  const QString question =
      tr("Forget the word %1? Feedwarden will treat it as neutral in both models.").arg(word);
  if (!dialogs_.AskYesNo(this, question)) return;
  // The scan thread owns the learned data while it runs; it applies the request in its next pass and then
  // rebuilds the list, which shows the explanation afresh.
  RequestForgetWord(state_.data, FromQString(word));
  state_.Log("The word " + FromQString(word) + " will be forgotten in a few seconds");
}

void TfrmMain::ExportLearnedData1Click() {
  const QString suggested = PathText(state_.folders.home) + "/" + kLearnedDataFileName;
  const QString path = dialogs_.AskSaveFileName(this, suggested, tr(kLearnedDataFilter));
  if (path.isEmpty()) return;
  try {
    ExportLearnedData(state_.data, PathOf(path));
  } catch (const EError& e) {
    dialogs_.ShowMessage(this, tr("Cannot export the learned data to %1: %2").arg(path, ToQString(e.what())));
    return;
  }
  state_.Log("Learned data exported to " + FromQString(path));
}

void TfrmMain::ImportLearnedData1Click() {
  const QString path = dialogs_.AskOpenFileName(this, tr(kLearnedDataFilter));
  if (path.isEmpty()) return;
  TLearnedData data;
  try {
    data = ReadLearnedDataFile(PathOf(path));
  } catch (const EError& e) {
    dialogs_.ShowMessage(this, tr("Cannot import %1: %2").arg(path, ToQString(e.what())));
    return;
  }
  const QString question = tr("Replace everything Feedwarden has learned with the contents of %1? The "
                              "current learned data is kept as a backup first.")
                               .arg(path);
  if (!dialogs_.AskYesNo(this, question)) return;
  RequestReplaceLearnedData(state_.data, std::move(data), FromQString(path));
  dialogs_.ShowMessage(this, tr("Feedwarden will use the imported learned data within a few seconds."));
}

bool TfrmMain::ShowArticleImage(const std::string& path, int width, int height) {
  const QString file = FindPictureFile(ToQString(path));
  if (file.isEmpty()) {
    state_.Log("Image file does not exist: " + path);
    return false;
  }
  // The kind of picture comes from its bytes: an address need not tell it, and some tell it wrongly.
  QImageReader reader(file);
  reader.setDecideFormatFromContent(true);
  const QImage picture = reader.read();
  if (picture.isNull()) {
    state_.Log("EInvalidGraphic raised " + FromQString(reader.errorString()) + " displaying " + path);
    return false;
  }
  view_->ShowPicture(picture, width, height);
  return true;
}

void TfrmMain::btnFirstClick() {
  if (model_->rowCount() > 0) SelectRow(0);
}

void TfrmMain::btnPreviousClick() {
  const int row = CurrentRow();
  if (row > 0) SelectRow(row - 1);
}

void TfrmMain::btnNextClick() {
  const int row = CurrentRow();
  if (row + 1 < model_->rowCount()) SelectRow(row + 1);
}

void TfrmMain::btnLastClick() {
  if (model_->rowCount() > 0) SelectRow(model_->rowCount() - 1);
}

void TfrmMain::btnSearchClick() {
  state_.rescanRequested = true;
  RebuildArticleGrid();
}

void TfrmMain::cbKeepThisArticleClick(bool kept) {
  if (showingArticle_) return;
  TLock lock(state_.articleList.lock);
  if (state_.articleList.articles.empty()) return;
  if (TItem* a = ArticleOfRow(CurrentRow())) a->kept = kept;
}

void TfrmMain::RatingButtonClick(int rating) {
  if (showingArticle_) return;
  const int row = CurrentRow();
  TLock lock(state_.articleList.lock);
  TItem* a = ArticleOfRow(row);
  if (a == nullptr) return;
  RecordRating(state_.articleList, *a, rating);
  model_->SetRating(row, a->rating);
}

void TfrmMain::btnShowRelevanceClick() {
  const int row = CurrentRow();
  if (row < 0) return;
  state_.frontend->SetWaitCursor(true);
  const std::string title =
      FromQString(model_->data(model_->index(row, TArticleGridModel::Title), Qt::DisplayRole).toString());
  std::string link;
  {
    TLock lock(state_.articleList.lock);
    if (const TItem* a = ArticleOfRow(row)) link = a->link;
  }
  const std::string message = ArticleRelevanceMessage(state_, title, FromQString(view_->Contents()), link);
  state_.frontend->SetWaitCursor(false);
  dialogs_.ShowMessage(this, ToQString(message));
}

void TfrmMain::MarkVisibleArticles(bool read) {
  {
    TLock lock(state_.articleList.lock);
    for (int row = 0; row < model_->rowCount(); ++row) {
      if (TItem* a = ArticleOfRow(row)) a->read = read;
    }
  }
  RebuildArticleGrid();
}

void TfrmMain::KeepVisibleArticles(bool keep) {
  {
    TLock lock(state_.articleList.lock);
    for (int row = 0; row < model_->rowCount(); ++row) {
      TItem* a = ArticleOfRow(row);
      if (a == nullptr) continue;
      if (keep && !a->kept) {
        a->kept = true;
        a->saved = false;
      } else if (!keep) {
        a->kept = false;
      }
    }
  }
  RebuildArticleGrid();
}

void TfrmMain::Reset1Click() {
  if (!dialogs_.AskYesNo(this, tr("Clear the list of viewed articles?"))) return;
  ClearShownArticles(state_);
}

void TfrmMain::Resetfeedlastscantimes1Click() {
  if (!dialogs_.AskYesNo(this, tr("Reset the time that feeds were last marked as scanned?"))) return;
  {
    TLock lock(state_.config.lock);
    for (TFeed& feed : state_.config.feeds) feed.lastRefresh = 0;
  }
  state_.rescanRequested = true;
}

void TfrmMain::AppendLog(const QString& line) {
  view_->AppendLog(line, TQtFrontend::kMaxLogLines);
}

void TfrmMain::HandOverReceived(const QString& text) {
  if (state_.startupComplete) {
    AddFeedHandOver(text);
  } else {
    pendingHandOvers_.append(text);
  }
}

void TfrmMain::StartupFinished() {
  const QStringList waiting = std::exchange(pendingHandOvers_, {});
  for (const QString& text : waiting) AddFeedHandOver(text);
}

void TfrmMain::AddFeedHandOver(const QString& text) {
  BringForward();
  // A second copy started without an address only wants the window.
  if (text.trimmed().isEmpty()) return;
  feeds_->AddFeedFromOutside(text);
}

void TfrmMain::BringForward() {
  if (alerts_ != nullptr) {
    alerts_->RestoreMainWindow(true);  // also from the tray
    return;
  }
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

bool TfrmMain::ConfigChanged() const {
  return feeds_->ConfigChanged();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (firstTimeMessageShown_ || !state_.config.settings.firstTime || !state_.startupComplete) return;
  firstTimeMessageShown_ = true;
  QTimer::singleShot(0, this, [this] {
    dialogs_.ShowMessage(
        this,
        tr("To start you off some example RSS feeds have been pre-configured, and the program has been "
           "configured to show all articles regardless of their rating.  \r\nTry to rate as many articles as "
           "you can to enable the learning process to start working.\r\n\r\nChoose Program > Config to "
           "configure your feeds and set up keyword monitoring"));
    // The configuration window follows with its own word of help and the offer of the sample feeds.
    OpenConfigBeside();
  });
}

void TfrmMain::OpenConfigBeside() {
  // To the right of this window where the screen has room; otherwise as far right as it fits, so that the
  // list of articles stays in view as far as it can.
  const QRect main = frameGeometry();
  QPoint at(main.right() + 1, main.top());
  if (const QScreen* shown = screen()) {
    const QRect room = shown->availableGeometry();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - feeds_->frameGeometry().width())));
    at.setY(std::max(room.top(), at.y()));
  }
  feeds_->move(at);
  feeds_->show();
  feeds_->raise();
  feeds_->activateWindow();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == this) {
      auto* key = static_cast<QKeyEvent*>(event);
      view_->SetShowRelevanceVisible(ShiftAndAltHeld(*key));
      // The article keys act before the focused control sees them (the list would search for a typed
      // letter), once per key: a key the control passes on to its parents reaches this filter again.
      QWidget* focus = QApplication::focusWidget();
      if (focus == nullptr || focus->window() != this) focus = this;
      if (widget == focus && !ControlOwnsKey(focus, *key) && ArticleKeyPressed(*key)) return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::ArticleKeyPressed(const QKeyEvent& key) {
  const TArticleKeyCommand command = ArticleKeyCommand(key);
  switch (command.action) {
    case TArticleKey::None:
      return false;
    case TArticleKey::Next:
      btnNextClick();
      break;
    case TArticleKey::Previous:
      btnPreviousClick();
      break;
    case TArticleKey::NextUnread:
      ShowNextUnread();
      break;
    case TArticleKey::OpenLink:
      if (CurrentRow() >= 0 && !view_->ArticleLink()->Url().isEmpty()) view_->ArticleLink()->Activate();
      break;
    case TArticleKey::ToggleKeep:
      view_->ClickKeep();
      break;
    case TArticleKey::Rate:
      view_->ClickRatingButton(command.rating);
      break;
  }
  return true;
}

void TfrmMain::ShowNextUnread() {
  for (int row = CurrentRow() + 1; row < model_->rowCount(); ++row) {
    if (!model_->Row(row).read) {
      SelectRow(row);
      return;
    }
  }
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Hiding the window while it is being minimised confuses some window managers: the move to the tray
  // follows once the minimise is done.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) alerts_->MinimiseToTray();
    });
  }
}

void TfrmMain::AlertNewArticles() {
  int mechanism = 0;
  TAlertFilter filter;
  {
    TLock lock(state_.config.lock);
    mechanism = state_.config.settings.alertMechanism;
    filter = TAlertFilter::Of(state_.config.settings, state_.config.feeds);
  }
  TNewArticlesNote note;
  {
    TLock lock(state_.articleList.lock);
    note = NewArticlesSince(state_.articleList.articles, lastAnnounced_, filter);
  }
  alerts_->AlertNewArticles(mechanism, note);
}

void TfrmMain::ShowUnreadCount() {
  const TFeedPanelModel& panel = feedPanel_->Model();
  const int unread = panel.rowCount() > 0 ? panel.Row(0).unread : 0;
  setWindowTitle(unread > 0 ? tr("Feedwarden (%1 unread)").arg(unread) : QStringLiteral("Feedwarden"));
}

TfrmNewsTicker* TfrmMain::NewsTicker() const {
  return newsTicker_.data();
}

void TfrmMain::Newsticker1Click() {
  if (newsTicker_ == nullptr) {
    newsTicker_ = new TfrmNewsTicker(state_, this);
    // Closed, it goes, so that the next "News ticker" builds a fresh one.
    newsTicker_->setAttribute(Qt::WA_DeleteOnClose);
  }
  newsTicker_->show();
}

void TfrmMain::CloseForSessionEnd() {
  if (closing_ || closed_) return;
  sessionEnding_ = true;
  close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (closing_) {  // a second close while the first is still saving
    event->ignore();
    return;
  }
  closing_ = true;
  emit Closing();
  FormCloseQuery();
  FormClose();
  closed_ = true;
  event->accept();
  emit Closed();
}

void TfrmMain::FormCloseQuery() {
  TFrontend& ui = *state_.frontend;
  ui.SetWaitCursor(true);
  const std::string closingText = FromQString(tr("Closing, please wait..."));
  ui.ShowProgress(closingText, 0);
  // The ticker's thread ends before its window goes.
  delete newsTicker_.data();
  state_.rescanRequested = true;
  scanThread_.RequestTerminate();
  // The scan thread may still need the main thread (a log line, a grid rebuild), so the wait keeps
  // handling events; the user's clicks wait until the close is done.
  while (scanThread_.Running()) {
    QEventLoop pause;
    QTimer::singleShot(50, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
  }
  scanThread_.Join();
  ui.ShowProgress(closingText, 100);
}

void TfrmMain::FormClose() {
  SaveLayout();
  TConfigChanges config;
  config.pending = [this] { return feeds_->ConfigChanged(); };
  config.save = [this] { feeds_->btnSaveClick(); };
  config.ask = !sessionEnding_;
  RunCloseSequence(state_, configView_, config);
}

void TfrmMain::RefreshFeedPanel() {
  TLock lock(state_.articleList.lock);
  UpdateFeedPanel();
}

std::vector<TFeed> TfrmMain::UpdateFeedPanel() {
  std::vector<TFeed> feeds;
  {
    TLock config(state_.config.lock);
    feeds = state_.config.feeds;
  }
  feedPanel_->Update(FeedPanelRows(feeds, state_.articleList.articles));
  return feeds;
}

void TfrmMain::ScanFeedNow(const QString& url) {
  {
    TLock lock(state_.config.lock);
    for (TFeed& feed : state_.config.feeds) {
      if (url.isEmpty() || feed.url == FromQString(url)) feed.lastRefresh = 0;
    }
  }
  state_.rescanRequested = true;
}

void TfrmMain::MarkFeedRead(const QString& url) {
  {
    TLock lock(state_.articleList.lock);
    const std::string feedUrl = FromQString(url);
    for (TItem& a : state_.articleList.articles) {
      if (feedUrl.empty() || a.feedUrl == feedUrl) a.read = true;
    }
  }
  RebuildArticleGrid();
}

void TfrmMain::OpenFeedSite(const QString& url) {
  std::string site;
  {
    TLock lock(state_.config.lock);
    for (const TFeed& feed : state_.config.feeds) {
      if (feed.url == FromQString(url)) site = feed.siteUrl;
    }
  }
  // Until the feed names its site, the site is taken to be the feed's own server.
  state_.frontend->OpenUrl(site.empty() ? ResolveUrl(FromQString(url), "/") : site);
}

void TfrmMain::ShowFeedProperties(const QString& url) {
  feeds_->show();
  feeds_->raise();
  feeds_->activateWindow();
  feeds_->SelectFeed(FromQString(url));
}

void TfrmMain::DeleteFeed(const QString& url) {
  feeds_->SelectFeed(FromQString(url));
  feeds_->btnDeleteClick();
  RefreshFeedPanel();
}

QString TfrmMain::LayoutFile() const {
  return PathText(state_.folders.home) + "/" + kLayoutFileName;
}

void TfrmMain::SaveLayout() {
  if (state_.folders.home.empty()) return;
  QSettings layout(LayoutFile(), QSettings::IniFormat);
  layout.setValue("mainWindow/geometry", saveGeometry());
  layout.setValue("mainWindow/panes", splitter1_->saveState());
  layout.setValue("mainWindow/articleColumns", sgArticles_->horizontalHeader()->saveState());
  layout.sync();
  if (layout.status() != QSettings::NoError)
    state_.Log("Cannot save the window layout to " + FromQString(LayoutFile()));
}

void TfrmMain::RestoreLayout() {
  if (state_.folders.home.empty() || !QFileInfo::exists(LayoutFile())) return;
  QSettings layout(LayoutFile(), QSettings::IniFormat);
  restoreGeometry(layout.value("mainWindow/geometry").toByteArray());
  splitter1_->restoreState(layout.value("mainWindow/panes").toByteArray());
  QHeaderView* columns = sgArticles_->horizontalHeader();
  columns->restoreState(layout.value("mainWindow/articleColumns").toByteArray());
  // A layout saved by an older version may lack columns: whatever it says, the title still fills the list.
  columns->setSectionResizeMode(TArticleGridModel::Title, QHeaderView::Stretch);
}

}  // namespace fw
