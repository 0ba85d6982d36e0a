/*
 * Builds and drives the configuration window: a top panel for adding, deleting, importing and
 * exporting feeds and for the global relevance and alert settings, and beneath it a splitter with
 * the feed list, the selected feed's details and its keyword sets. Edits write straight into
 * state_.config under its lock, and most then call MarkConfigChanged, which enables Save and
 * requests a rescan once startup is complete. Rows of lbFeeds_ follow the order of
 * state_.config.feeds, so a row number indexes the vector, rechecked against its size under the
 * lock. Addresses handed over while a check or import runs are queued in waitingHandOvers_ and
 * taken afterwards. Signal blockers and fillingFeedControls_ keep programmatic filling from being
 * stored back as edits.
 */
#include "ui/feeds_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <optional>

#include "acquisition/opml_export.h"
#include "acquisition/opml_import.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/feed_list.h"
#include "core/keyword_lines.h"
#include "core/text.h"
#include "relevance/diagnostics.h"
#include "relevance/relevance_model.h"
#include "relevance/self_check.h"
#include "ui/dialogs.h"
#include "ui/drop_target.h"
#include "ui/feed_subscription.h"
#include "ui/keyboard.h"
#include "ui/keyword_sets_window.h"
#include "ui/main_window.h"
#include "ui/manual.h"
#include "ui/qt_frontend.h"
#include "ui/sample_feeds_window.h"

namespace fw {

namespace {

// Smallest interval in seconds a feed may have. StoreFeedControls raises any lower or unparsable
// typed value to it, and the details label shows it.
constexpr int kMinRefreshInterval = 60;

// The interval picker's items; each item's data is its interval in seconds.
struct TCommonInterval {
  const char* text;
  int seconds;
};
// Each text repeats its seconds in parentheses, so the reader sees what the box will hold.
// ShowIntervalPicker looks an item up by its seconds with findData, which relies on each value
// appearing once, as it does here.
constexpr TCommonInterval kCommonIntervals[] = {
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "1 minute (60)"), 60},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "5 minutes (300)"), 300},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "15 minutes (900)"), 900},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "30 minutes (1800)"), 1800},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "1 hour (3600)"), 3600},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "2 hours (7200)"), 7200},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "3 hours (10800)"), 10800},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "4 hours (14400)"), 14400},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "8 hours (28800)"), 28800},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "24 hours (86400)"), 86400},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "2 days (172800)"), 172800},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "4 days (345600)"), 345600},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "7 days (604800)"), 604800},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "2 weeks (1209600)"), 1209600},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "3 weeks (1814400)"), 1814400},
    {QT_TRANSLATE_NOOP("fw::TfrmFeeds", "4 weeks (2419200)"), 2419200},
};

// The CR LF pairs are turned into plain newlines by BuildThresholdRow before the text serves as a
// tooltip and accessible description.
constexpr const char* kSliderHint = QT_TRANSLATE_NOOP(
    "fw::TfrmFeeds",
    "As you provide feedback on each article's relevance, Feedwarden will learn about the kind of articles "
    "you find interesting.\r\nYou can use this slider to indicate how relevant an article needs to be "
    "before Feedwarden decides to show it to you.\r\nIf you move the slider towards LOW, you will get lots "
    "of articles that may have little relevance.\r\nHowever, if you move the slider towards HIGH, "
    "Feedwarden will only show you articles it thinks are very relevant.\r\nDo not set it to either extreme "
    "though or you will get every single article or none at all.\r\nTry starting off by setting it fairly "
    "low and adjusting it upwards gradually.");

// The relevance model list's items, in the order of TRelevanceModel.
constexpr const char* kModelItems[2] = {
    QT_TRANSLATE_NOOP("fw::TfrmFeeds", "Classic (word weights and links)"),
    QT_TRANSLATE_NOOP("fw::TfrmFeeds", "Calibrated (how likely you are to like it)")};
// This hint and the next appear together in the model list's tooltip, and one at a time under the
// threshold through ShowModelHint.
constexpr const char* kCalibratedHint = QT_TRANSLATE_NOOP(
    "fw::TfrmFeeds",
    "Calibrated: the figure is the chance in percent that you will like the article, so the same threshold "
    "means the same for every reader.");
constexpr const char* kClassicHint = QT_TRANSLATE_NOOP(
    "fw::TfrmFeeds",
    "Classic: the figure is the average weight learned for the article's words and word pairs.");

// Both OPML dialogs offer the same files.
constexpr const char* kOpmlFilter =
    QT_TRANSLATE_NOOP("fw::TfrmFeeds", "OPML files (*.opml *.xml);;All files (*)");
// Suggested name, placed in the home folder by btnExportOPMLClick.
constexpr const char* kOpmlFileName = "feedwarden-subscriptions.opml";

// Shared by both remove buttons.
constexpr const char* kRemoveSetHint =
    QT_TRANSLATE_NOOP("fw::TfrmFeeds", "Remove the selected keyword set from this feed");

// The button is created without a parent; the layout it is added to reparents it into the panel.
// An empty hint sets no tooltip, so the constructor's later loop gives that button no display
// duration.
QPushButton* Button(const char* name, const QString& caption, const QString& hint = QString()) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  if (!hint.isEmpty()) button->setToolTip(hint);
  return button;
}

// Unlike Button, the tooltip is always set, even when empty.
QCheckBox* CheckBox(const char* name, const QString& caption, const QString& hint) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  box->setToolTip(hint);
  return box;
}

QLabel* Label(const char* name, const QString& caption) {
  auto* label = new QLabel(caption);
  label->setObjectName(name);
  return label;
}

// The interval as typed: a whole number, or nothing.
std::optional<int32_t> TypedInteger(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// takeItem detaches the item without deleting it and addItem hands ownership to the target, so the
// item moves rather than being copied. It always lands at the end of the target list.
void MoveItem(QListWidget* from, int row, QListWidget* to) {
  to->addItem(from->takeItem(row));
}

}  // namespace

// checkFeed_ is the check btnAddFeedClick runs on the background thread. It takes SettingsCopy
// there rather than reading the settings directly, and captures only this.
TfrmFeeds::TfrmFeeds(TAppState& state, TDialogs& dialogs, TFeedsWindowLinks links, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), dialogs_(dialogs), links_(std::move(links)) {
  setObjectName("frmFeeds");
  setWindowTitle(tr("Feedwarden Config"));
  checkFeed_ = [this](const std::string& url) {
    return CheckFeedAddress(DownloadSite(state_), state_.config.SettingsCopy(), url);
  };
  resize(868, 649);

  // Both panels are built before the calls below, which assume every member widget exists.
  QWidget* top = BuildTopPanel();
  QSplitter* feeds = BuildFeedSplitter();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(top);
  layout->addWidget(feeds, 1);

  // Creation: nothing changed yet, the interval box and its minimum.
  btnSave_->setEnabled(false);
  // Set before ConnectSignals, so no handler sees it.
  txtRefreshInterval_->setText(QString::number(kMinRefreshInterval));
  // Connected after all widgets are built and filled, so the initial values above reach none of
  // the change handlers.
  ConnectSignals();

  // Through eventFilter, focus entering the interval box shows the picker and focus leaving stores
  // the feed. Focus leaving the picker hides it unless its own popup took the focus.
  txtRefreshInterval_->installEventFilter(this);
  cbCommonIntervals_->installEventFilter(this);
  // Only widgets that exist now get the 30 second tooltip duration. Widgets created later keep the
  // default.
  for (QWidget* widget : findChildren<QWidget*>()) {
    if (!widget->toolTip().isEmpty()) widget->setToolTipDuration(30000);
  }
  // The window sees every key press first, for the hidden diagnostics buttons.
  qApp->installEventFilter(this);
}

// The top panel: adding and removing feeds, the imports, the threshold and the global switches.
QWidget* TfrmFeeds::BuildTopPanel() {
  // Fixed minimum height so the four rows of buttons are not squeezed.
  auto* panel5 = new QWidget;
  panel5->setObjectName("Panel5");
  panel5->setMinimumHeight(113);
  auto* top = new QGridLayout(panel5);
  BuildFeedButtons(top);
  // The right of the top panel: which model judges, its threshold with what the figure means, then the
  // global switches. A column of its own, so the extra rows do not stretch the buttons on the left.
  top->addLayout(BuildSettingsColumn(), 0, 6, 4, 2);
  // The address box spans columns 1 to 5 and the buttons use 0 to 4, so column 5 takes the spare
  // width. That keeps the buttons at their natural size and the settings column to the right.
  top->setColumnStretch(5, 1);
  // Matches item 0 of the model list until SetRelevanceModel shows the loaded model.
  ShowModelHint(TRelevanceModel::Classic);
  return panel5;
}

