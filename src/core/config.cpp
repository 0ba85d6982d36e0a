#include "core/config.h"

#include <algorithm>
#include <unordered_map>

#include "core/text.h"

namespace fw {
namespace {

constexpr const char* kMain = "main";
constexpr const char* kRss = "rss";

// A count of minutes or seconds from the file in ms, held at the ends of the 32-bit range: a large count
// must not wrap round into a negative interval.
int32_t Milliseconds(int32_t count, int64_t unitMs) {
  const int64_t ms = static_cast<int64_t>(count) * unitMs;
  return static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
}

// The value forms of the file.
class TReader {
 public:
  explicit TReader(const TIniProfile& profile) : profile_(profile) {}
  std::string Text(const char* section, const std::string& key, const std::string& fallback = "") const {
    return profile_.ReadString(section, key, fallback);
  }
  // True only for exactly "true".
  bool FlagText(const char* section, const std::string& key, bool fallback) const {
    return Text(section, key, fallback ? "true" : "false") == "true";
  }
  int32_t Integer(const char* section, const std::string& key, int32_t fallback) const {
    if (!profile_.HasKey(section, key)) return fallback;
    return StrToIntDef(Text(section, key), fallback);
  }
  bool ZeroOneFlag(const char* section, const std::string& key, bool fallback) const {
    return Integer(section, key, fallback ? 1 : 0) != 0;
  }
  // A list the program writes as one value (EncodeConfigList). A user's keyword set easily outgrows the
  // 2047 characters a value is otherwise read with; cut there, a keyword would be split and the next save
  // would make the loss permanent. So a list is read whole: what the program wrote comes back as written.
  std::vector<std::string> List(const char* section, const std::string& key) const {
    return DecodeConfigList(profile_.ReadString(section, key, "", std::string::npos));
  }
  double Decimal(const char* section, const std::string& key, double fallback) const {
    double value;
    return TryStrToFloat(Text(section, key), value) ? value : fallback;
  }

 private:
  const TIniProfile& profile_;
};

std::string FeedKey(size_t n, const char* field) {
  return "feed." + std::to_string(n) + "." + field;
}

// What the scans of feed n learned of its server: when it was last downloaded in full (when this run knows
// it), the validators of that copy, the failures in a row and the time before which it is not tried again.
// Texts that may begin and end with quotes of their own (an ETag, a title) are written in single quotes,
// since the reader takes one pair of surrounding quotes off.
std::string Quoted(const std::string& text) {
  return text.empty() ? "" : "'" + text + "'";
}
// What of a feed's title, error and site address the configuration keeps.
struct TBoundedScanTexts {
  std::string title, lastError, siteUrl;
};
TBoundedScanTexts BoundedScanTexts(const TFeed& feed) {
  return {std::string(FirstCharacters(feed.title, kMaxFeedTitleLength)),
          std::string(FirstCharacters(feed.lastError, kMaxFeedErrorLength)),
          feed.siteUrl.size() > kMaxSiteUrlLength ? std::string() : feed.siteUrl};
}
void WriteScanState(TIniProfile& profile, size_t n, const TFeed& feed) {
  const TBoundedScanTexts texts = BoundedScanTexts(feed);
  profile.WriteString(kRss, FeedKey(n, "title"), Quoted(texts.title));
  profile.WriteString(kRss, FeedKey(n, "siteUrl"), texts.siteUrl);
  profile.WriteString(kRss, FeedKey(n, "lastError"), Quoted(texts.lastError));
  if (feed.lastDownload) {
    profile.WriteString(kRss, FeedKey(n, "lastDownload"),
                        FormatGeneralFloat(static_cast<double>(*feed.lastDownload)));
  }
  profile.WriteString(kRss, FeedKey(n, "etag"), Quoted(feed.validators.etag));
  profile.WriteString(kRss, FeedKey(n, "lastModified"), feed.validators.lastModified);
  profile.WriteString(kRss, FeedKey(n, "failedDownloads"), std::to_string(feed.failedDownloads));
  profile.WriteString(kRss, FeedKey(n, "retryAfter"),
                      FormatGeneralFloat(static_cast<double>(feed.retryAfter)));
}
std::string SetKey(size_t n, const char* field) {
  return "keywordSet." + std::to_string(n) + "." + field;
}
const char* FlagValue(bool on) {
  return on ? "true" : "false";
}

int32_t Percent(size_t n, size_t count) {
  return static_cast<int32_t>((n + 1) * 100 / count);
}

// The frame both saves share: progress and a log line at the start, the hourglass, the interval picker
// hidden, the file read afresh (so lines edited by hand meanwhile survive); at the end, whatever happens, the
// splash hidden and the cursor restored.
class TSaveScope {
 public:
  TSaveScope(TAppState& state, TConfigView& view, const std::string& title) : frontend_(*state.frontend) {
    frontend_.ShowProgress(title, 0);
    state.Log(title);
    frontend_.SetWaitCursor(true);
    view.HideIntervalPicker();
    try {
      profile.Load(state.folders.configFile);
    } catch (...) {
      Restore();
      throw;
    }
  }
  ~TSaveScope() { Restore(); }
  TSaveScope(const TSaveScope&) = delete;
  TSaveScope& operator=(const TSaveScope&) = delete;

