// The configuration file feedwarden.conf: loading it into the state, and the two saves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/config_view.h"
#include "core/ini_profile.h"

namespace fw {

inline constexpr const char* kAppVersionText = "2.10";
inline constexpr double kAppVersion = 2.10;

// The list form of the configuration file: every entry followed by CR LF, then each CR LF written as "CRLF".
std::string EncodeConfigList(const std::vector<std::string>& entries);
// Every "CRLF" (any letter case) is a line break; each piece before one is an entry, empty ones included,
// and a non-empty rest after the last one is the last entry.
std::vector<std::string> DecodeConfigList(const std::string& value);

// Tests whether the configured proxy works (true) or not; the desktop program fetches a known page through
// it.
using TProxyTest = std::function<bool(const TProxyInfo&)>;

// Loads the settings, keyword sets and feeds from the profile into the state, in the fixed order, showing
// progress through the state's front end and the settings through the view. The data files come after it
// (LoadDataFiles).
void LoadConfiguration(TAppState& state, const TIniProfile& profile, TConfigView& view,
                       const TProxyTest& proxyTest = nullptr);

// What a feed's document or server may leave in the configuration, which holds it in memory and rewrites it
// at every save: a title and an error at most this many characters long (cut at a character) and a site
// address at most this many bytes (a longer one is forgotten: cut, it would lead elsewhere). All stay well
// below the length a value is read back with.
inline constexpr size_t kMaxFeedTitleLength = 500;
inline constexpr size_t kMaxFeedErrorLength = 500;
inline constexpr size_t kMaxSiteUrlLength = 2000;
void BoundFeedScanState(TFeed& feed);

// Writes everything the program writes into the configuration file (the window's "Save"), under data.lock.
void SaveConfiguration(TAppState& state, TConfigView& view);

// Writes only the lastRefresh values changed in this run, appVersion and firstTime (at shutdown), under
// data.lock.
void SaveUpdatedConfiguration(TAppState& state, TConfigView& view);

}  // namespace fw