// The address box over the rows of buttons, in the first columns of the top panel.
void TfrmFeeds::BuildFeedButtons(QGridLayout* top) {
  auto* lblAddFeedURL = Label("lblAddFeedURL", tr("Add feed (URL):"));
  txtAddFeedURL_ = new QLineEdit;
  txtAddFeedURL_->setObjectName("txtAddFeedURL");
  const QString addHint =
      tr("Add a new feed to the list - enter the URL of the feed and click the Add button");
  lblAddFeedURL->setToolTip(addHint);
  lblAddFeedURL->setBuddy(txtAddFeedURL_);
  txtAddFeedURL_->setToolTip(addHint);
  txtAddFeedURL_->setAccessibleName(tr("Feed address"));
  txtAddFeedURL_->setAccessibleDescription(addHint);
  auto* btnAddFeed =
      Button("btnAddFeed", tr("&Add Feed"), tr("Add a new feed to the list (enter the URL above)"));
  auto* btnDelete = Button("btnDelete", tr("&Delete Feed"), tr("Delete the selected feed"));
  auto* btnAllActive = Button("btnAllActive", tr("All A&ctive"), tr("Set all feeds active"));
  auto* btnAllInactive = Button("btnAllInactive", tr("All &inactive"), tr("Set all feeds inactive"));
  auto* btnImportOPML =
      Button("btnImportOPML", tr("I&mport OPML"),
             tr("Imports an OPML file containing a list of RSS feeds to add to your subscriptions"));
  auto* btnExportOPML =
      Button("btnExportOPML", tr("E&xport OPML..."),
             tr("Saves your list of feeds as an OPML file that other feed readers can import"));
  auto* btnSamples = Button("btnSamples", tr("Sam&ples"), tr("Select from a set of sample RSS feeds"));
  auto* btnOpenFeed =
      Button("btnOpenFeedInBrowser", tr("&Open Feed"), tr("Opens the feed URL in the default browser"));
  auto* btnHelp = Button("btnHelp", tr("&Help"));
  btnSave_ = Button("btnSave", tr("&Save"), tr("Save config changes"));
  auto* btnScanAllNow = Button("btnScanAllNow", tr("Scan all no&w"), tr("Scans all feeds for new articles"));

  // Added row by row, which is also the order Tab takes through them.
  top->addWidget(lblAddFeedURL, 0, 0);
  top->addWidget(txtAddFeedURL_, 0, 1, 1, 5);
  top->addWidget(btnAddFeed, 1, 0);
  top->addWidget(btnDelete, 1, 1);
  top->addWidget(btnAllActive, 1, 2);
  top->addWidget(btnAllInactive, 1, 3);
  top->addWidget(btnSave_, 1, 4);
  top->addWidget(btnImportOPML, 2, 0);
  top->addWidget(btnSamples, 2, 1);
  top->addWidget(btnOpenFeed, 2, 2);
  top->addWidget(btnHelp, 2, 3);
  top->addWidget(btnScanAllNow, 2, 4);
  top->addWidget(btnExportOPML, 3, 0);

  // Connected here because the buttons are local to this method; only btnSave_ is kept as a
  // member.
  connect(btnAddFeed, &QPushButton::clicked, this, &TfrmFeeds::btnAddFeedClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmFeeds::btnDeleteClick);
  // Both buttons share SetAllFeedsActive and differ only in the flag.
  connect(btnAllActive, &QPushButton::clicked, this, [this] { SetAllFeedsActive(true); });
  connect(btnAllInactive, &QPushButton::clicked, this, [this] { SetAllFeedsActive(false); });
  connect(btnImportOPML, &QPushButton::clicked, this, &TfrmFeeds::btnImportOPMLClick);
  connect(btnExportOPML, &QPushButton::clicked, this, &TfrmFeeds::btnExportOPMLClick);
  connect(btnSamples, &QPushButton::clicked, this, &TfrmFeeds::btnSamplesClick);
  connect(btnOpenFeed, &QPushButton::clicked, this, &TfrmFeeds::btnOpenFeedInBrowserClick);
  connect(btnHelp, &QPushButton::clicked, this, &TfrmFeeds::btnHelpClick);
  connect(btnSave_, &QPushButton::clicked, this, &TfrmFeeds::btnSaveClick);
  connect(btnScanAllNow, &QPushButton::clicked, this, &TfrmFeeds::btnScanAllNowClick);
}

// The two global switches share one row, and reset-on-exit takes a row of its own below them.
QVBoxLayout* TfrmFeeds::BuildSettingsColumn() {
  cbShowImages_ =
      CheckBox("cbShowImages", tr("Show Images"), tr("Whether to display images associated with articles"));
  cbContinuousScan_ =
      CheckBox("cbContinuousScan", tr("Continuous scan"),
               tr("Whether to ignore each feed's scheduled scan period & scan all feeds continuously"));
  cbResetUnreadArticlesOnExit_ = CheckBox(
      "cbResetUnreadArticlesOnExit", tr("Reset Unread Articles On Exit"),
      tr("If checked, any unread articles will be marked as \"not downloaded\", so that they will be "
         "re-downloaded the next time the program is run"));
  auto* switchRow = new QHBoxLayout;
  switchRow->addWidget(cbShowImages_);
  switchRow->addWidget(cbContinuousScan_);
  switchRow->addStretch(1);

  auto* settingsColumn = new QVBoxLayout;
  settingsColumn->setSpacing(2);
  settingsColumn->addLayout(BuildModelRow());
  settingsColumn->addLayout(BuildThresholdRow());
  // Must follow BuildModelRow, which creates lblRelevanceModelHint_; swapping the two would add a
  // null widget.
  settingsColumn->addWidget(lblRelevanceModelHint_);
  settingsColumn->addLayout(switchRow);
  settingsColumn->addWidget(cbResetUnreadArticlesOnExit_);
  settingsColumn->addLayout(BuildAlertRow());
  return settingsColumn;
}

// The model list, and the hint shown under the threshold on what the model's figure means.
QHBoxLayout* TfrmFeeds::BuildModelRow() {
  cbRelevanceModel_ = new QComboBox;
  cbRelevanceModel_->setObjectName("cbRelevanceModel");
  // Item i is TRelevanceModel(i).
  cbRelevanceModel_->addItem(tr(kModelItems[0]));
  cbRelevanceModel_->addItem(tr(kModelItems[1]));
  // The tooltip carries both hints, while the label under the threshold shows only the active
  // model's.
  cbRelevanceModel_->setToolTip(tr(kCalibratedHint) + "\n" + tr(kClassicHint));
  cbRelevanceModel_->setAccessibleName(tr("Relevance model"));
  cbRelevanceModel_->setAccessibleDescription(cbRelevanceModel_->toolTip());
  auto* lblRelevanceModel = Label("lblRelevanceModel", tr("Relevance model:"));
  lblRelevanceModel->setToolTip(cbRelevanceModel_->toolTip());
  lblRelevanceModel->setBuddy(cbRelevanceModel_);
  // Starts empty; ShowModelHint always fills it before the window is shown. Plain text, so the
  // hint's characters are never taken as markup.
  lblRelevanceModelHint_ = Label("lblRelevanceModelHint", "");
  lblRelevanceModelHint_->setTextFormat(Qt::PlainText);
  lblRelevanceModelHint_->setWordWrap(true);
  lblRelevanceModelHint_->setToolTip(cbRelevanceModel_->toolTip());
  QFont hintFont = lblRelevanceModelHint_->font();
  hintFont.setItalic(true);
  lblRelevanceModelHint_->setFont(hintFont);
  auto* modelRow = new QHBoxLayout;
  modelRow->addWidget(lblRelevanceModel);
  modelRow->addWidget(cbRelevanceModel_, 1);
  return modelRow;
}

