/*
 * Holds an exclusive flock on the home folder's lock file for as long as its descriptor stays
 * open. Acquire retries every 50 ms until its deadline, and Release closes the descriptor.
 */
#include "core/home_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/file_util.h"

namespace fw {

THomeLock::~THomeLock() {
  Release();
}

bool THomeLock::Acquire(const std::string& home, int waitMs) {
  // Acquiring again first drops any lock this object already holds.
  Release();
  CreateDirectories(home);
  fd_ = ::open(JoinPath(home, ".feedwarden.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // LOCK_NB keeps each try from blocking, so the deadline is checked between tries; a waitMs of 0
  // still tries once.
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      Release();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void THomeLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor lets the lock go
  fd_ = -1;
}

std::string HomeFolderBusyMessage(const std::string& home) {
  return "Another Feedwarden program (the desktop program or feedwarden-scan) is using the home folder " +
         home + ". Try again when it has finished.";
}

}  // namespace fw
