// The process-wide state: settings, lists, learned data, flags, locks and time stamps, owned for the whole
// run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibrated_model.h"
#include "core/clock.h"
#include "core/common_words.h"
#include "core/comp_map.h"
#include "core/frontend.h"
#include "core/learned_transfer.h"
#include "core/records.h"
#include "core/short_int_map.h"
#include "core/thread_safety.h"
#include "core/word_link_index.h"

namespace fw {

struct TProxyInfo {
  std::string host;  // empty = direct connection
  int32_t port = 0;
  std::string user;
  std::string password;  // never logged or shown
  bool basicAuthentication = true;
};

// The settings as held in memory: intervals in ms, flags as bools. The defaults are those of a
// configuration file that lacks the key.
struct TSettings {
  TProxyInfo proxyInfo;
  int32_t repeatInterval = 60 * 60000;  // ms an admitted link counts as shown recently
  bool verboseOutput = false;  // read by Log on every thread: written through std::atomic_ref once running
  int32_t alertMechanism = 0;
  // The alerts (tray, ticker, speech, desktop notification) speak only of articles whose relevance is at
  // least this, 0..100; 0 announces every admitted article. The list shows them all either way.
  int32_t alertMinimumRelevance = 0;
  int32_t runAfterIdleFor = 0;  // ms of user inactivity before a feed is scanned
  bool firstTime = false;
  bool backupDataFiles = true;
  double appVersion = 2.10;  // version of the program that last wrote the configuration
  bool speakTitles = false;
  bool speakArticles = false;
  int32_t minWordLength = 4;
  int32_t maxWordLength = 12;
  int32_t maxWordWeight = 127;
  int64_t saveDataInterval = 10 * 60000;  // ms between quiet data saves
  int32_t fontSize = 8;
  int32_t showRelevance = 30;  // relevance threshold 0..100 of the classic model
  // A file without the key keeps the classic model; the distributed configuration chooses calibrated.
  TRelevanceModel relevanceModel = TRelevanceModel::Classic;
  int32_t calibratedShowRelevance = 74;  // threshold 0..100 of the calibrated model

  // The threshold of the model in use, which the configuration window's slider shows and sets.
  int32_t ActiveThreshold() const {
    return relevanceModel == TRelevanceModel::Calibrated ? calibratedShowRelevance : showRelevance;
  }
  int32_t& ActiveThreshold() {
    return relevanceModel == TRelevanceModel::Calibrated ? calibratedShowRelevance : showRelevance;
  }
  bool showImages = true;
  bool continuousScan = true;
  bool resetUnreadArticlesOnExit = false;
  bool downloadFeeds = true;
  bool downloadImages = true;
  bool saveXml = false;
  bool checkForNewVersion = true;
  // A download fails when no byte arrives for this long. A feed's download ends in any case after twice this
  // long and a picture's after 30 seconds, and one feed's work in a cycle (its download and pictures) has
  // three times this long, so a server that trickles bytes cannot hold the scan. Read only (key
  // downloadTimeoutSeconds).
  int32_t downloadTimeoutSeconds = 60;
  // Feed and picture downloads a cycle runs at once (two at most per server). Read only (key
  // maxParallelDownloads, 1..32).
  int32_t maxParallelDownloads = 8;
  // Days an article that is not kept stays listed across restarts, counted from its admission (the reading
  // list); 0 = none survives a restart. Read only (key keepUnreadDays, 0..3650).
  int32_t keepUnreadDays = 14;
  // Where the version check looks for the newest version number, and the page it offers to open.
  std::string versionCheckUrl = "https://feedwarden.example.org/version.xml";
  std::string downloadPageUrl = "https://feedwarden.example.org/download.html";
  // A well-known page fetched through the proxy at start-up to see whether the proxy works.
  std::string proxyTestUrl = "http://www.example.com/";
};

// The configuration value of a model ("classic", "calibrated") and back; any other text gives classic.
inline const char* RelevanceModelName(TRelevanceModel model) {
  return model == TRelevanceModel::Calibrated ? "calibrated" : "classic";
}
TRelevanceModel ParseRelevanceModel(std::string_view text);

// The program's folders. Paths use "/"; none ends with one.
struct TFolders {
  std::string home;         // holds feedwarden.conf
  std::string tempDir;      // downloaded feeds and pictures
  std::string dataDir;      // learned data
  std::string backupDir;    // the previous generation of each data file
  std::string articlesDir;  // one file per kept article
  std::string configFile;   // home/feedwarden.conf
  // Where the distributed feedwarden.conf and commonwords.dat are installed; a new or damaged home folder is
  // seeded from there. Empty when unknown.
  std::string installedDataDir;

  // All folders below a home folder.
  static TFolders InHome(const std::string& home);
};

// Changes to the learned data that the windows ask for and the thread that learns carries out (it reads the
// learned data without a lock while it scores, so nobody else may change it).
struct TLearnedDataRequests {
  TMutex lock;  // guards the members below; held only to move them in or out
  std::vector<std::string> forgetWords FW_GUARDED_BY(lock);
  std::shared_ptr<TLearnedData> replacement
      FW_GUARDED_BY(lock);                            // an import waiting to replace what is learned
  std::string replacementSource FW_GUARDED_BY(lock);  // where it was read from, for the log
  bool rescore FW_GUARDED_BY(lock) = false;           // the active model or its threshold changed
};

// The settings, the feeds and the keyword sets, and the lock that guards them while the configuration window
// edits them and the scan thread copies them. The lock is never held while waiting for the main thread.
struct TConfigStore {
  TRecursiveMutex lock;
  TSettings settings;
  std::vector<TFeed> feeds;
  std::vector<TKeywordSet> keywordSets;
  std::atomic<TMsTime> lastEdit{0};