  TIniProfile profile;

 private:
  void Restore() {
    frontend_.HideProgress();
    frontend_.SetWaitCursor(false);
  }
  TFrontend& frontend_;
};

}  // namespace

void BoundFeedScanState(TFeed& feed) {
  TBoundedScanTexts texts = BoundedScanTexts(feed);
  feed.title = std::move(texts.title);
  feed.lastError = std::move(texts.lastError);
  feed.siteUrl = std::move(texts.siteUrl);
}

std::string EncodeConfigList(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& entry : entries) out.append(entry).append("CRLF");
  return out;
}

std::vector<std::string> DecodeConfigList(const std::string& value) {
  std::vector<std::string> entries = SplitString(ReplaceText(value, "CRLF", "\r\n"), "\r\n");
  // SplitString yields the rest after the last break as a final piece; it is an entry only when non-empty.
  if (!entries.empty() && entries.back().empty()) entries.pop_back();
  return entries;
}

// A feed or keyword-set count. Each entry a saved file describes has at least one line of its own, so a
// count beyond the file's lines comes from damage and would only make millions of empty entries.
static int32_t BoundedCount(const TLog& log, const TIniProfile& profile, const char* section,
                            const char* key) {
  const int32_t count = std::max(0, TReader(profile).Integer(section, key, 0));
  const auto lines = static_cast<int32_t>(std::min<size_t>(profile.LineCount(), INT32_MAX));
  if (count <= lines) return count;
  log(std::string(key) + " " + std::to_string(count) + " is more than the file describes; using " +
      std::to_string(lines));
  return lines;
}

