/*
 * Fetches a version document and compares the number after its first "<Program_Version>" tag with
 * the running version. RunVersionCheck wraps this for start-up: it asks the user before opening
 * the download page, and turns any exception into one message unless the check was cancelled.
 */
#include "acquisition/version_check.h"

#include "acquisition/download.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/text.h"

namespace fw {

bool NewerVersionAvailable(const std::string& url, const TProxyInfo& proxy, double currentVersion,
                           const std::atomic<bool>* cancel) {
  static constexpr std::string_view kTag = "<Program_Version>";
  const std::string body = FetchText(url, proxy, 1 << 20, cancel);
  const size_t tag = body.find(kTag);
  if (tag == std::string::npos) return false;
  const size_t from = tag + kTag.size();
  const size_t to = body.find('<', from);
  // With no "<" after the tag the text is empty, so the conversion below fails and raises
  // EConvertError. For example, "<Program_Version>2.5</Program_Version>" yields "2.5".
  const std::string text = to == std::string::npos ? std::string() : body.substr(from, to - from);
  double version = 0;
  if (!TryStrToFloat(text, version))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return version > currentVersion;
}

void RunVersionCheck(const TSettings& s, TFrontend& ui, const std::atomic<bool>* cancel) {
  if (!s.checkForNewVersion) return;
  ui.ShowProgress("Checking for new version", 0);
  try {
    if (NewerVersionAvailable(s.versionCheckUrl, s.proxyInfo, kAppVersion, cancel) &&
        ui.AskYesNo(
            "A newer version of this program is available.  Do you want to visit the web site now so you "
            "can download the most recent version?")) {
      ui.OpenUrl(s.downloadPageUrl);
    }
  } catch (const std::exception&) {
    // A fetch cut short by the cancel flag also ends in an exception, so a set flag returns
    // quietly instead of reporting a failure.
    if (cancel != nullptr && *cancel) return;
    ui.ShowMessage(
        "Unable to check for new version.\r\n\r\nThe site may be down, or there could be a problem with your "
        "internet connection.");
  }
}

}  // namespace fw
