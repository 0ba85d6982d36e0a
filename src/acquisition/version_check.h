// The start-up check for a newer version of the program.
#pragma once

#include <string>

#include "core/app_state.h"

namespace fw {

// Fetches the version document and compares the number after its first "<Program_Version>" (up to the next
// "<", read with "." as the decimal separator) with currentVersion. False when the document has no such tag;
// raises EError on a network failure or a version text that is not a number.
bool NewerVersionAvailable(const std::string& url, const TProxyInfo& proxy, double currentVersion);

// The start-up step: when checkForNewVersion is on, ask whether to open the download page if a newer version
// exists; any failure is reported in one message and start-up goes on.
void RunVersionCheck(const TSettings& settings, TFrontend& ui);

}  // namespace fw