void LoadConfiguration(TAppState& state, const TIniProfile& profile, TConfigView& view,
                       const TProxyTest& proxyTest) {
  TFrontend& ui = *state.frontend;
  TSettings& s = state.config.settings;
  const TReader r(profile);
  ui.ShowProgress("Loading config...", 0);

  s.proxyInfo.host = r.Text(kMain, "proxyHost");
  s.proxyInfo.port = r.Integer(kMain, "proxyPort", 0);
  s.proxyInfo.user = r.Text(kMain, "proxyUsername");
  s.proxyInfo.password = r.Text(kMain, "proxyPassword");
  s.proxyInfo.basicAuthentication = r.FlagText(kMain, "proxyBasicAuthentication", true);

  s.repeatInterval = Milliseconds(r.Integer(kMain, "repeatInterval", 60), 60000);
  s.verboseOutput = r.FlagText(kMain, "verboseOutput", false);
  s.alertMechanism = r.Integer(kMain, "alertMechanism", 0);
  s.alertMinimumRelevance = std::clamp(r.Integer(kMain, "alertMinimumRelevance", 0), 0, 100);
  s.runAfterIdleFor = Milliseconds(r.Integer(kMain, "runAfterIdleFor", 0), 1000);
  s.firstTime = r.FlagText(kMain, "firstTime", false);
  s.backupDataFiles = r.FlagText(kMain, "backupDataFiles", true);
  s.appVersion = r.Decimal(kMain, "appVersion", kAppVersion);
  s.speakTitles = r.FlagText(kMain, "speakTitles", false);
  s.speakArticles = r.FlagText(kMain, "speakArticles", false);

  const int32_t feedCount = BoundedCount(state.Logger(), profile, kRss, "feedCount");
  const int32_t setCount = BoundedCount(state.Logger(), profile, kMain, "keywordSetCount");

  {
    TLock lock(state.config.lock);
    state.config.keywordSets.assign(static_cast<size_t>(setCount), TKeywordSet{});
    for (size_t n = 0; n < state.config.keywordSets.size(); ++n) {
      ui.ShowProgress("Loading keyword sets...", Percent(n, state.config.keywordSets.size()));
      state.config.keywordSets[n].name = r.Text(kMain, SetKey(n, "name"));
      state.config.keywordSets[n].keywords = r.List(kMain, SetKey(n, "keywords"));
    }

    state.config.feeds.assign(static_cast<size_t>(feedCount), TFeed{});
    for (size_t n = 0; n < state.config.feeds.size(); ++n) {
      ui.ShowProgress("Loading feeds...", Percent(n, state.config.feeds.size()));
      TFeed& feed = state.config.feeds[n];
      feed.url = r.Text(kRss, FeedKey(n, "url"));
      feed.title = r.Text(kRss, FeedKey(n, "title"));
      feed.siteUrl = r.Text(kRss, FeedKey(n, "siteUrl"));
      feed.lastError = r.Text(kRss, FeedKey(n, "lastError"));
      feed.active = r.ZeroOneFlag(kRss, FeedKey(n, "active"), true);
      feed.showAllArticles = r.ZeroOneFlag(kRss, FeedKey(n, "showAllArticles"), false);
      feed.neverAlert = r.ZeroOneFlag(kRss, FeedKey(n, "neverAlert"), false);
      if (s.appVersion < 1.4) {
        // Files of those versions kept one keyword set per feed, named after the feed's index.
        feed.keywordSets = {"keywordset_" + std::to_string(n)};
      } else {
        feed.keywordSets = r.List(kRss, FeedKey(n, "keywordSets"));
      }
      feed.refreshInterval = r.Integer(kRss, FeedKey(n, "refreshInterval"), 300);
      feed.lastRefresh = RoundToInt64(r.Decimal(kRss, FeedKey(n, "lastRefresh"), 0));
      // Written since failed downloads stopped counting for the Last-Modified check; older files lack it.
      const double lastDownload = r.Decimal(kRss, FeedKey(n, "lastDownload"), -1);
      if (lastDownload >= 0) feed.lastDownload = RoundToInt64(lastDownload);
      feed.validators.etag = r.Text(kRss, FeedKey(n, "etag"));
      feed.validators.lastModified = r.Text(kRss, FeedKey(n, "lastModified"));
      feed.failedDownloads = std::max(0, r.Integer(kRss, FeedKey(n, "failedDownloads"), 0));
      feed.retryAfter = std::max<int64_t>(0, RoundToInt64(r.Decimal(kRss, FeedKey(n, "retryAfter"), 0)));
      view.AddFeedToList(feed.url);
    }
  }
  if (feedCount > 0) view.SelectFirstFeed();

  state.data.lastSave = MsTimeNow();

  s.minWordLength = r.Integer(kMain, "minWordLength", 4);
  const int32_t maxWordLength = r.Integer(kMain, "maxWordLength", 12);
  s.maxWordLength = std::min(maxWordLength, kLongestWordLength);
  if (s.maxWordLength != maxWordLength) {
    state.Log("maxWordLength " + std::to_string(maxWordLength) + " is above " +
              std::to_string(kLongestWordLength) + ", the longest word learned data holds; using " +
              std::to_string(s.maxWordLength));
  }
  // Weights are signed 8-bit values, so the bound must lie within 1..127; a value outside that range would
  // let a weight wrap round and is corrected with a line in the log. A file without the key is no mistake
  // of the user's: it quietly gets the bound the distributed configuration sets.
  constexpr int32_t kDistributedMaxWordWeight = 100;
  const int32_t maxWordWeight = r.Integer(kMain, "maxWordWeight", kDistributedMaxWordWeight);
  s.maxWordWeight = std::clamp(maxWordWeight, 1, 127);
  if (s.maxWordWeight != maxWordWeight) {
    state.Log("maxWordWeight " + std::to_string(maxWordWeight) + " is outside 1..127; using " +
              std::to_string(s.maxWordWeight));
  }
  s.saveDataInterval = static_cast<int64_t>(r.Integer(kMain, "saveDataInterval", 10)) * 60000;
  s.downloadTimeoutSeconds = std::clamp(r.Integer(kMain, "downloadTimeoutSeconds", 60), 1, 3600);
  s.maxParallelDownloads = std::clamp(r.Integer(kMain, "maxParallelDownloads", 8), 1, 32);
  s.keepUnreadDays = std::clamp(r.Integer(kMain, "keepUnreadDays", 14), 0, 3650);

  s.fontSize = r.Integer(kMain, "fontSize", 8);
  view.SetFontSize(s.fontSize);

  s.showRelevance = std::clamp(r.Integer(kMain, "showRelevance", 30), 0, 100);
  s.relevanceModel = ParseRelevanceModel(r.Text(kMain, "relevanceModel", "classic"));
  s.calibratedShowRelevance = std::clamp(r.Integer(kMain, "calibratedShowRelevance", 74), 0, 100);
  view.SetRelevanceModel(s.relevanceModel);
  view.SetShowRelevance(s.ActiveThreshold());
  s.showImages = r.FlagText(kMain, "showImages", true);
  view.SetShowImages(s.showImages);
  s.continuousScan = r.FlagText(kMain, "continuousScan", true);
  view.SetContinuousScan(s.continuousScan);
  s.resetUnreadArticlesOnExit = r.FlagText(kMain, "resetUnreadArticlesOnExit", false);
  view.SetResetUnreadArticlesOnExit(s.resetUnreadArticlesOnExit);
  s.downloadFeeds = r.FlagText(kMain, "downloadFeeds", true);
  s.downloadImages = r.FlagText(kMain, "downloadImages", true);
  s.saveXml = r.FlagText(kMain, "saveXml", false);
  s.checkForNewVersion = r.FlagText(kMain, "checkForNewVersion", true);
  s.versionCheckUrl = r.Text(kMain, "versionCheckUrl", s.versionCheckUrl);
  s.downloadPageUrl = r.Text(kMain, "downloadPageUrl", s.downloadPageUrl);
  s.proxyTestUrl = r.Text(kMain, "proxyTestUrl", s.proxyTestUrl);

  ui.HideProgress();

  if (!s.proxyInfo.host.empty() && proxyTest && !proxyTest(s.proxyInfo)) {
    if (ui.AskYesNo("Proxy settings appear to be invalid.  Use direct connection?")) {
      // Only the running copy goes direct; the file keeps its proxy keys.
      s.proxyInfo = TProxyInfo{};
    }
  }
}