QHBoxLayout* TfrmFeeds::BuildThresholdRow() {
  auto* lblShowRelevance = Label("lblShowRelevance", tr("Show articles with relevance:  LOW"));
  tbShowRelevance_ = new QSlider(Qt::Horizontal);
  tbShowRelevance_->setObjectName("tbShowRelevance");
  // Range 0 to 100 with 30 as the value before the load sets it through SetShowRelevance.
  tbShowRelevance_->setRange(0, 100);
  tbShowRelevance_->setTickPosition(QSlider::NoTicks);
  tbShowRelevance_->setValue(30);
  auto* label3 = Label("Label3", tr("HIGH"));
  // Replaced after translation, so a translation with CR LF pairs is also fixed.
  const QString sliderHint = tr(kSliderHint).replace("\r\n", "\n");
  for (QWidget* w : std::initializer_list<QWidget*>{lblShowRelevance, tbShowRelevance_, label3}) {
    w->setToolTip(sliderHint);
  }
  lblShowRelevance->setBuddy(tbShowRelevance_);
  tbShowRelevance_->setAccessibleName(tr("Relevance threshold"));
  tbShowRelevance_->setAccessibleDescription(sliderHint);
  auto* sliderRow = new QHBoxLayout;
  sliderRow->addWidget(lblShowRelevance);
  sliderRow->addWidget(tbShowRelevance_, 1);
  sliderRow->addWidget(label3);
  return sliderRow;
}

QHBoxLayout* TfrmFeeds::BuildAlertRow() {
  // Item data is the alertMechanism value; any other value in the file shows as bringing the window forward.
  cbAlertMechanism_ = new QComboBox;
  cbAlertMechanism_->setObjectName("cbAlertMechanism");
  // Item data is the enum value as an int. ShowAlertMechanism finds a row by this data, not by its
  // position.
  cbAlertMechanism_->addItem(tr("Tray icon"), static_cast<int>(TAlertMechanism::TrayIcon));
  cbAlertMechanism_->addItem(tr("Restore the window"), static_cast<int>(TAlertMechanism::Restore));
  cbAlertMechanism_->addItem(tr("Bring the window to the front"), static_cast<int>(TAlertMechanism::Force));
  cbAlertMechanism_->addItem(tr("Desktop notification"), static_cast<int>(TAlertMechanism::Notification));
  cbAlertMechanism_->setToolTip(tr("How Feedwarden tells you that new articles have arrived"));
  cbAlertMechanism_->setAccessibleName(tr("Announce new articles"));
  cbAlertMechanism_->setAccessibleDescription(cbAlertMechanism_->toolTip());
  // A missing callback counts as no notifications. Item 3 is the fourth added, the desktop
  // notification. QComboBox's default model is a QStandardItemModel, which the cast depends on to
  // disable a single item.
  if (!links_.notificationsAvailable || !links_.notificationsAvailable()) {
    // Offered only where the desktop shows notifications; a file that asks for one gets the tray icon.
    if (auto* items = qobject_cast<QStandardItemModel*>(cbAlertMechanism_->model())) {
      items->item(3)->setEnabled(false);
      items->item(3)->setToolTip(tr("This desktop does not show notifications"));
    }
  }
  auto* lblAlertMechanism = Label("lblAlertMechanism", tr("Announce new articles:"));
  lblAlertMechanism->setBuddy(cbAlertMechanism_);
  lblAlertMechanism->setToolTip(cbAlertMechanism_->toolTip());
  seAlertMinimumRelevance_ = new QSpinBox;
  seAlertMinimumRelevance_->setObjectName("seAlertMinimumRelevance");
  // 0 to 100, the same scale as the threshold slider.
  seAlertMinimumRelevance_->setRange(0, 100);
  seAlertMinimumRelevance_->setToolTip(
      tr("Only articles at least this relevant are announced (tray icon, ticker, speech, notification); "
         "0 announces every article shown"));
  seAlertMinimumRelevance_->setAccessibleName(tr("Announce from relevance"));
  seAlertMinimumRelevance_->setAccessibleDescription(seAlertMinimumRelevance_->toolTip());
  auto* lblAlertMinimumRelevance = Label("lblAlertMinimumRelevance", tr("from relevance:"));
  lblAlertMinimumRelevance->setBuddy(seAlertMinimumRelevance_);
  lblAlertMinimumRelevance->setToolTip(seAlertMinimumRelevance_->toolTip());
  auto* alertRow = new QHBoxLayout;
  alertRow->addWidget(lblAlertMechanism);
  alertRow->addWidget(cbAlertMechanism_, 1);
  alertRow->addWidget(lblAlertMinimumRelevance);
  alertRow->addWidget(seAlertMinimumRelevance_);
  return alertRow;
}

// Under the top panel: the feed list beside the selected feed's details and keyword sets.
QSplitter* TfrmFeeds::BuildFeedSplitter() {
  QWidget* panel4 = BuildFeedList();
  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(BuildFeedDetails());
  rightLayout->addWidget(BuildKeywordSetPanel(), 1);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setObjectName("Splitter1");
  splitter->addWidget(panel4);
  splitter->addWidget(right);
  // 402 pixels for the list and the rest of the window's initial 868 for the details.
  splitter->setSizes({402, 868 - 402});
  // Neither side can be dragged shut.
  splitter->setChildrenCollapsible(false);
  return splitter;
}

QWidget* TfrmFeeds::BuildFeedList() {
  auto* panel4 = new QWidget;
  panel4->setObjectName("Panel4");
  auto* left = new QVBoxLayout(panel4);
  auto* lblFeeds = new QLabel(tr("Feeds"));
  lblFeeds->setObjectName("Feeds");
  left->addWidget(lblFeeds);
  lbFeeds_ = new QListWidget;
  lbFeeds_->setObjectName("lbFeeds");
  lbFeeds_->setToolTip(tr("This shows the list of RSS and Atom feeds you have configured"));
  lbFeeds_->setAccessibleName(tr("Feeds"));
  lbFeeds_->setAccessibleDescription(lbFeeds_->toolTip());
  lblFeeds->setBuddy(lbFeeds_);
  left->addWidget(lbFeeds_);
  return panel4;
}

// The selected feed's details: its interval, flags and last scan.
QWidget* TfrmFeeds::BuildFeedDetails() {
  auto* panel7 = new QWidget;
  panel7->setObjectName("Panel7");
  auto* details = new QGridLayout(panel7);
  lblRefreshInterval_ =
      Label("lblRefreshInterval", tr("Refresh Interval (seconds, min %1)").arg(kMinRefreshInterval));
  lblRefreshInterval_->setToolTip(tr("How often to scan this feed"));
  txtRefreshInterval_ = new QLineEdit;
  txtRefreshInterval_->setObjectName("txtRefreshInterval");
  txtRefreshInterval_->setToolTip(tr("How often to scan this feed"));
  txtRefreshInterval_->setAccessibleName(tr("Refresh interval in seconds"));
  txtRefreshInterval_->setAccessibleDescription(txtRefreshInterval_->toolTip());
  lblRefreshInterval_->setBuddy(txtRefreshInterval_);
  cbCommonIntervals_ = new QComboBox;
  cbCommonIntervals_->setObjectName("cbCommonIntervals");
  cbCommonIntervals_->setToolTip(tr("This dropdown provides a list of useful common values"));
  cbCommonIntervals_->setAccessibleName(tr("Common refresh intervals"));
  cbCommonIntervals_->setAccessibleDescription(cbCommonIntervals_->toolTip());
  for (const TCommonInterval& item : kCommonIntervals) {
    cbCommonIntervals_->addItem(tr(item.text), item.seconds);
  }
  // All 16 intervals show without scrolling.
  cbCommonIntervals_->setMaxVisibleItems(cbCommonIntervals_->count());
  // Hidden until the interval box gets the focus.
  cbCommonIntervals_->hide();
  lblLastScanTime_ = Label("lblLastScanTime", tr("Never"));
  cbActive_ = CheckBox("cbActive", tr("Active"),
                       tr("Toggle the active state of this feed - inactive feeds are not scanned"));
  // Right to left puts the box after its caption, lining it up with the check boxes below.
  cbActive_->setLayoutDirection(Qt::RightToLeft);
  cbShowAllArticles_ = CheckBox(
      "cbShowAllArticles", tr("Show all articles"),
      tr("Whether to show all new articles for this feed.  If unchecked, only relevant articles are shown"));
  cbNeverAlert_ = CheckBox("cbNeverAlert", tr("Never announce"),
                           tr("Articles of this feed are shown in the list but never announced (tray icon, "
                              "ticker, speech, notification)"));
  // Enabled only while the shown feed is active; lbFeedsClick and StoreFeedControls keep that in
  // step.
  btnScanNow_ =
      Button("btnScanNow", tr("Scan &now"), tr("Scan this feed on the next pass (i.e. almost immediately)"));
  details->addWidget(lblRefreshInterval_, 0, 0);
  details->addWidget(txtRefreshInterval_, 0, 1);
  details->addWidget(cbCommonIntervals_, 0, 2);
  details->addWidget(cbActive_, 0, 3);
  details->addWidget(btnScanNow_, 0, 4);
  details->addWidget(Label("Label1", tr("Last scan:")), 1, 0);
  details->addWidget(lblLastScanTime_, 1, 1);
  details->addWidget(cbShowAllArticles_, 1, 3);
  details->addWidget(cbNeverAlert_, 1, 4);
  details->setColumnStretch(5, 1);
  connect(btnScanNow_, &QPushButton::clicked, this, &TfrmFeeds::btnScanNowClick);
  return panel7;
}

