// One program at a time on a home folder: the desktop program and feedwarden-scan both hold this lock.
#pragma once

#include <string>

namespace fw {

// Without it, two programs on one home folder download into the same temp.xml (one parses the other's
// document) and the last to save each data file wins. The lock is an advisory lock on
// <home>/.feedwarden.lock, released when the object goes or the process ends, however it ends.
class THomeLock {
 public:
  THomeLock() = default;
  ~THomeLock();
  THomeLock(const THomeLock&) = delete;
  THomeLock& operator=(const THomeLock&) = delete;

  // Takes the lock, waiting up to waitMs for another program to let go (the folder is created when
  // missing). False when it could not be had in that time.
  bool Acquire(const std::string& home, int waitMs);
  void Release();

 private:
  int fd_ = -1;
};

// The message of a program that finds the home folder taken.
std::string HomeFolderBusyMessage(const std::string& home);

}  // namespace fw
