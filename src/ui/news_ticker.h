// TfrmNewsTicker: a small always-on-top window that scrolls the titles of unread articles from right to left,
// paced by a ticker thread of its own that builds the texts and has every step run on the main thread.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/app_state.h"
#include "ui/ticker_text.h"

class QLabel;
class QThread;

namespace fw {

class TfrmNewsTicker : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStepMs = 25;
  static constexpr int kFramedAfterMs = 300;

  // A window of its own on the desktop (not inside mainWindow), so it stays while the main window is in
  // the tray; placed at the bottom edge of mainWindow's screen. It stands aside while a modal dialog is
  // open, so it never covers the dialog's buttons. The thread starts at once.
  TfrmNewsTicker(TAppState& state, QWidget* mainWindow, std::string memInfoPath = "/proc/meminfo");
  // Stops the thread first when it still runs.
  ~TfrmNewsTicker() override;

  // Asks the thread to end and waits for it, serving its pending steps meanwhile. Safe to call twice.
  void StopTicker();
  bool TickerRunning() const { return running_; }

  QLabel* Label1() const { return label1_; }
  QLabel* Label2() const { return label2_; }
  int WindowChars() const { return windowChars_; }

  // One step of the scroll, on the main thread: the labels take their next texts and move a pixel left.
  void TickerStep();
  // The memory read-out in the caption, red from high use on.
  void ShowMemoryUse();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormResize();
  void Publish();
  void PlaceAtBottomEdge(QWidget* mainWindow);
  // Hidden while a modal dialog is open, back when it closes; checked at every step.
  void KeepClearOfDialogs();
  void TickerLoop();
  void SetLabelText(QLabel* label, const std::string& text);

  TAppState& state_;
  std::string memInfoPath_;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  int64_t totalMemoryMB_ = 0;
  bool hiddenForDialog_ = false;
  QWidget* parentWindow_ = nullptr;  // the main window, whose screen the ticker goes to
  bool placed_ = false;

  // Written on the main thread, read by the ticker thread.
  std::atomic<int> label1Left_{0};
  std::atomic<int> label2Left_{0};
  std::atomic<int> windowWidth_{0};
  std::atomic<int> windowChars_{1};
  // The next captions, written by the ticker thread and taken by the main thread, each replaced whole.
  TMutex textLock_;
  std::string label1Text_ FW_GUARDED_BY(textLock_);
  std::string label2Text_ FW_GUARDED_BY(textLock_);

  // What the ticker says when nothing is unread (or new); set before the thread starts.
  std::string noNewUnread_;
  std::string noUnread_;

  // Ticker thread only.
  TTickerMode mode_ = TTickerMode::AllUnread;  // flipped before the first text: new articles come first
  int32_t nextArticle_ = 0;

  std::atomic<bool> terminate_{false};
  std::atomic<bool> running_{false};
  std::unique_ptr<QThread> thread_;
};

}  // namespace fw
