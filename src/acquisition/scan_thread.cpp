#include "acquisition/scan_thread.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

#include "acquisition/admission.h"
#include "acquisition/article_images.h"
#include "acquisition/download.h"
#include "acquisition/feed_scan.h"
#include "acquisition/fetch_pool.h"
#include "core/article_files.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/picture_files.h"
#include "core/reading_list.h"
#include "relevance/learning.h"
#include "relevance/relevance_model.h"

namespace fw {

namespace {

enum class TFeedTurn { Inactive, ScannedRecently, Waiting, Due };

// Whether a feed is scanned now: not when inactive, scanned within its interval (unless continuousScan), or
// waiting after failed downloads or for its server's Retry-After.
TFeedTurn TurnOf(const TFeed& feed, const TSettings& settings, TMsTime now) {
  if (!feed.active) return TFeedTurn::Inactive;
  if (!settings.continuousScan &&
      now - feed.lastRefresh < static_cast<int64_t>(feed.refreshInterval) * 1000) {
    return TFeedTurn::ScannedRecently;
  }
  if (settings.downloadFeeds && now < feed.retryAfter) return TFeedTurn::Waiting;
  return TFeedTurn::Due;
}

// The feed's stored times, written back where they lie ahead of now (PastMsTime): a last scan in the future
// would skip the feed for that long. A wait longer than any the program sets is cut to the longest.
// The caller holds config.lock.
void TakeStoredTimesAsPast(TFeed& feed, TMsTime now) {
  feed.lastRefresh = PastMsTime(feed.lastRefresh, now);
  if (feed.lastDownload) feed.lastDownload = PastMsTime(*feed.lastDownload, now);
  feed.retryAfter = std::min(feed.retryAfter, now + std::max(kMaxBackOffMs, kMaxRetryAfterMs));
}

// What the scan learned of a feed goes back to the same feed whether it succeeds or fails; the window may
// have added or removed feeds meanwhile.
struct TFeedWriteBack {
  TAppState& state;
  TFeed& feed;
  size_t index;
  ~TFeedWriteBack() {
    BoundFeedScanState(feed);
    TLock lock(state.config.lock);
    if (index < state.config.feeds.size() && state.config.feeds[index].url == feed.url) {
      TFeed& kept = state.config.feeds[index];
      kept.lastRefresh = feed.lastRefresh;
      kept.lastDownload = feed.lastDownload;
      kept.validators = feed.validators;
      kept.failedDownloads = feed.failedDownloads;
      kept.retryAfter = feed.retryAfter;
      kept.lastError = feed.lastError;
      if (!feed.title.empty()) kept.title = feed.title;
      if (!feed.siteUrl.empty()) kept.siteUrl = feed.siteUrl;
    }
  }
};

}  // namespace

// The downloads of the feeds due next in a pass, fetched on the pool's threads while this thread scans:
// each into a file of its own, taken by its feed's scan (which renames it to temp.xml). At most twice the
// parallel downloads wait to be scanned. Whatever is not taken is deleted at the end of the pass.
class TFeedsAhead {
 public:
  explicit TFeedsAhead(TAppState& state) : state_(state) {}
  ~TFeedsAhead() {
    pool_.reset();  // queued downloads dropped, running ones finished
    for (const auto& fetch : fetches_) DeleteFile(JoinPath(state_.folders.tempDir, fetch->fileName));
  }

  // Queues the downloads of the due feeds from index `from` on, until the window is full.
  void FetchFrom(size_t from, int32_t parallel) {
    const size_t window = 2 * static_cast<size_t>(std::max(parallel, 1));
    Pool(parallel);
    next_ = std::max(next_, from);
    while (fetches_.size() < window) {
      TFeed feed;
      TSettings settings;
      {
        TLock lock(state_.config.lock);
        if (next_ >= state_.config.feeds.size()) return;
        TakeStoredTimesAsPast(state_.config.feeds[next_], MsTimeNow());
        feed = state_.config.feeds[next_];
        settings = state_.config.settings;
      }
      const size_t index = next_++;
      if (TurnOf(feed, settings, MsTimeNow()) != TFeedTurn::Due) continue;
      auto fetch = std::make_unique<TAhead>();
      fetch->index = index;
      fetch->fileName = FeedDownloadFileName(++numbered_);
      TAhead* f = fetch.get();
      const std::string url = feed.url;
      fetch->job = pool_->Submit(
          url, [site = DownloadSite(state_), f, feed = std::move(feed), settings = std::move(settings)] {
            f->fetch = FetchFeed(site, settings, feed, f->fileName);
          });
      fetches_.push_back(std::move(fetch));
    }
  }

  // The threads of the pass's downloads, started with the first; the hand-overs' pictures use them too.
  TFetchPool& Pool(int32_t parallel) {
    if (!pool_) pool_ = std::make_unique<TFetchPool>(static_cast<size_t>(std::max(parallel, 1)));
    return *pool_;
  }

