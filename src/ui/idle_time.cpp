#include "ui/idle_time.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <climits>

// Xlib defines macros (None, Bool, Status) that clash with Qt's names: its headers come after Qt's, and in
// this file only.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace fw {

int64_t DesktopIdleTimeMs() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // The interface exists whenever Qt was built for X11; only a display says the program really runs there.
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  if (display == nullptr) return INT64_MAX;
  int eventBase = 0;
  int errorBase = 0;
  if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) return INT64_MAX;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return INT64_MAX;
  int64_t idle = INT64_MAX;
  if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0)
    idle = static_cast<int64_t>(info->idle);
  XFree(info);
  return idle;
}

}  // namespace fw
