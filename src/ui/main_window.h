// TfrmMain: the program's main window: the article list with its filters on the left, the article view on
// the right, the menus, and the close that saves everything.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <string>

#include "core/app_state.h"
#include "ui/article_filter.h"
#include "ui/logic_bridge.h"
#include "ui/tray_alerts.h"
#include "ui/window_config_view.h"

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;

namespace fw {

class TArticleGridModel;
class TArticleView;
class TFeedPanel;
class TDialogs;
class TfrmFeeds;
class TfrmNewsTicker;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kTopHeaderHeight = 96;
  static constexpr int kFeedPanelWidth = 200;
  static constexpr int kFeedPanelRefreshMs = 2000;
  // The window's size, its panes and the list's columns, kept in the home folder between runs.
  static constexpr const char* kLayoutFileName = "window.conf";

  TfrmMain(TAppState& state, TDialogs& dialogs);
  ~TfrmMain() override;

  TConfigView& ConfigView() { return configView_; }
  TScanThreadHandle& ScanThread() { return scanThread_; }
  TfrmFeeds& ConfigWindow() { return *feeds_; }
  TTrayAlerts& Alerts() { return *alerts_; }
  // Announces new articles the way the alert setting says.
  void AlertNewArticles();
  // The open news ticker, or null.
  TfrmNewsTicker* NewsTicker() const;

  // Lists the articles that pass the filters, in relevance order, and shows the current one again.
  void RebuildArticleGrid();
  // Shows the article of a grid row (0-based), or that none is selected. Only an article the reader chose
  // (chosenByReader) is marked read and opened by it.
  void ShowArticle(int row, bool chosenByReader);
  void MarkVisibleArticles(bool read);
  void KeepVisibleArticles(bool keep);
  // The grid's current row, 0-based; -1 when none.
  int CurrentRow() const;
  // The listed articles, row by row (for tests and benchmarks, with no scan running).
  const PItems& VisibleArticles() const FW_NO_THREAD_SAFETY_ANALYSIS { return visibleArticles_; }
  void AppendLog(const QString& line);
  void SetFontSize(int points);
  void ApplyShowImages();

  // A feed address from outside (a second copy, dropped text, this copy's command line) is added to the
  // feeds by the "Add Feed" rules. Hand-overs that arrive while the program is still starting wait for it.
  // Each brings the window forward; an empty one (a second copy with no address) does only that.
  void HandOverReceived(const QString& text);
  void AddFeedHandOver(const QString& text);
  // Shows the window, from the tray or minimised, above the others.
  void BringForward();
  // The end of the start-up: hand-overs that waited are taken now.
  void StartupFinished();
  // The configuration window holds changes not saved yet; the close offers to save them.
  bool ConfigChanged() const;
  // The end of the session: the close runs as the window's own, but asks nothing (unsaved configuration
  // changes are saved, the answer that loses nothing). Ignored once a close has begun.
  void CloseForSessionEnd();
  // A close has begun (it may still be saving) or is done.
  bool IsClosing() const { return closing_ || closed_; }
  // The layout of the last run, once the home folder is known; saved by the close.
  void RestoreLayout();
  void SaveLayout();
  // The feed panel shows the feeds' names, unread counts and failures as they stand.
  void RefreshFeedPanel();
  // The feed panel's actions; an empty address means every feed.
  void ScanFeedNow(const QString& url);
  void MarkFeedRead(const QString& url);
  void OpenFeedSite(const QString& url);
  void ShowFeedProperties(const QString& url);
  void DeleteFeed(const QString& url);