  // The download of feed number index, once done, if it was fetched ahead for this address; else nothing
  // (the scan then downloads the feed itself). Downloads of feeds before it that were never taken (the list
  // changed) are dropped. A slow server can keep this wait going for minutes: meanwhile runs every step.
  TFeedFetch* Take(size_t index, const std::string& url, std::chrono::milliseconds step,
                   const std::function<void()>& meanwhile) {
    taken_.reset();
    while (!fetches_.empty() && fetches_.front()->index < index) Drop();
    if (fetches_.empty() || fetches_.front()->index != index) return nullptr;
    while (!pool_->WaitFor(fetches_.front()->job, step)) meanwhile();
    if (fetches_.front()->fetch.url != url) {
      Drop();
      return nullptr;
    }
    taken_ = std::move(fetches_.front());
    fetches_.pop_front();
    return &taken_->fetch;
  }

 private:
  struct TAhead {
    size_t index = 0;
    std::string fileName;
    size_t job = 0;
    TFeedFetch fetch;
  };

  void Drop() {
    pool_->Wait(fetches_.front()->job);
    DeleteFile(JoinPath(state_.folders.tempDir, fetches_.front()->fileName));
    fetches_.pop_front();
  }

  TAppState& state_;
  std::unique_ptr<TFetchPool> pool_;
  std::deque<std::unique_ptr<TAhead>> fetches_;  // by feed index
  std::unique_ptr<TAhead> taken_;                // the one being scanned
  size_t next_ = 0;
  size_t numbered_ = 0;
};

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
  TPictureCycle pictures = PictureCycle();
  ScanAllFeeds(pictures);
  if (terminated()) return;
  const TSettings settings = state_.config.SettingsCopy();
  FetchArticleImages(state_, settings, pictures, CyclePicturePass(settings), terminated);
  if (terminated()) return;
  if (ApplyPendingRatings(state_)) state_.frontend->RebuildArticleGrid();
  if (terminated()) return;
  SaveArticles(state_);
  if (terminated()) return;
  if (MsTimeNow() - state_.data.lastSave > settings.saveDataInterval) {
    state_.data.quietSave = true;
    SaveDataOnMainThread();
    state_.data.lastSave = MsTimeNow();
  }
}

TPictureCycle TMainThread::PictureCycle() {
  TPictureCycle pictures;
  pictures.meanwhile = [this] { ApplyLearnedDataRequestsNow(); };
  pictures.step = std::chrono::milliseconds(timing_.stepMs);
  return pictures;
}

void TMainThread::RunFollowUp(bool saveDataNow) {
  TPictureCycle pictures = PictureCycle();
  RunFollowUp(saveDataNow, pictures);
}