// The selected feed's keyword sets, the buttons that move sets in and out, and the available sets.
QWidget* TfrmFeeds::BuildKeywordSetPanel() {
  auto* pnlKeywords = new QWidget;
  pnlKeywords->setObjectName("pnlKeywords");
  auto* keywords = new QGridLayout(pnlKeywords);
  lbFeedKeywordSets_ = new QListWidget;
  lbFeedKeywordSets_->setObjectName("lbFeedKeywordSets");
  lbFeedKeywordSets_->setToolTip(
      tr("This is the list of keyword sets associated with the selected feed.  Articles matching keywords "
         "in these sets will be displayed when they are found"));
  lbFeedKeywordSets_->setAccessibleName(tr("Feed keyword sets"));
  lbFeedKeywordSets_->setAccessibleDescription(lbFeedKeywordSets_->toolTip());
  lbAvailableKeywordSets_ = new QListWidget;
  lbAvailableKeywordSets_->setObjectName("lbAvailableKeywordSets");
  lbAvailableKeywordSets_->setToolTip(
      tr("This is the list of available keyword sets.  To edit this list, click the Manage button"));
  lbAvailableKeywordSets_->setAccessibleName(tr("Available keyword sets"));
  lbAvailableKeywordSets_->setAccessibleDescription(lbAvailableKeywordSets_->toolTip());
  auto* lblFeedKeywordSets = Label("lblFeedKeywordSets", tr("Feed Keyword Sets"));
  lblFeedKeywordSets->setBuddy(lbFeedKeywordSets_);
  auto* lblAvailableKeywordSets = Label("lblAvailableKeywordSets", tr("Available Keyword Sets"));
  lblAvailableKeywordSets->setBuddy(lbAvailableKeywordSets_);
  keywords->addWidget(lblFeedKeywordSets, 0, 0);
  keywords->addWidget(lblAvailableKeywordSets, 0, 2);
  keywords->addWidget(lbFeedKeywordSets_, 1, 0);
  keywords->addLayout(BuildKeywordSetButtons(), 1, 1);
  keywords->addWidget(lbAvailableKeywordSets_, 1, 2);
  return pnlKeywords;
}

// The column between the two keyword set lists; the diagnostics buttons at its foot stay hidden until asked
// for.
QVBoxLayout* TfrmFeeds::BuildKeywordSetButtons() {
  auto* btnAddSet =
      Button("btnAddKeywordSetToFeed", tr("<< Add"), tr("Add the selected keyword set to this feed"));
  auto* btnAddAllSets = Button("btnAddAllKeywordSetsToFeed", tr("<< Add a&ll"));
  auto* btnRemoveSet = Button("btnRemoveKeywordSetFromFeed", tr("&Remove >>"), tr(kRemoveSetHint));
  auto* btnRemoveAllSets =
      Button("btnRemoveAllKeywordSetsFromFeed", tr("Remo&ve all >>"), tr(kRemoveSetHint));
  auto* btnManage = Button("btnManageKeywordSets", tr("Mana&ge"), tr("Manage keyword sets"));
  // The two diagnostics buttons stay hidden; eventFilter shows them only while Shift and Alt are
  // held.
  btnCheckRel_ = Button("btnCheckRel", tr("Check Rel"));
  btnUnitTests_ = Button("btnUnitTests", tr("Unit Tests"));
  btnCheckRel_->hide();
  btnUnitTests_->hide();
  auto* middle = new QVBoxLayout;
  for (QPushButton* b :
       {btnAddSet, btnAddAllSets, btnRemoveSet, btnRemoveAllSets, btnManage, btnCheckRel_, btnUnitTests_}) {
    middle->addWidget(b);
  }
  middle->addStretch();

  connect(btnAddSet, &QPushButton::clicked, this, &TfrmFeeds::btnAddKeywordSetToFeedClick);
  connect(btnAddAllSets, &QPushButton::clicked, this, &TfrmFeeds::btnAddAllKeywordSetsToFeedClick);
  connect(btnRemoveSet, &QPushButton::clicked, this, &TfrmFeeds::btnRemoveKeywordSetFromFeedClick);
  connect(btnRemoveAllSets, &QPushButton::clicked, this, &TfrmFeeds::btnRemoveAllKeywordSetsFromFeedClick);
  connect(btnManage, &QPushButton::clicked, this, &TfrmFeeds::btnManageKeywordSetsClick);
  connect(btnCheckRel_, &QPushButton::clicked, this, &TfrmFeeds::btnCheckRelClick);
  connect(btnUnitTests_, &QPushButton::clicked, this, &TfrmFeeds::btnUnitTestsClick);
  return middle;
}

// The controls that edit the feeds and the settings; connected only once they are filled, as filling the
// lists and setting the slider report changes of their own.
void TfrmFeeds::ConnectSignals() {
  // Clearing the selection emits row -1, which lbFeedsClick ignores.
  connect(lbFeeds_, &QListWidget::currentRowChanged, this, &TfrmFeeds::lbFeedsClick);
  // Any change of the address text, typed or pasted, turns the box into a new address;
  // lbFeedsClick suppresses this while it fills the box.
  connect(txtAddFeedURL_, &QLineEdit::textChanged, this, &TfrmFeeds::txtAddFeedURLChange);
  // Each of the three flags stores the whole set of detail controls into the selected feed.
  connect(cbActive_, &QCheckBox::toggled, this, &TfrmFeeds::StoreFeedControls);
  connect(cbShowAllArticles_, &QCheckBox::toggled, this, &TfrmFeeds::StoreFeedControls);
  connect(cbNeverAlert_, &QCheckBox::toggled, this, &TfrmFeeds::StoreFeedControls);
  // activated fires only on the reader's choice, not on ShowIntervalPicker's setCurrentIndex, so
  // preselecting an item stores nothing.
  connect(cbCommonIntervals_, &QComboBox::activated, this, &TfrmFeeds::cbCommonIntervalsSelect);
  // The lock is released before applyShowImages and MarkConfigChanged run, so neither runs while
  // holding it.
  connect(cbShowImages_, &QCheckBox::toggled, this, [this](bool on) {
    {
      TLock lock(state_.config.lock);
      state_.config.settings.showImages = on;
    }
    if (links_.applyShowImages) links_.applyShowImages();
    MarkConfigChanged();
  });
  connect(cbContinuousScan_, &QCheckBox::toggled, this, [this](bool on) {
    {
      TLock lock(state_.config.lock);
      state_.config.settings.continuousScan = on;
    }
    MarkConfigChanged();
  });
  // An early return inside the locked block still releases the lock, and a choice equal to the
  // stored value marks nothing.
  connect(cbAlertMechanism_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    const int mechanism = cbAlertMechanism_->itemData(index).toInt();
    {
      TLock lock(state_.config.lock);
      if (state_.config.settings.alertMechanism == mechanism) return;
      state_.config.settings.alertMechanism = mechanism;
    }
    MarkConfigChanged();
  });
  // As with the mechanism, an unchanged value marks nothing.
  connect(seAlertMinimumRelevance_, &QSpinBox::valueChanged, this, [this](int minimum) {
    {
      TLock lock(state_.config.lock);
      if (state_.config.settings.alertMinimumRelevance == minimum) return;
      state_.config.settings.alertMinimumRelevance = minimum;
    }
    MarkConfigChanged();
  });
  connect(cbResetUnreadArticlesOnExit_, &QCheckBox::toggled, this, [this](bool on) {
    {
      TLock lock(state_.config.lock);
      state_.config.settings.resetUnreadArticlesOnExit = on;
    }
    MarkConfigChanged();
  });
  connect(tbShowRelevance_, &QSlider::valueChanged, this, [this](int position) {
    {
      TLock lock(state_.config.lock);
      // ActiveThreshold refers to the threshold of whichever model is active, so the slider edits
      // only that model's figure.
      state_.config.settings.ActiveThreshold() = position;
    }
    // Only later admissions meet the new threshold: the articles listed keep their figures and places, so
    // a drag of the slider never re-scores the whole list.
    MarkConfigChanged();
  });
  connect(cbRelevanceModel_, &QComboBox::currentIndexChanged, this, &TfrmFeeds::cbRelevanceModelChange);
}