void SaveConfiguration(TAppState& state, TConfigView& view) {
  TLock dataLock(state.data.lock);
  TFrontend& ui = *state.frontend;
  TSaveScope scope(state, view, "Saving config...");
  TIniProfile& profile = scope.profile;
  {
    TLock lock(state.config.lock);
    const TSettings& s = state.config.settings;
    for (size_t n = 0; n < state.config.feeds.size(); ++n) {
      ui.ShowProgress("Saving feeds...", Percent(n, state.config.feeds.size()));
      const TFeed& feed = state.config.feeds[n];
      profile.WriteString(kRss, FeedKey(n, "url"), feed.url);
      profile.WriteString(kRss, FeedKey(n, "active"), feed.active ? "1" : "0");
      profile.WriteString(kRss, FeedKey(n, "showAllArticles"), feed.showAllArticles ? "1" : "0");
      profile.WriteString(kRss, FeedKey(n, "neverAlert"), feed.neverAlert ? "1" : "0");
      profile.WriteString(kRss, FeedKey(n, "keywordSets"), EncodeConfigList(feed.keywordSets));
      profile.WriteString(kRss, FeedKey(n, "refreshInterval"), std::to_string(feed.refreshInterval));
      profile.WriteString(kRss, FeedKey(n, "lastRefresh"),
                          FormatGeneralFloat(static_cast<double>(feed.lastRefresh)));
      WriteScanState(profile, n, feed);
    }
    profile.WriteString(kRss, "feedCount", std::to_string(state.config.feeds.size()));
    profile.WriteString(kMain, "appVersion", kAppVersionText);
    profile.WriteString(kMain, "firstTime", "false");
    profile.WriteString(kMain, "showRelevance", std::to_string(s.showRelevance));
    profile.WriteString(kMain, "relevanceModel", RelevanceModelName(s.relevanceModel));
    profile.WriteString(kMain, "calibratedShowRelevance", std::to_string(s.calibratedShowRelevance));
    profile.WriteString(kMain, "showImages", FlagValue(s.showImages));
    profile.WriteString(kMain, "continuousScan", FlagValue(s.continuousScan));
    profile.WriteString(kMain, "resetUnreadArticlesOnExit", FlagValue(s.resetUnreadArticlesOnExit));
    profile.WriteString(kMain, "alertMechanism", std::to_string(s.alertMechanism));
    profile.WriteString(kMain, "alertMinimumRelevance", std::to_string(s.alertMinimumRelevance));
    profile.WriteString(kMain, "keywordSetCount", std::to_string(state.config.keywordSets.size()));
    for (size_t n = 0; n < state.config.keywordSets.size(); ++n) {
      profile.WriteString(kMain, SetKey(n, "name"), state.config.keywordSets[n].name);
      profile.WriteString(kMain, SetKey(n, "keywords"),
                          EncodeConfigList(state.config.keywordSets[n].keywords));
    }
  }
  profile.Save(state.folders.configFile);
  state.Log("Finished saving config...");
}