void TMainThread::RunFollowUp(bool saveDataNow, TPictureCycle& pictures) {
  const auto terminated = [this] { return terminate_.load(); };
  const TSettings settings = state_.config.SettingsCopy();
  FetchArticleImages(state_, settings, pictures, CyclePicturePass(settings), terminated);
  if (ApplyPendingRatings(state_)) state_.frontend->RebuildArticleGrid();
  SaveArticles(state_);
  if (saveDataNow) {
    SaveDataOnMainThread();
    state_.data.lastSave = MsTimeNow();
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
  // Written here, where the list is made, rather than on the main thread: a long list takes a moment. Only
  // once the learned data is saved, so that no rating it calls learned can be missing from that data.
  SaveReadingList(state_);
}

void TMainThread::ScanAllFeeds() {
  TPictureCycle pictures = PictureCycle();
  ScanAllFeeds(pictures);
}

size_t TMainThread::FeedCount() {
  TLock lock(state_.config.lock);
  return state_.config.feeds.size();
}

bool TMainThread::CopyFeed(size_t index, TScanContext& context, size_t& count) {
  TLock lock(state_.config.lock);
  count = state_.config.feeds.size();
  if (index >= count) return false;
  TakeStoredTimesAsPast(state_.config.feeds[index], MsTimeNow());
  context.feed = state_.config.feeds[index];
  context.settings = state_.config.settings;
  context.keywordSets = state_.config.keywordSets;
  return true;
}

bool TMainThread::FeedIsDue(const TFeed& feed, const TSettings& settings) {
  switch (TurnOf(feed, settings, MsTimeNow())) {
    case TFeedTurn::Inactive:
      state_.Log("Ignoring inactive feed " + feed.url);
      return false;
    case TFeedTurn::ScannedRecently:
      state_.Log("Ignoring feed " + feed.url + " as scanned on " +
                 FormatLocalDateTime(MsTimeToDateTime(feed.lastRefresh)));
      return false;
    case TFeedTurn::Waiting:
      state_.Log("Ignoring feed " + feed.url + " until " +
                     FormatLocalDateTime(MsTimeToDateTime(feed.retryAfter)) + " after " +
                     std::to_string(feed.failedDownloads) + " failed download" +
                     (feed.failedDownloads == 1 ? "" : "s"),
                 true);
      return false;
    case TFeedTurn::Due:
      break;
  }
  return true;
}

bool TMainThread::WaitWhileUserIsBusy(const TSettings& settings) {
  TFrontend& ui = *state_.frontend;
  if (ui.IdleTimeMs() >= settings.runAfterIdleFor) return false;
  state_.Log("User is busy, waiting for idle...");
  ui.SetTrayTip("Feedwarden: Waiting for idle");
  return WaitForIdle(settings.runAfterIdleFor);
}

void TMainThread::ScanFeedAt(size_t index, TScanContext& context, Items& newArticles, TFeedsAhead& ahead) {
  context.deadline = std::chrono::steady_clock::now() + FeedTimeBudget(context.settings);
  const TFeedWriteBack writeBack{state_, context.feed, index};
  if (context.settings.downloadFeeds) ahead.FetchFrom(index, context.settings.maxParallelDownloads);
  bool applied = false;
  TFeedFetch* fetch = ahead.Take(index, context.feed.url, std::chrono::milliseconds(timing_.stepMs),
                                 [&] { applied |= ApplyLearnedDataRequestsNow(); });
  if (applied) RefreshSettings(context);
  ScanFeed(state_, context, newArticles, fetch);
}

void TMainThread::RefreshSettings(TScanContext& context) {
  TLock lock(state_.config.lock);
  context.settings = state_.config.settings;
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

  if (FeedCount() == 0) {
    state_.Log("No feeds configured!  Use Config button");
    return;
  }
  state_.Log("Searching all active feeds");
  // Only this thread adds to the list; admission adds what it admits to the keys, which so follow each
  // hand-over. A feed whose scan fails ends the pass, keys and all, so no article left unlisted stays in
  // them.
  TArticleKeys knownArticles;
  {
    TLock lock(state_.articleList.lock);
    knownArticles.Rebuild(state_.articleList.articles);
  }
  TFeedsAhead ahead(state_);
  // The cycle outlives this pass's threads.
  struct TSharedPool {
    TPictureCycle& pictures;
    ~TSharedPool() { pictures.pool = nullptr; }
  } shared{pictures};
  size_t count = 0;
  for (size_t i = 0;; ++i) {
    ApplyLearnedDataRequestsNow();
    TScanContext context;
    context.knownArticles = &knownArticles;
    context.pictures = &pictures;
    if (!CopyFeed(i, context, count)) break;
    if (!FeedIsDue(context.feed, context.settings)) continue;
    if (WaitWhileUserIsBusy(context.settings)) RefreshSettings(context);
    ui.SetTrayTip("Feedwarden: Scanning feed " + std::to_string(i + 1) + "/" + std::to_string(count) + ": " +
                  context.feed.url);
    newArticles.clear();
    ScanFeedAt(i, context, newArticles, ahead);
    pictures.pool = &ahead.Pool(context.settings.maxParallelDownloads);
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
      if (wake_.wait_for(
              lock, std::chrono::milliseconds(timing_.stepMs),
              [this] { return terminate_ || state_.rescanRequested || state_.data.learnRequested; }) &&
          (terminate_ || state_.rescanRequested)) {
        return;
      }
    }
    // A word to forget, an import or a change of model from the windows: done now, not after the pause.
    ApplyLearnedDataRequestsNow();
  }
}

bool TMainThread::ApplyLearnedDataRequestsNow() {
  bool applied;
  {
    TLock lock(state_.data.lock);
    applied = ApplyLearnedDataRequests(state_);
  }
  if (applied) state_.frontend->RebuildArticleGrid();
  return applied;
}

bool TMainThread::WaitForIdle(int64_t ms) {
  TFrontend& ui = *state_.frontend;
  bool applied = false;
  while (ms >= 0 && !terminate_ && ui.IdleTimeMs() < ms) {
    ui.SetBusyCursor(true);
    // The user may be busy for a long time, and may be busy forgetting a word or changing the model: that
    // is done within a step, not once they stop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timing_.idleWaitMs);
    for (auto now = std::chrono::steady_clock::now(); now < end && !terminate_;
         now = std::chrono::steady_clock::now()) {
      {
        // A close wakes the wait at once.
        std::unique_lock lock(wakeMutex_);
        wake_.wait_for(lock,
                       std::min<std::chrono::steady_clock::duration>(
                           end - now, std::chrono::milliseconds(timing_.stepMs)),
                       [this] { return terminate_.load(); });
      }
      applied |= ApplyLearnedDataRequestsNow();
    }
    ui.SetBusyCursor(false);
  }
  return applied;
}

}  // namespace fw
