// TfrmFeeds: the configuration window: the feeds with their schedule, flags and keyword sets, the imports,
// the relevance model and its threshold, the global switches, and the save of all of it.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>

#include "acquisition/feed_check.h"
#include "core/app_state.h"
#include "core/feed_list.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSplitter;
class QVBoxLayout;

namespace fw {

class TConfigView;
class TDialogs;
class TDropTarget;

// What the window needs from the rest of the program.
struct TFeedsWindowLinks {
  TConfigView* view = nullptr;                   // passed to the configuration save
  std::function<void()> applyShowImages;         // the article view follows "Show Images"
  std::function<void()> closeProgram;            // the normal close of the whole program
  std::function<bool()> notificationsAvailable;  // whether "Desktop notification" can be offered
};

// Every change of feeds and keywordSets is made under config.lock, the lock the scan thread copies them
// under; the list lbFeeds holds the feeds' addresses in the order of feeds. Closing the window only hides it.
class TfrmFeeds : public QWidget {
  Q_OBJECT
 public:
  TfrmFeeds(TAppState& state, TDialogs& dialogs, TFeedsWindowLinks links, QWidget* parent = nullptr);
  ~TfrmFeeds() override;

  bool ConfigChanged() const { return configChanged_; }
  // The shown feed's "Last scan" as the scan thread last wrote it back.
  void RefreshLastScan();
  // Offers to save unsaved changes ("Save config changes?").
  void AskSaveConfig();
  // An address from outside (a second copy, dropped text) goes through "Add Feed" as if typed; a local feed
  // file subscribes to the address it names as its own.
  void AddFeedFromOutside(const QString& text);
  // How "Add Feed" finds out what an address is; the real check fetches it (tests put their own in).
  using TFeedChecker = std::function<TFeedCheck(const std::string& url)>;
  void SetFeedChecker(TFeedChecker checker) { checkFeed_ = std::move(checker); }
  // Dropped text on the address box and the feed list.
  void RegisterDropTarget(TDropTarget& target);

  // What the configuration load shows here.
  void AddFeedToList(const std::string& url);
  void SelectFirstFeed();
  // Shows the feed of that address, as if clicked in the list.
  void SelectFeed(const std::string& url);
  // The slider: the threshold of the model in use.
  void SetShowRelevance(int position);
  void SetRelevanceModel(TRelevanceModel model);
  void SetShowImages(bool on);
  void SetContinuousScan(bool on);
  void SetResetUnreadArticlesOnExit(bool on);
  void HideIntervalPicker();

  void btnAddFeedClick();
  void btnDeleteClick();
  void SetAllFeedsActive(bool active);
  void btnScanNowClick();
  void btnScanAllNowClick();
  void btnOpenFeedInBrowserClick();
  void btnHelpClick();
  void btnSaveClick();
  void btnImportOPMLClick();
  void btnExportOPMLClick();
  void btnSamplesClick();
  void btnManageKeywordSetsClick();
  void btnAddKeywordSetToFeedClick();
  void btnAddAllKeywordSetsToFeedClick();
  void btnRemoveKeywordSetFromFeedClick();
  void btnRemoveAllKeywordSetsFromFeedClick();
  void btnCheckRelClick();
  void btnUnitTestsClick();
  // The interval box lost the focus: the selected feed takes the shown values.
  void StoreFeedControls();
  // A choice in the common-interval list.
  void cbCommonIntervalsSelect(int index);
  // Another relevance model chosen: it judges at once, with its own threshold on the slider.
  void cbRelevanceModelChange(int index);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window's areas, built by the constructor from the top down; each connects its own buttons.
  QWidget* BuildTopPanel();
  void BuildFeedButtons(QGridLayout* top);
  QVBoxLayout* BuildSettingsColumn();
  QHBoxLayout* BuildModelRow();
  QHBoxLayout* BuildThresholdRow();
  QHBoxLayout* BuildAlertRow();
  QSplitter* BuildFeedSplitter();
  QWidget* BuildFeedList();
  QWidget* BuildFeedDetails();
  QWidget* BuildKeywordSetPanel();
  QVBoxLayout* BuildKeywordSetButtons();
  void ConnectSignals();

  void lbFeedsClick(int row);
  void txtAddFeedURLChange();
  void MarkConfigChanged();
  void FillFeedKeywordSetLists(const TFeed& feed);
  // lbFeeds shows feeds afresh; the feed with the given address (if any) is selected again.
  void RefillFeedList(const std::string& selectUrl);
  void ShowIntervalPicker();
  void ShowModelHint(TRelevanceModel model);
  void FormActivate();
  void ShowLastScan(TMsTime lastRefresh);
  // cbAlertMechanism and seAlertMinimumRelevance show the alert settings as they stand.
  void ShowAlertMechanism();
  bool RequireSelectedFeed();
  // The list's refusal of an address, in the user's language.
  static QString RefusalText(const TAddFeedOutcome& outcome);
  // Adds a feed whose address was checked, with what is known of it; a feed the list refuses (one
  // subscribed already) is reported.
  void AddCheckedFeed(const std::string& url, const std::string& title, const std::string& siteUrl,
                      int32_t refreshInterval);
  void AddFeedFile(const QString& path);
  // What was handed over while the window was busy, in the order it came.
  void TakeWaitingHandOvers();

  TAppState& state_;
  TDialogs& dialogs_;
  TFeedsWindowLinks links_;

  bool configChanged_ = false;
  bool fillingFeedControls_ = false;
  bool firstHelpShown_ = false;
  TFeedChecker checkFeed_;
  // An address is being checked or a list imported; what is handed over meanwhile waits for it.
  bool checking_ = false;
  QStringList waitingHandOvers_;

  QLineEdit* txtAddFeedURL_ = nullptr;
  QListWidget* lbFeeds_ = nullptr;
  QLabel* lblRefreshInterval_ = nullptr;
  QLineEdit* txtRefreshInterval_ = nullptr;
  QComboBox* cbCommonIntervals_ = nullptr;
  QLabel* lblLastScanTime_ = nullptr;
  QCheckBox* cbActive_ = nullptr;
  QCheckBox* cbShowAllArticles_ = nullptr;
  QCheckBox* cbNeverAlert_ = nullptr;
  QPushButton* btnScanNow_ = nullptr;
  QPushButton* btnSave_ = nullptr;
  QSlider* tbShowRelevance_ = nullptr;
  QComboBox* cbRelevanceModel_ = nullptr;
  QLabel* lblRelevanceModelHint_ = nullptr;
  QCheckBox* cbShowImages_ = nullptr;
  QCheckBox* cbContinuousScan_ = nullptr;
  QCheckBox* cbResetUnreadArticlesOnExit_ = nullptr;
  QComboBox* cbAlertMechanism_ = nullptr;
  QSpinBox* seAlertMinimumRelevance_ = nullptr;
  QListWidget* lbFeedKeywordSets_ = nullptr;
  QListWidget* lbAvailableKeywordSets_ = nullptr;
  QPushButton* btnCheckRel_ = nullptr;
  QPushButton* btnUnitTests_ = nullptr;
};

}  // namespace fw
