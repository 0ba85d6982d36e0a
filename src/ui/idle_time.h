// How long the user has left the keyboard and mouse alone, as the desktop tells it.
#pragma once

#include <cstdint>

namespace fw {

// Milliseconds since the last keyboard or mouse input anywhere on the desktop; INT64_MAX where the desktop
// cannot tell (no X11 display, as on Wayland or the offscreen platform), so that nothing waits for idle.
// Call it on the main thread.
int64_t DesktopIdleTimeMs();

}  // namespace fw