 signals:
  // The close has begun: from now on nothing new is taken in (a feed handed over would not be saved).
  void Closing();
  // The close has saved everything; the program may end.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The one-key article commands (see keyboard.h); whether the key was taken.
  bool ArticleKeyPressed(const QKeyEvent& key);
  void ShowNextUnread();
  void BuildMenus();
  // The article list with its filters above and its buttons below; each part connects its own controls.
  QWidget* BuildLeftPanel();
  QWidget* BuildTopHeader(QWidget* parent);
  QHBoxLayout* BuildSearchRow(QWidget* header);
  QGridLayout* BuildFilterLists(QWidget* header);
  QTableView* BuildArticleGrid(QWidget* parent);
  void SetUpArticleColumns();
  QWidget* BuildGridButtons(QWidget* parent);
  TArticleFilter CurrentFilter() const;
  // The article of a grid row, or null when it is gone. The caller holds articleList.lock.
  TItem* ArticleOfRow(int row) FW_REQUIRES(state_.articleList.lock);
  void SelectRow(int row);
  QString LayoutFile() const;
  // Shows the feeds as they stand with their unread counts; the copy of the feeds it used. The caller holds
  // articleList.lock.
  std::vector<TFeed> UpdateFeedPanel() FW_REQUIRES(state_.articleList.lock);
  // Whether the picture could be shown.
  bool ShowArticleImage(const std::string& path, int width, int height);
  // The article's picture in the view, or no picture area when there is none to show (or showImages is off).
  void ShowArticlePicture(const TItem& a) FW_REQUIRES(state_.articleList.lock);
  // ShowArticle's part under articleList.lock; a copy of the shown article, or none.
  std::optional<TItem> ShowArticleLocked(int row, bool chosenByReader) FW_REQUIRES(state_.articleList.lock);
  // The line on why the article has its figure; the article is a copy, so no list lock is held.
  void ShowExplanation(const TItem& article);
  // The explanation of the current row again.
  void RefreshExplanation();

  void sgArticlesSelectCell(int row);
  void btnFirstClick();
  void btnPreviousClick();
  void btnNextClick();
  void btnLastClick();
  void btnSearchClick();
  void cbKeepThisArticleClick(bool kept);
  void RatingButtonClick(int rating);
  void btnShowRelevanceClick();
  void Reset1Click();
  void Resetfeedlastscantimes1Click();
  void Newsticker1Click();
  void ForgetWordClick(const QString& word);
  void ExportLearnedData1Click();
  void ImportLearnedData1Click();
  void FormCloseQuery();
  void FormClose();
  // The first run opens the configuration window beside this one.
  void OpenConfigBeside();
  // The caption carries the number of unread articles: "Feedwarden (12 unread)", plain "Feedwarden" at none.
  void ShowUnreadCount();

  TAppState& state_;
  TDialogs& dialogs_;
  TWindowConfigView configView_;
  TScanThreadHandle scanThread_;
  TTrayAlerts* alerts_ = nullptr;
  QPointer<TfrmNewsTicker> newsTicker_;

  QSplitter* splitter1_ = nullptr;
  TFeedPanel* feedPanel_ = nullptr;
  QLabel* lblHeading_ = nullptr;
  QLineEdit* txtSearch_ = nullptr;
  QComboBox* cbShowReadUnread_ = nullptr;
  QComboBox* cbShowKeptUnkept_ = nullptr;
  QComboBox* cbShowNewOld_ = nullptr;
  QComboBox* cbRatedUnrated_ = nullptr;
  QTableView* sgArticles_ = nullptr;
  TArticleGridModel* model_ = nullptr;
  TArticleView* view_ = nullptr;
  QTimer* explanationRetry_ = nullptr;
  QTimer* searchDelay_ = nullptr;

  // The listed articles, row by row, as pointers into the list as the last rebuild saw it.
  PItems visibleArticles_ FW_GUARDED_BY(state_.articleList.lock);
  // The article list as the last rebuild saw it, to tell whether visibleArticles_ still points into it.
  const TItem* rebuiltData_ = nullptr;
  bool showingArticle_ = false;
  TfrmFeeds* feeds_ = nullptr;
  bool firstTimeMessageShown_ = false;
  bool closing_ = false;
  bool closed_ = false;
  bool sessionEnding_ = false;
  QStringList pendingHandOvers_;
  // Admission time of the newest article the last alert announced; later ones are new to the next alert.
  TDateTime lastAnnounced_ = 0;
};

}  // namespace fw
