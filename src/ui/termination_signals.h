// The end of a session (SIGTERM at logout), a terminal's Ctrl+C (SIGINT) or a lost terminal (SIGHUP)
// closes the program the way its window does, so ratings and articles are saved instead of lost.
#pragma once

#include <functional>

namespace fw {

// From now on each of those signals calls close on the main thread (once per signal). A signal handler
// may do almost nothing, so it only writes a byte into a pipe that the event loop watches. Call once.
// False when the pipe cannot be made; the signals then keep ending the program at once.
bool CloseOnTerminationSignals(std::function<void()> close);

}  // namespace fw