TfrmFeeds::~TfrmFeeds() {
  // The filter was installed on the application, which outlives this window, so it is removed
  // here.
  qApp->removeEventFilter(this);
}

// The list is registered twice: the widget itself and its viewport, the part that actually
// receives drops over the items.
void TfrmFeeds::RegisterDropTarget(TDropTarget& target) {
  target.Register(txtAddFeedURL_);
  target.Register(lbFeeds_);
  target.Register(
      lbFeeds_->viewport());  // a list's items are drawn on its viewport, which receives the drops
}

// ---- what the configuration load shows

void TfrmFeeds::AddFeedToList(const std::string& url) {
  // Blocked so the load's additions reach no change handler.
  const QSignalBlocker quiet(lbFeeds_);
  lbFeeds_->addItem(ToQString(url));
}

void TfrmFeeds::SelectFirstFeed() {
  // The explicit call fills the details even when row 0 was already current and setCurrentRow
  // emitted nothing.
  if (lbFeeds_->count() > 0) {
    lbFeeds_->setCurrentRow(0);
    lbFeedsClick(0);
  }
}

// The URL must match exactly and the first match wins. The row is also checked against the list's
// count in case the list and the feeds differ.
void TfrmFeeds::SelectFeed(const std::string& url) {
  int row = -1;
  {
    TLock lock(state_.config.lock);
    for (size_t i = 0; i < state_.config.feeds.size() && row < 0; ++i) {
      if (state_.config.feeds[i].url == url) row = static_cast<int>(i);
    }
  }
  if (row < 0 || row >= lbFeeds_->count()) return;
  lbFeeds_->setCurrentRow(row);
  lbFeedsClick(row);
}

// The load has set the settings already; the controls only show them.
void TfrmFeeds::SetShowRelevance(int position) {
  // Blocked so showing the loaded value neither writes it back nor marks a change.
  const QSignalBlocker quiet(tbShowRelevance_);
  tbShowRelevance_->setValue(position);
}
// The cast relies on the combo's item i being TRelevanceModel(i).
void TfrmFeeds::SetRelevanceModel(TRelevanceModel model) {
  const QSignalBlocker quiet(cbRelevanceModel_);
  cbRelevanceModel_->setCurrentIndex(static_cast<int>(model));
  ShowModelHint(model);
}
// No blocker here: the toggled handler writes the same value back, and MarkConfigChanged does
// nothing before startup completes. Show images also calls applyShowImages.
void TfrmFeeds::SetShowImages(bool on) {
  cbShowImages_->setChecked(on);
}
void TfrmFeeds::SetContinuousScan(bool on) {
  cbContinuousScan_->setChecked(on);
}
void TfrmFeeds::SetResetUnreadArticlesOnExit(bool on) {
  cbResetUnreadArticlesOnExit_->setChecked(on);
}
void TfrmFeeds::HideIntervalPicker() {
  cbCommonIntervals_->hide();
}

// The model is written and its own threshold read under one lock, so the slider shows the
// threshold of the model just chosen. Example: Classic at 30 and Calibrated at 60, switching to
// Calibrated moves the slider to 60 without storing anything. Unlike a slider move, a model change
// re-scores the data.
void TfrmFeeds::cbRelevanceModelChange(int index) {
  if (index < 0) return;
  const auto model = static_cast<TRelevanceModel>(index);
  int threshold = 0;
  {
    TLock lock(state_.config.lock);
    state_.config.settings.relevanceModel = model;
    threshold = state_.config.settings.ActiveThreshold();
  }
  // Each model keeps its own threshold: the slider shows the new model's, which is no change of it.
  {
    const QSignalBlocker quiet(tbShowRelevance_);
    tbShowRelevance_->setValue(threshold);
  }
  ShowModelHint(model);
  MarkConfigChanged();
  RequestRescore(state_.data);
}

void TfrmFeeds::ShowModelHint(TRelevanceModel model) {
  lblRelevanceModelHint_->setText(tr(model == TRelevanceModel::Calibrated ? kCalibratedHint : kClassicHint));
}

// ---- the feed list and the details of the selected feed

void TfrmFeeds::MarkConfigChanged() {
  // Before startup completes nothing is marked, not even the rescan request.
  if (!state_.startupComplete) return;  // the load sets the controls, which is no change
  configChanged_ = true;
  btnSave_->setEnabled(true);
  // Any configuration change also asks the scanner for a new pass.
  state_.rescanRequested = true;
}

// The feed is copied under the lock and the controls are filled after it is released, because
// FillFeedKeywordSetLists takes the lock itself. fillingFeedControls_ keeps the setText and
// setChecked calls from deselecting the feed through txtAddFeedURLChange or from storing through
// StoreFeedControls.
void TfrmFeeds::lbFeedsClick(int row) {
  if (row < 0) return;
  cbCommonIntervals_->hide();
  TFeed feed;
  {
    TLock lock(state_.config.lock);
    if (row >= static_cast<int>(state_.config.feeds.size())) return;
    feed = state_.config.feeds[static_cast<size_t>(row)];
  }
  fillingFeedControls_ = true;
  txtAddFeedURL_->setText(ToQString(feed.url));
  txtRefreshInterval_->setText(QString::number(feed.refreshInterval));
  FillFeedKeywordSetLists(feed);
  cbActive_->setChecked(feed.active);
  btnScanNow_->setEnabled(feed.active);
  cbShowAllArticles_->setChecked(feed.showAllArticles);
  cbNeverAlert_->setChecked(feed.neverAlert);
  ShowLastScan(feed.lastRefresh);
  fillingFeedControls_ = false;
}

void TfrmFeeds::ShowLastScan(TMsTime lastRefresh) {
  // A lastRefresh of 0 or below shows Never, so a feed reset by Scan now shows Never once it is
  // displayed again.
  lblLastScanTime_->setText(lastRefresh <= 0 ? tr("Never")
                                             : ToQString(FormatLocalDateTime(MsTimeToDateTime(lastRefresh))));
}

// Rereads only the last scan time of the current row, leaving the other details as they are.
void TfrmFeeds::RefreshLastScan() {
  const int row = lbFeeds_->currentRow();
  if (row < 0) return;
  TMsTime lastRefresh = 0;
  {
    TLock lock(state_.config.lock);
    if (row >= static_cast<int>(state_.config.feeds.size())) return;
    lastRefresh = state_.config.feeds[static_cast<size_t>(row)].lastRefresh;
  }
  ShowLastScan(lastRefresh);
}

// Deselecting comes first, so the defaults below are not stored into the previously selected feed.
// StoreFeedControls sees row -1 when setChecked fires it and returns.
void TfrmFeeds::txtAddFeedURLChange() {
  if (fillingFeedControls_) return;
  lbFeeds_->setCurrentRow(-1);
  cbActive_->setChecked(true);
  txtRefreshInterval_->setText("300");
}

