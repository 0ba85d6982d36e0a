#include "acquisition/scan_thread.h"

#include <exception>

#include "acquisition/admission.h"
#include "acquisition/article_images.h"
#include "acquisition/feed_scan.h"
#include "core/article_files.h"
#include "core/data_files.h"
#include "core/errors.h"
#include "relevance/learning.h"
#include "relevance/relevance_model.h"

namespace fw {

TMainThread::TMainThread(TAppState& state, TScanTiming timing) : state_(state), timing_(timing) {}

TMainThread::~TMainThread() {
  RequestTerminate();
  Join();
}

void TMainThread::Start() {
  state_.terminating = false;
  running_ = true;
  thread_ = std::thread([this] { Body(); });
}

void TMainThread::RequestTerminate() {
  {
    std::lock_guard lock(wakeMutex_);
    terminate_ = true;
    state_.terminating = true;
    state_.rescanRequested = true;
  }
  wake_.notify_all();
}

void TMainThread::RequestRescan() {
  {
    std::lock_guard lock(wakeMutex_);
    state_.rescanRequested = true;
  }
  wake_.notify_all();
}

void TMainThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TMainThread::Body() {
  while (!terminate_) {
    try {
      RunCycle();
    } catch (const std::exception& e) {
      state_.Log(*e.what() != '\0' ? e.what() : ErrorKindName(e));
    }
    Pause();
  }
  running_ = false;
}

void TMainThread::RunCycle() {
  const auto terminated = [this] { return terminate_.load(); };
  TPictureCycle pictures;
  ScanAllFeeds(pictures);
  if (terminated()) return;
  TSettings settings;
  {
    TLock lock(state_.configLock);
    settings = state_.settings;
  }
  FetchArticleImages(state_, settings, pictures, CyclePicturePass(settings), terminated);
  if (terminated()) return;
  if (ApplyPendingRatings(state_)) state_.frontend->RebuildArticleGrid();
  if (terminated()) return;
  SaveArticles(state_);
  if (terminated()) return;
  if (MsTimeNow() - state_.lastDataSave > settings.saveDataInterval) {
    state_.quietSave = true;
    SaveDataOnMainThread();
    state_.lastDataSave = MsTimeNow();
  }
}

void TMainThread::RunFollowUp(bool saveDataNow) {
  TPictureCycle pictures;
  RunFollowUp(saveDataNow, pictures);
}

void TMainThread::RunFollowUp(bool saveDataNow, TPictureCycle& pictures) {
  const auto terminated = [this] { return terminate_.load(); };
  TSettings settings;
  {
    TLock lock(state_.configLock);
    settings = state_.settings;
  }
  FetchArticleImages(state_, settings, pictures, CyclePicturePass(settings), terminated);
  if (ApplyPendingRatings(state_)) state_.frontend->RebuildArticleGrid();
  SaveArticles(state_);
  if (saveDataNow) {
    SaveDataOnMainThread();
    state_.lastDataSave = MsTimeNow();
  }
}

void TMainThread::SaveDataOnMainThread() {
  // The save runs on the main thread; its error comes back here to end the cycle like any other.
  std::exception_ptr error;
  state_.frontend->RunOnMainThread([this, &error] {
    try {
      SaveData(state_);
    } catch (...) {
      error = std::current_exception();
    }
  });
  if (error) std::rethrow_exception(error);
}

void TMainThread::ScanAllFeeds() {
  TPictureCycle pictures;
  ScanAllFeeds(pictures);
}

void TMainThread::ScanAllFeeds(TPictureCycle& pictures) {
  TFrontend& ui = *state_.frontend;
  Items newArticles;
  struct TAlways {
    TFrontend& ui;
    Items& newArticles;
    ~TAlways() {
      newArticles.clear();
      ui.SetTrayTip("Feedwarden");
    }
  } always{ui, newArticles};

  size_t count;
  {
    TLock lock(state_.configLock);
    count = state_.feeds.size();
  }
  if (count == 0) {
    state_.Log("No feeds configured!  Use Config button");
    return;
  }
  state_.Log("Searching all active feeds");
  // Only this thread adds to the list; the keys follow each hand-over.
  TArticleKeys knownArticles;
  {
    TLock lock(state_.articleListLock);
    knownArticles.Rebuild(state_.articles);
  }
  for (size_t i = 0;; ++i) {
    ApplyLearnedDataRequestsNow();
    TScanContext context;
    context.knownArticles = &knownArticles;
    context.pictures = &pictures;
    {
      TLock lock(state_.configLock);
      count = state_.feeds.size();
      if (i >= count) break;
      context.feed = state_.feeds[i];
      context.settings = state_.settings;
      context.keywordSets = state_.keywordSets;
    }
    const TFeed& feed = context.feed;
    if (!feed.active) {
      state_.Log("Ignoring inactive feed " + feed.url);
      continue;
    }
    if (!context.settings.continuousScan &&
        MsTimeNow() - feed.lastRefresh < static_cast<int64_t>(feed.refreshInterval) * 1000) {
      state_.Log("Ignoring feed " + feed.url + " as scanned on " +
                 FormatLocalDateTime(MsTimeToDateTime(feed.lastRefresh)));
      continue;
    }
    if (ui.IdleTimeMs() < context.settings.runAfterIdleFor) {
      state_.Log("User is busy, waiting for idle...");
      ui.SetTrayTip("Feedwarden: Waiting for idle");
      WaitForIdle(context.settings.runAfterIdleFor);
    }
    ui.SetTrayTip("Feedwarden: Scanning feed " + std::to_string(i + 1) + "/" + std::to_string(count) + ": " +
                  feed.url);
    newArticles.clear();
    context.deadline = std::chrono::steady_clock::now() + FeedTimeBudget(context.settings);
    {
      // lastRefresh and lastDownload go back to the same feed whether the scan succeeds or fails; the window
      // may have added or removed feeds meanwhile.
      struct TWriteBack {
        TAppState& state;
        const TFeed& feed;
        size_t index;
        ~TWriteBack() {
          TLock lock(state.configLock);
          if (index < state.feeds.size() && state.feeds[index].url == feed.url) {
            state.feeds[index].lastRefresh = feed.lastRefresh;
            state.feeds[index].lastDownload = feed.lastDownload;
          }
        }
      } writeBack{state_, context.feed, i};
      ScanFeed(state_, context, newArticles);
    }
    for (const TItem& a : newArticles) knownArticles.Add(a);
    HandOverArticles(state_, context, newArticles, [this] { return terminate_.load(); });
    if (terminate_) {
      state_.Log("Thread terminated...");
      break;
    }
  }
  state_.Log("Finished searching active feeds");
}

void TMainThread::Pause() {
  state_.rescanRequested = false;
  for (int step = 0; step < timing_.pauseSteps; ++step) {
    {
      std::unique_lock lock(wakeMutex_);
      if (wake_.wait_for(lock, std::chrono::milliseconds(timing_.stepMs),
                         [this] { return terminate_ || state_.rescanRequested || state_.learnRequested; }) &&
          (terminate_ || state_.rescanRequested)) {
        return;
      }
    }
    // A word to forget, an import or a change of model from the windows: done now, not after the pause.
    ApplyLearnedDataRequestsNow();
  }
}

void TMainThread::ApplyLearnedDataRequestsNow() {
  bool applied;
  {
    TLock lock(state_.dataLock);
    applied = ApplyLearnedDataRequests(state_);
  }
  if (applied) state_.frontend->RebuildArticleGrid();
}

void TMainThread::WaitForIdle(int64_t ms) {
  TFrontend& ui = *state_.frontend;
  while (ms >= 0 && !terminate_ && ui.IdleTimeMs() < ms) {
    ui.SetBusyCursor(true);
    {
      // A close wakes the wait at once.
      std::unique_lock lock(wakeMutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(timing_.idleWaitMs), [this] { return terminate_.load(); });
    }
    ui.SetBusyCursor(false);
  }
}

}  // namespace fw
