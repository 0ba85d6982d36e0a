// Where the running desktop program listens for a second copy's hand-over (one per user session).
#pragma once

#include <string>

namespace fw {

// A socket path in the user's runtime folder ($XDG_RUNTIME_DIR, else a per-user folder under /tmp when it
// is a real folder of this user's alone, else ~/.feedwarden-runtime), named after the program's marker
// text. Only the user can reach it.
std::string SingleInstanceSocketPath();
// The same from its inputs: $XDG_RUNTIME_DIR, $HOME (either may be null) and the per-user folder under /tmp.
std::string SingleInstanceSocketPath(const char* runtimeDir, const char* homeDir,
                                     const std::string& tmpFolder);

}  // namespace fw