// The lists and text are read before the lock is taken. The feed's keyword sets are rebuilt in the
// left list's order. The interval becomes kMinRefreshInterval when the text is no number or is
// below it, for example "30" and "abc" both give 60 and "900" stays 900. A change is marked even
// if the row turns out to be out of range.
void TfrmFeeds::StoreFeedControls() {
  const int row = lbFeeds_->currentRow();
  if (fillingFeedControls_ || row < 0) return;
  MarkConfigChanged();
  QStringList names;
  for (int i = 0; i < lbFeedKeywordSets_->count(); ++i) names.append(lbFeedKeywordSets_->item(i)->text());
  const std::optional<int32_t> typed = TypedInteger(txtRefreshInterval_->text());
  {
    TLock lock(state_.config.lock);
    if (row >= static_cast<int>(state_.config.feeds.size())) return;
    TFeed& feed = state_.config.feeds[static_cast<size_t>(row)];
    feed.active = cbActive_->isChecked();
    feed.showAllArticles = cbShowAllArticles_->isChecked();
    feed.neverAlert = cbNeverAlert_->isChecked();
    feed.keywordSets.clear();
    for (const QString& name : names) feed.keywordSets.push_back(FromQString(name));
    feed.refreshInterval = (typed && *typed >= kMinRefreshInterval) ? *typed : kMinRefreshInterval;
  }
  btnScanNow_->setEnabled(cbActive_->isChecked());
  state_.rescanRequested = true;
}

// An item is preselected only when the typed value is one of the 16 entries. For example, 900
// selects the 15 minute item, while 1000 leaves the previous selection.
void TfrmFeeds::ShowIntervalPicker() {
  cbCommonIntervals_->show();
  const std::optional<int32_t> typed = TypedInteger(txtRefreshInterval_->text());
  const int index = typed ? cbCommonIntervals_->findData(*typed) : -1;
  if (index >= 0) cbCommonIntervals_->setCurrentIndex(index);
}

// The chosen seconds replace the typed text, and StoreFeedControls then writes them into the
// selected feed.
void TfrmFeeds::cbCommonIntervalsSelect(int index) {
  if (index < 0) return;
  txtRefreshInterval_->setText(QString::number(cbCommonIntervals_->itemData(index).toInt()));
  MarkConfigChanged();
  StoreFeedControls();
}

// The list is cleared and refilled under a blocker, so lbFeedsClick does not run for rows in
// passing. The final selection is made after the blocker ends, so it does fire lbFeedsClick for
// the new row. An address not in the list leaves nothing selected.
void TfrmFeeds::RefillFeedList(const std::string& selectUrl) {
  int select = -1;
  {
    const QSignalBlocker quiet(lbFeeds_);
    lbFeeds_->clear();
    TLock lock(state_.config.lock);
    // One insertion for the whole list: the view lays out once, not once per feed.
    QStringList urls;
    urls.reserve(static_cast<qsizetype>(state_.config.feeds.size()));
    for (const TFeed& feed : state_.config.feeds) urls.append(ToQString(feed.url));
    lbFeeds_->addItems(urls);
    select = FeedIndexOf(state_.config.feeds, selectUrl);
    lbFeeds_->setCurrentRow(-1);
  }
  if (select >= 0) lbFeeds_->setCurrentRow(select);
}

bool TfrmFeeds::RequireSelectedFeed() {
  if (lbFeeds_->currentRow() >= 0) return true;
  dialogs_.ShowMessage(this, tr("Please select a feed on the left"));
  return false;
}

// ---- the buttons of the top panel

void TfrmFeeds::btnAddFeedClick() {
  // While a check runs, the nested event loop still delivers handed-over text, and
  // AddFeedFromOutside queues it; this guard stops a second add from starting meanwhile.
  if (checking_) return;
  txtAddFeedURL_->setText(ToQString(FeedSchemeToHttp(FromQString(txtAddFeedURL_->text()))));
  // A box that holds no whole number falls back to kDefaultRefreshInterval.
  const int32_t interval = TypedInteger(txtRefreshInterval_->text()).value_or(kDefaultRefreshInterval);
  // The list's own rules (a web address, not subscribed yet) are tried on a copy before anything is fetched.
  TAddFeedOutcome trial;
  {
    TLock lock(state_.config.lock);
    // The trial runs on a copy, so a refusal or a failed check leaves the configuration untouched.
    // AddCheckedFeed later adds to the real list, which may have changed during the check.
    std::vector<TFeed> feeds = state_.config.feeds;
    trial = AddFeed(feeds, FromQString(txtAddFeedURL_->text()), interval);
  }
  if (!trial.added) {
    dialogs_.ShowMessage(this, RefusalText(trial));
    // An address that is no web address sends the reader back to the box.
    if (trial.refusal == TAddFeedRefusal::NotWebAddress) txtAddFeedURL_->setFocus();
    return;
  }
  checking_ = true;
  const TFeedCheck check =
      RunCheckInBackground(*state_.frontend, [this, url = trial.url] { return checkFeed_(url); });
  checking_ = false;
  // A feed is added with its own title and site. For a page, each ticked candidate is added with
  // no site address, and none when the reader cancels. For an error, the reader may still add the
  // address with no title.
  switch (check.kind) {
    case TFeedCheckKind::Feed:
      AddCheckedFeed(trial.url, check.channel.title, check.channel.siteUrl, interval);
      break;
    case TFeedCheckKind::Page:
      for (const TFeedCandidate& feed : ChooseAnnouncedFeeds(this, dialogs_, trial.url, check.candidates)) {
        AddCheckedFeed(feed.url, feed.title, "", interval);
      }
      break;
    case TFeedCheckKind::Error:
      if (dialogs_.AskYesNo(this, tr("%1\n\n%2\n\nAdd it as a feed anyway?")
                                      .arg(ToQString(trial.url), ToQString(check.message)))) {
        AddCheckedFeed(trial.url, "", "", interval);
      }
      break;
  }
  // Queued handovers are taken after every outcome, including a cancelled choice.
  TakeWaitingHandOvers();
}

void TfrmFeeds::TakeWaitingHandOvers() {
  // The queue is emptied before processing, so a text queued again while these run goes into the
  // fresh list.
  const QStringList waiting = std::exchange(waitingHandOvers_, {});
  for (const QString& text : waiting) AddFeedFromOutside(text);
}

// Refusals without a text of their own, including None, fall back to the outcome's message.
QString TfrmFeeds::RefusalText(const TAddFeedOutcome& outcome) {
  switch (outcome.refusal) {
    case TAddFeedRefusal::NotWebAddress:
      return tr("Feed URL must start with HTTP:// or HTTPS://");
    case TAddFeedRefusal::AlreadySubscribed:
      return tr("You are already subscribed to this feed");
    case TAddFeedRefusal::None:
      break;
  }
  return ToQString(outcome.message);
}

// AddFeed runs again on the live list under the lock, so a duplicate added during the check is
// refused and reported here. Title and site go into the entry at outcome.index. Refilling selects
// the new feed.
void TfrmFeeds::AddCheckedFeed(const std::string& url, const std::string& title, const std::string& siteUrl,
                               int32_t refreshInterval) {
  TAddFeedOutcome outcome;
  {
    TLock lock(state_.config.lock);
    outcome = AddFeed(state_.config.feeds, url, refreshInterval);
    if (outcome.added) {
      TFeed& feed = state_.config.feeds[static_cast<size_t>(outcome.index)];
      feed.title = title;
      feed.siteUrl = siteUrl;
    }
  }
  if (!outcome.added) {
    dialogs_.ShowMessage(this, RefusalText(outcome));
    return;
  }
  RefillFeedList(outcome.url);
  MarkConfigChanged();
  state_.Log("Feed added: " + outcome.url + (title.empty() ? "" : " (" + title + ")"));
}

// The file is read locally, with nothing fetched. A feed that names only its web site's address
// needs the reader's consent before that address is used. Setting the box fires
// txtAddFeedURLChange, which deselects the current feed.
void TfrmFeeds::AddFeedFile(const QString& path) {
  const TFeedCheck check = CheckFeedFile(FromQString(path));
  if (check.kind != TFeedCheckKind::Feed) {
    dialogs_.ShowMessage(this,
                         tr("Cannot subscribe to the feed in %1: %2").arg(path, ToQString(check.message)));
    return;
  }
  if (check.fromSiteLink &&
      !dialogs_.AskYesNo(this, tr("The feed in %1 does not name its own address, only its web site's, %2. "
                                  "Subscribe to that address?")
                                   .arg(path, ToQString(check.url)))) {
    return;
  }
  txtAddFeedURL_->setText(ToQString(check.url));
  AddCheckedFeed(check.url, check.channel.title, check.channel.siteUrl, kDefaultRefreshInterval);
}

