#include "core/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/text.h"

namespace fw {

namespace {
// The text that names the one running copy.
constexpr const char* kMarker = "Xdrc pyoqf ldyl bvvb Ksiehhrzfvv";
}  // namespace

std::string SingleInstanceSocketPath() {
  std::string name = "feedwarden-" + LowerCase(ReplaceAll(kMarker, " ", "-"));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir;
  if (runtime != nullptr && *runtime == '/') {
    dir = runtime;
  } else {
    dir = "/tmp/feedwarden-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
  }
  return dir + "/" + name;
}

bool DesktopProgramRunning() {
  const std::string path = SingleInstanceSocketPath();
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return connected;
}

}  // namespace fw
