// TMainThread: the background thread that scans the feeds in an endless cycle and does the follow-up work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/app_state.h"

namespace fw {

class TFeedsAhead;
struct TPictureCycle;
struct TScanContext;

// The pauses of the cycle; tests and the long-run check shorten them.
struct TScanTiming {
  int pauseSteps = 30;  // the pause between passes, in steps
  // One pause step; a rescan request or termination is noticed per step, and a request on the learned data
  // per step of any wait.
  int64_t stepMs = 1000;
  int64_t idleWaitMs = 2500;  // one round of waiting for the user to be idle
};

// The cycle: scan pass, pictures, learning pass, kept-article save, the periodic quiet data save (on the main
// thread) followed by the reading-list save, then a pause that a rescan request cuts short. Requests of the
// windows on the learned data (data.requests) are carried out before each feed and within a step of every
// wait: the pause, the wait for an idle user and the wait for a feed's download. Every error of a cycle is
// logged and the next cycle starts after the pause. Feeds, settings and keyword sets are copied under
// config.lock at the start of each feed, so the configuration window may edit them at any time; no lock is
// held while the thread waits for the main thread.
class TMainThread {
 public:
  explicit TMainThread(TAppState& state, TScanTiming timing = {});
  ~TMainThread();
  TMainThread(const TMainThread&) = delete;
  TMainThread& operator=(const TMainThread&) = delete;

  void Start();
  // Asks the thread to end at its next check; also cuts the pause short.
  void RequestTerminate();
  // Sets rescanRequested and wakes a pause at once.
  void RequestRescan();
  bool TerminateRequested() const { return terminate_; }
  // True from Start until the thread's last step is done.
  bool Running() const { return running_; }
  void Join();

  // One scan pass over the feeds. Each feed's work (download and the pictures of its hand-over) has
  // FeedTimeBudget; the pictures draw on the cycle's budget, or on one of the pass's own.
  void ScanAllFeeds(TPictureCycle& pictures);
  void ScanAllFeeds();
  // The follow-up of a pass as the headless front end runs it once: pictures (the cycle's own pass, drawing
  // on the budget the scan pass left), learning, kept articles and the data save with the reading list
  // (whatever the save interval).
  void RunFollowUp(bool saveDataNow, TPictureCycle& pictures);
  void RunFollowUp(bool saveDataNow);

 private:
  void Body();
  void RunCycle();
  void Pause();
  // Waits until the user has been idle for ms; whether requests on the learned data were applied meanwhile.
  bool WaitForIdle(int64_t ms);
  void SaveDataOnMainThread();
  // Carries out the windows' requests on the learned data and rebuilds the grid; whether there were any.
  bool ApplyLearnedDataRequestsNow();
  // A cycle's picture budget, whose downloads apply the reader's requests while they wait.
  TPictureCycle PictureCycle();
  // A request applied in the middle of a feed may have come with a change of model or threshold: the feed
  // is admitted under the settings as they are now.
  void RefreshSettings(TScanContext& context);

  // The steps of a scan pass.
  size_t FeedCount();
  // Copies feed number index with the settings and keyword sets into context, and the feed count into count;
  // false when the list has no such feed (any more).
  bool CopyFeed(size_t index, TScanContext& context, size_t& count);
  // Whether the feed is scanned now; when not, logs why.
  bool FeedIsDue(const TFeed& feed, const TSettings& settings);
  // Whether requests on the learned data were applied while it waited.
  bool WaitWhileUserIsBusy(const TSettings& settings);
  // Scans feed number index into newArticles within its time budget, with the downloads of the next due
  // feeds running meanwhile, and writes what the scan learned of it back into the list.
  void ScanFeedAt(size_t index, TScanContext& context, Items& newArticles, TFeedsAhead& ahead);

  TAppState& state_;
  const TScanTiming timing_;
  std::thread thread_;
  std::atomic<bool> terminate_{false};
  std::atomic<bool> running_{false};
  std::mutex wakeMutex_;
  std::condition_variable wake_;
};

}  // namespace fw