void TfrmFeeds::AddFeedFromOutside(const QString& text) {
  // The window comes forward even when the text is only queued.
  show();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  if (checking_) {
    waitingHandOvers_.append(text);
    return;
  }
  // The text is only ever taken as one address: the first line, without the blanks around it.
  const QString address = ToQString(HandedOverFeedText(FromQString(text)));
  // A local file is read directly, and anything else goes through the normal add with the address
  // in the box.
  const QString file = HandedOverFilePath(address);
  if (!file.isEmpty()) {
    AddFeedFile(file);
    return;
  }
  txtAddFeedURL_->setText(address);
  btnAddFeedClick();
}

// The feed is erased by row, so list and vector stay aligned. The blocker keeps lbFeedsClick from
// running, and with no row current StoreFeedControls ignores the details still shown.
void TfrmFeeds::btnDeleteClick() {
  const int row = lbFeeds_->currentRow();
  if (row < 0) {
    dialogs_.ShowMessage(this, tr("Please select a feed to delete"));
    return;
  }
  if (!dialogs_.AskYesNo(this, tr("Delete feed?"))) return;
  {
    TLock lock(state_.config.lock);
    if (row < static_cast<int>(state_.config.feeds.size()))
      state_.config.feeds.erase(state_.config.feeds.begin() + row);
  }
  {
    const QSignalBlocker quiet(lbFeeds_);
    delete lbFeeds_->takeItem(row);
    lbFeeds_->setCurrentRow(-1);
  }
  MarkConfigChanged();
}

// Every feed gets the flag, and the shown box is set to match.
void TfrmFeeds::SetAllFeedsActive(bool active) {
  {
    TLock lock(state_.config.lock);
    for (TFeed& feed : state_.config.feeds) feed.active = active;
  }
  cbActive_->setChecked(active);
  MarkConfigChanged();
}

// Resetting lastRefresh to 0 makes the feed look never scanned, and the rescan request asks for a
// new pass. Nothing is marked as a configuration change.
void TfrmFeeds::btnScanNowClick() {
  const int row = lbFeeds_->currentRow();
  if (row < 0) return;
  {
    TLock lock(state_.config.lock);
    if (row < static_cast<int>(state_.config.feeds.size()))
      state_.config.feeds[static_cast<size_t>(row)].lastRefresh = 0;
  }
  state_.rescanRequested = true;
}

// As Scan now, for every feed at once.
void TfrmFeeds::btnScanAllNowClick() {
  {
    TLock lock(state_.config.lock);
    for (TFeed& feed : state_.config.feeds) feed.lastRefresh = 0;
  }
  state_.rescanRequested = true;
}

void TfrmFeeds::btnOpenFeedInBrowserClick() {
  const int row = lbFeeds_->currentRow();
  if (row < 0) {
    dialogs_.ShowMessage(this, tr("Please select a feed to open"));
    return;
  }
  // The list item's text is the feed URL.
  state_.frontend->OpenUrl(FromQString(lbFeeds_->item(row)->text()));
}

void TfrmFeeds::btnHelpClick() {
  OpenManual(this, dialogs_);
}

// When no view is linked, an empty TConfigView is used. The changed flag and Save button are
// cleared only after a successful save.
void TfrmFeeds::btnSaveClick() {
  TConfigView none;
  try {
    SaveConfiguration(state_, links_.view != nullptr ? *links_.view : none);
  } catch (const std::exception& e) {
    // The changes stay in the window, still marked unsaved, so nothing is lost and Save can be tried again.
    dialogs_.ShowMessage(
        this, tr("The configuration could not be saved: %1\nYour changes are kept; try Save again.")
                  .arg(ToQString(e.what())));
    return;
  }
  configChanged_ = false;
  btnSave_->setEnabled(false);
}

// The path is encoded for the file system and captured by value for the worker thread. Only EError
// is caught here. checking_ is cleared on both paths before queued handovers are taken.
void TfrmFeeds::btnImportOPMLClick() {
  if (checking_) return;
  const QString path = dialogs_.AskOpenFileName(this, tr(kOpmlFilter));
  if (path.isEmpty()) return;
  // A list of many thousand feeds takes seconds to read: the window keeps painting meanwhile, and what is
  // handed over waits for the import as it waits for a check.
  std::vector<TOpmlFeed> listed;
  int64_t deepFeeds = 0;
  checking_ = true;
  try {
    RunInBackground(*state_.frontend, [&listed, &deepFeeds, file = QFile::encodeName(path).toStdString()] {
      listed = ReadOpmlFeeds(file, &deepFeeds);
    });
  } catch (const EError&) {
    checking_ = false;
    dialogs_.ShowMessage(this, tr("Cannot read the file %1").arg(path));
    TakeWaitingHandOvers();
    return;
  }
  checking_ = false;
  // ReadOpmlFeeds counts feeds nested deeper than kMaxOpmlFolderNames; the import goes on and the
  // fact is only logged.
  if (deepFeeds > 0) {
    state_.Log("OPML import: " + std::to_string(deepFeeds) + " feed(s) sit in more than " +
               std::to_string(kMaxOpmlFolderNames) + " folders; only the innermost " +
               std::to_string(kMaxOpmlFolderNames) + " name their keyword sets");
  }
  int32_t count = 0;
  {
    TLock lock(state_.config.lock);
    // AddImportedFeeds returns how many feeds it added. The list is refilled only when that is
    // above zero, keeping the current selection by URL.
    count = AddImportedFeeds(state_.config.feeds, state_.config.keywordSets, std::move(listed));
  }
  if (count > 0) {
    const QListWidgetItem* current = lbFeeds_->currentItem();
    RefillFeedList(current != nullptr ? FromQString(current->text()) : std::string());
    MarkConfigChanged();
  }
  dialogs_.ShowMessage(this, tr("%1 feed(s) added").arg(count));
  TakeWaitingHandOvers();
}

// The feeds are copied under the lock and written without it, so the file writing never holds the
// lock. The current time goes into the file.
void TfrmFeeds::btnExportOPMLClick() {
  const QString suggested = QFile::decodeName(state_.folders.home.c_str()) + "/" + kOpmlFileName;
  const QString path = dialogs_.AskSaveFileName(this, suggested, tr(kOpmlFilter));
  if (path.isEmpty()) return;
  std::vector<TFeed> feeds;
  {
    TLock lock(state_.config.lock);
    feeds = state_.config.feeds;
  }
  try {
    WriteOpmlFile(QFile::encodeName(path).toStdString(), feeds, std::time(nullptr));
  } catch (const EError& e) {
    dialogs_.ShowMessage(this, tr("Cannot export the feeds to %1: %2").arg(path, ToQString(e.what())));
    return;
  }
  dialogs_.ShowMessage(this, tr("%1 feed(s) exported to %2").arg(QString::number(feeds.size()), path));
}

// The picker starts from the current URLs and returns the whole wanted set. Picked URLs not yet
// subscribed are appended with default fields. Any feed whose URL is missing from the picked list,
// compared without case, is removed. The list is then sorted by URL, so rows are rebuilt from the
// new order.
void TfrmFeeds::btnSamplesClick() {
  QStringList yours;
  {
    TLock lock(state_.config.lock);
    for (const TFeed& feed : state_.config.feeds) yours.append(ToQString(feed.url));
  }
  TfrmSampleFeeds picker(dialogs_, yours, this);
  if (dialogs_.RunModal(picker) != QDialog::Accepted) return;
  const QStringList picked = picker.YourFeeds();
  {
    TLock lock(state_.config.lock);
    for (const QString& url : picked) {
      const std::string address = FromQString(url);
      if (FeedIndexOf(state_.config.feeds, address) != -1) continue;
      TFeed feed;
      feed.url = address;
      state_.config.feeds.push_back(std::move(feed));
    }
    std::erase_if(state_.config.feeds, [&picked](const TFeed& feed) {
      return !picked.contains(ToQString(feed.url), Qt::CaseInsensitive);
    });
    SortFeedsByUrl(state_.config.feeds);
  }
  const QListWidgetItem* current = lbFeeds_->currentItem();
  RefillFeedList(current != nullptr ? FromQString(current->text()) : std::string());
  MarkConfigChanged();
}

// ---- keyword sets

void TfrmFeeds::FillFeedKeywordSetLists(const TFeed& feed) {
  lbFeedKeywordSets_->clear();
  lbAvailableKeywordSets_->clear();
  QStringList feedSets;
  for (const std::string& name : feed.keywordSets) feedSets.append(ToQString(name));
  TLock lock(state_.config.lock);
  for (const TKeywordSet& set : state_.config.keywordSets) {
    const QString name = ToQString(set.name);
    (feedSets.contains(name, Qt::CaseInsensitive) ? lbFeedKeywordSets_ : lbAvailableKeywordSets_)
        ->addItem(name);
  }
}

