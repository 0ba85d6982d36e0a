// The start-up check for a newer version of the program.
#pragma once

#include <atomic>
#include <string>

#include "core/app_state.h"

namespace fw {

// Fetches the version document and compares the number after its first "<Program_Version>" (up to the next
// "<", read with "." as the decimal separator) with currentVersion. False when the document has no such tag;
// raises EError on a network failure or a version text that is not a number.
bool NewerVersionAvailable(const std::string& url, const TProxyInfo& proxy, double currentVersion,
                           const std::atomic<bool>* cancel = nullptr);

// The start-up step: when checkForNewVersion is on, ask whether to open the download page if a newer version
// exists; any failure is reported in one message and start-up goes on. A cancel flag that becomes true (the
// program is told to end) ends the check at once, without a word.
void RunVersionCheck(const TSettings& settings, TFrontend& ui, const std::atomic<bool>* cancel = nullptr);

}  // namespace fw