  // A copy of the settings taken under the lock, for a thread other than the one that edits them.
  TSettings SettingsCopy() {
    TLock hold(lock);
    return settings;
  }
};

// The articles of this run and the lock taken to append to them, sort them, rebuild the window's list from
// them or show one of them.
struct TArticleStore {
  TRecursiveMutex lock;
  // In descending relevance order, but for what outOfOrder says.
  Items articles;
  // A learning pass changed figures without moving the articles (the classic model re-scores the rated
  // ones where they stand): the next hand-over sorts the whole list instead of merging into it.
  bool outOfOrder FW_GUARDED_BY(lock) = false;
  std::atomic<int32_t> idCounter{0};        // the last article id given out
  std::atomic<int32_t> nextImageNumber{1};  // the number of the next picture file in the temp folder
  // Kept-article files that failed to load this run; the shutdown clean-up leaves them alone.
  std::vector<std::string> unreadableArticleFiles;
  // No more of the list's articles than this are not kept: the count of the last bound check plus every
  // article added since (BoundListedArticles), so the check walks the list only when it may be over.
  size_t unkeptAtMost FW_GUARDED_BY(lock) = 0;
  // The bound on the articles not kept has dropped some this run, and said so in the log.
  std::atomic<bool> boundLogged{false};
  // The hash of the reading list last written, so that an unchanged list is not written again. Used only by
  // the reading-list save (the scan thread, or the close once that thread has ended).
  uint64_t readingListHash = 0;
};

// The data files' contents (the shown links, the common words and the learned data) and the lock that
// guards them. The same lock also keeps the saves apart: the configuration saves, the data save and the
// kept-article save, as well as the learning pass and the relevance diagnostics.
struct TDataStore {
  TRecursiveMutex lock;
  TShortIntMap wordWeights;
  TWordLinks wordLinks;
  // Finds links by pair and by first word; rebuilt or synced by whoever changes wordLinks (under lock).
  TWordLinkIndex wordLinkIndex;
  TCompMap shownUrls FW_GUARDED_BY(lock);
  TCommonWords commonWords;
  // The calibrated scorer's learned articles; guarded like wordWeights.
  TCalibratedModel calibratedModel;
  // The calibrated model started without a file of its own (a home folder from before it, or one whose
  // model was lost): the rated articles of the list it does not know were learned by the classic model
  // only, and the learning pass teaches them to it too. Cleared by an import. Guarded like wordWeights.
  bool calibratedCatchUp = true;
  TLearnedDataRequests requests;
  // The word weights were loaded from their backup, so the links must come from the backup too (they name
  // words by position). Set and read while the data loads.
  bool wordLinksFromBackup = false;

  std::atomic<bool> wordWeightsChanged{false};  // wordWeights or wordLinks changed since the last data save
  std::atomic<bool> calibratedChanged{false};   // calibratedModel changed since the last data save
  std::atomic<bool> learnRequested{false};      // requests holds work for the thread that learns
  std::atomic<bool> shownUrlsChanged{false};
  std::atomic<bool> quietSave{false};  // the next data save is a periodic one: no progress is shown
  std::atomic<TMsTime> lastSave{0};
};

// Writes log lines through the front end: date and time, ": ", text. A verbose-only line is written only
// while verbose logging is on. A text longer than kMaxTextLength is cut there and kCutMarker appended. A
// function that logs but needs nothing else of the run is handed one of these (TAppState::Logger()).
class TLog {
 public:
  TLog(TFrontend& frontend, bool& verboseOutput) : frontend_(&frontend), verboseOutput_(&verboseOutput) {}
  void operator()(const std::string& text, bool verboseOnly = false) const;
  // A line of something that happened earlier (a download on another thread), with the time it happened.
  void At(TDateTime when, const std::string& text, bool verboseOnly) const;
  static constexpr size_t kMaxTextLength = 4096;
  static constexpr const char* kCutMarker = " [...]";

 private:
  TFrontend* frontend_;
  bool*
      verboseOutput_;  // the settings' flag, which any thread reads while the configuration window may set it
};

// Owned by the main window (or the headless front end) for the whole run: the three stores, each with the
// lock that guards it, and what the whole run shares. A function is handed the store it works on (or the
// settings it reads) rather than all of this, where that is all it needs. When more than one lock is held,
// they are taken in the order config, articleList, data. All three locks are recursive, because an
// operation holding one may call another that takes it again.
class TAppState {
 public:
  explicit TAppState(TFrontend& frontend) : frontend(&frontend) {}
  TAppState(const TAppState&) = delete;
  TAppState& operator=(const TAppState&) = delete;

  TFrontend* frontend;
  TFolders folders;
  TConfigStore config;
  TArticleStore articleList;
  TDataStore data;

  std::atomic<bool> startupComplete{false};
  std::atomic<bool> rescanRequested{false};
  // The scan thread is asked to end (the program is closing): downloads, the wait for an idle user and the
  // reading of a feed stop at once.
  std::atomic<bool> terminating{false};
  std::atomic<bool> gridRebuilding{false};
  // The first run's advice after a scan that found nothing has been logged; once a run is enough.
  std::atomic<bool> firstRunAdviceLogged{false};
  std::atomic<TMsTime> startTime{0};

  // Where this run's log lines go, and a line written there.
  TLog Logger() { return TLog(*frontend, config.settings.verboseOutput); }
  void Log(const std::string& text, bool verboseOnly = false) { Logger()(text, verboseOnly); }
  void LogAt(TDateTime when, const std::string& text, bool verboseOnly) {
    Logger().At(when, text, verboseOnly);
  }
};

}  // namespace fw
