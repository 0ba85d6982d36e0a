#include "core/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/text.h"

namespace fw {
namespace {

// The text that names the one running copy.
constexpr const char* kMarker = "Xdrc pyoqf ldyl bvvb Ksiehhrzfvv";

bool IsPrivateFolder(const std::string& dir) {
  struct stat info {};
  return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace

std::string SingleInstanceSocketPath(const char* runtimeDir, const char* homeDir,
                                     const std::string& tmpFolder) {
  std::string name = "feedwarden-" + LowerCase(ReplaceAll(kMarker, " ", "-"));
  if (runtimeDir != nullptr && *runtimeDir == '/') return std::string(runtimeDir) + "/" + name;
  // Without a runtime folder, a folder of our own under /tmp. Anyone can create that name first (as a link,
  // or open to others), so it is used only when it is a real folder that belongs to this user alone;
  // otherwise a folder of the same kind in the home directory serves.
  std::string dir = tmpFolder;
  ::mkdir(dir.c_str(), 0700);
  if (!IsPrivateFolder(dir)) {
    dir = std::string(homeDir != nullptr && *homeDir == '/' ? homeDir : "") + "/.feedwarden-runtime";
    ::mkdir(dir.c_str(), 0700);
  }
  return dir + "/" + name;
}

std::string SingleInstanceSocketPath() {
  return SingleInstanceSocketPath(std::getenv("XDG_RUNTIME_DIR"), std::getenv("HOME"),
                                  "/tmp/feedwarden-" + std::to_string(::getuid()));
}

}  // namespace fw