void SaveUpdatedConfiguration(TAppState& state, TConfigView& view) {
  TLock dataLock(state.data.lock);
  TFrontend& ui = *state.frontend;
  TSaveScope scope(state, view, "Saving updated config...");
  TIniProfile& profile = scope.profile;
  // The file's feed list may differ from the one in memory (feeds added, removed or re-sorted without a
  // "Save"): each time goes to the key of the file's feed with the same address, never to another feed's.
  std::unordered_map<std::string, size_t> fileIndex;
  const int32_t fileCount =
      std::clamp(StrToIntDef(profile.ReadString(kRss, "feedCount", "0"), 0), 0,
                 static_cast<int32_t>(std::min<size_t>(profile.LineCount(), INT32_MAX)));
  for (int32_t n = 0; n < fileCount; ++n) {
    fileIndex.emplace(profile.ReadString(kRss, FeedKey(static_cast<size_t>(n), "url"), ""),
                      static_cast<size_t>(n));
  }
  {
    TLock lock(state.config.lock);
    for (size_t n = 0; n < state.config.feeds.size(); ++n) {
      ui.ShowProgress("Saving feeds...", Percent(n, state.config.feeds.size()));
      const TFeed& feed = state.config.feeds[n];
      // Only feeds scanned or reset during this run.
      if (feed.lastRefresh != 0 && feed.lastRefresh <= state.startTime) continue;
      const auto inFile = fileIndex.find(feed.url);
      if (inFile == fileIndex.end()) continue;
      profile.WriteString(kRss, FeedKey(inFile->second, "lastRefresh"),
                          FormatGeneralFloat(static_cast<double>(feed.lastRefresh)));
      WriteScanState(profile, inFile->second, feed);
    }
  }
  profile.WriteString(kMain, "appVersion", kAppVersionText);
  profile.WriteString(kMain, "firstTime", "false");
  profile.Save(state.folders.configFile);
  state.Log("Finished saving updated config...");
}

}  // namespace fw