void TfrmFeeds::btnAddKeywordSetToFeedClick() {
  if (!RequireSelectedFeed()) return;
  if (lbAvailableKeywordSets_->count() == 0) {
    dialogs_.ShowMessage(
        this, tr("No more available keyword sets exist.  Click Manage if you want to create some."));
    return;
  }
  // The current item alone is not enough; it must also be selected.
  QListWidgetItem* item = lbAvailableKeywordSets_->currentItem();
  if (item == nullptr || !item->isSelected()) {
    dialogs_.ShowMessage(this, tr("Please select a keyword set from the list on the right."));
    return;
  }
  MoveItem(lbAvailableKeywordSets_, lbAvailableKeywordSets_->row(item), lbFeedKeywordSets_);
  // StoreFeedControls writes the left list back into the selected feed.
  StoreFeedControls();
}

void TfrmFeeds::btnAddAllKeywordSetsToFeedClick() {
  if (!RequireSelectedFeed()) return;
  if (lbAvailableKeywordSets_->count() == 0) {
    dialogs_.ShowMessage(
        this, tr("No more available keyword sets exist.  Click Manage if you want to create some."));
    return;
  }
  while (lbAvailableKeywordSets_->count() > 0) MoveItem(lbAvailableKeywordSets_, 0, lbFeedKeywordSets_);
  StoreFeedControls();
}

void TfrmFeeds::btnRemoveKeywordSetFromFeedClick() {
  if (!RequireSelectedFeed()) return;
  QListWidgetItem* item = lbFeedKeywordSets_->currentItem();
  if (item == nullptr || !item->isSelected()) {
    dialogs_.ShowMessage(this, tr("Please select a keyword set to remove from the list on the left."));
    return;
  }
  MoveItem(lbFeedKeywordSets_, lbFeedKeywordSets_->row(item), lbAvailableKeywordSets_);
  StoreFeedControls();
}

void TfrmFeeds::btnRemoveAllKeywordSetsFromFeedClick() {
  if (!RequireSelectedFeed()) return;
  while (lbFeedKeywordSets_->count() > 0) MoveItem(lbFeedKeywordSets_, 0, lbAvailableKeywordSets_);
  StoreFeedControls();
}

// The editor works on a copy; only on acceptance are the sets replaced, and feeds lose names no
// longer present. The shown feed's lists are then refilled from its updated entry.
void TfrmFeeds::btnManageKeywordSetsClick() {
  std::vector<TKeywordSet> copy;
  {
    TLock lock(state_.config.lock);
    copy = state_.config.keywordSets;
  }
  if (state_.config.settings.firstTime) {
    dialogs_.ShowMessage(
        this, tr("I have set up some example keyword sets, please change these to suit your own criteria"));
  }
  TfrmKeywordSets editor(dialogs_, std::move(copy), this);
  if (dialogs_.RunModal(editor) != QDialog::Accepted) return;
  TFeed shown;
  const int row = lbFeeds_->currentRow();
  {
    TLock lock(state_.config.lock);
    state_.config.keywordSets = editor.WorkingSets();
    DropMissingKeywordSets(state_.config.feeds, state_.config.keywordSets);
    if (row >= 0 && row < static_cast<int>(state_.config.feeds.size()))
      shown = state_.config.feeds[static_cast<size_t>(row)];
  }
  if (row >= 0) FillFeedKeywordSetLists(shown);
  MarkConfigChanged();
}

// ---- the hidden diagnostics

void TfrmFeeds::btnCheckRelClick() {
  // The words are checked against the learned data with a settings copy, and the figures are shown
  // in a message.
  const QString words =
      dialogs_.AskText(this, windowTitle(), tr("Enter word(s) to check separated by spaces"));
  dialogs_.ShowMessage(
      this, ToQString(RelevanceFiguresMessage(RelevanceFigures(state_.data, state_.config.SettingsCopy(),
                                                               state_.Logger(), FromQString(words)))));
}

// Verbose output is switched on first, then the self check runs. Pass or fail, the program is
// closed afterwards through the link when one is set.
void TfrmFeeds::btnUnitTestsClick() {
  {
    TLock lock(state_.config.lock);
    // Every thread's Log reads it at any moment.
    std::atomic_ref<bool>(state_.config.settings.verboseOutput).store(true, std::memory_order_relaxed);
  }
  // The checks learn on a state of their own, so the user's learned data leaves with the program unchanged.
  try {
    RunSelfCheck(state_);
    dialogs_.ShowMessage(this, tr("All tests passed"));
  } catch (const EError& e) {
    dialogs_.ShowMessage(this, QString::fromStdString(e.what()));
  }
  if (links_.closeProgram) links_.closeProgram();
}

// ---- the window

void TfrmFeeds::showEvent(QShowEvent* event) {
  // The alert controls are reread from the settings on every show. FormActivate is posted with a
  // zero timer, so it runs after the show has finished.
  QWidget::showEvent(event);
  ShowAlertMechanism();
  QTimer::singleShot(0, this, &TfrmFeeds::FormActivate);
}

// A stored mechanism with no matching item shows as bringing the window to the front. The blockers
// keep this display from writing back or marking a change.
void TfrmFeeds::ShowAlertMechanism() {
  int mechanism = 0;
  int minimum = 0;
  {
    TLock lock(state_.config.lock);
    mechanism = state_.config.settings.alertMechanism;
    minimum = state_.config.settings.alertMinimumRelevance;
  }
  int index = cbAlertMechanism_->findData(mechanism);
  if (index < 0) index = cbAlertMechanism_->findData(static_cast<int>(TAlertMechanism::Force));
  const QSignalBlocker quiet(cbAlertMechanism_);
  cbAlertMechanism_->setCurrentIndex(index);
  const QSignalBlocker quietMinimum(seAlertMinimumRelevance_);
  seAlertMinimumRelevance_->setValue(minimum);
}

// The first-time help appears at most once per window, then offers the sample feeds.
void TfrmFeeds::FormActivate() {
  if (!state_.config.settings.firstTime || firstHelpShown_) return;
  firstHelpShown_ = true;
  dialogs_.ShowMessage(
      this,
      tr("You can add/remove feeds using the controls at the top of this page.\r\n\r\nWhen you have set up "
         "your feeds, use the controls on the right of the page to configure keyword "
         "monitoring.\r\n\r\nOnce articles start appearing, try to rate as many as you can which is "
         "essential for the learning process to work effectively.\r\nYou can then adjust the slider at the "
         "top-right to control the number of articles that are displayed."));
  if (dialogs_.AskYesNoDefaultYes(this, tr("Would you like to select from a list of sample RSS feeds?"))) {
    btnSamplesClick();
  }
}

// Asks only when something changed since the last successful save.
void TfrmFeeds::AskSaveConfig() {
  if (configChanged_ && dialogs_.AskYesNoDefaultYes(this, tr("Save config changes?"))) btnSaveClick();
}

void TfrmFeeds::closeEvent(QCloseEvent* event) {
  AskSaveConfig();
  event->accept();  // only hidden: the window lives as long as the program
}

// The filter sees the interval box and picker directly, and every object in the program through
// qApp. A key press in any widget of this window shows the two diagnostics buttons only while
// Shift and Alt are held, and any other press hides them. Events are always passed on, never
// consumed.
bool TfrmFeeds::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtRefreshInterval_) {
    if (event->type() == QEvent::FocusIn) ShowIntervalPicker();
    if (event->type() == QEvent::FocusOut) StoreFeedControls();
  } else if (watched == cbCommonIntervals_ && event->type() == QEvent::FocusOut) {
    // The list's own popup takes the focus while it is open; only a real move elsewhere hides the picker.
    auto* focus = static_cast<QFocusEvent*>(event);
    if (focus->reason() != Qt::PopupFocusReason) cbCommonIntervals_->hide();
  }
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && widget != nullptr && widget->window() == this) {
      const bool show = ShiftAndAltHeld(*static_cast<QKeyEvent*>(event));
      btnCheckRel_->setVisible(show);
      btnUnitTests_->setVisible(show);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace fw
