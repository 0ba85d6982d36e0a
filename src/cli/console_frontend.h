// The headless front end: log lines to standard error, no windows, questions answered No.
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "core/null_frontend.h"

namespace fwcli {

// Shows nothing but the log; with no desktop to ask, the user counts as idle, so the scan never waits.
class TConsoleFrontend : public fw::TNullFrontend {
 public:
  TConsoleFrontend() {
    // A run that waits on a slow feed logs nothing new for a long time; what it logged before still has to
    // reach the file within a second, or a run killed while it waits loses it.
    if (!terminal_) flusher_ = std::thread([this] { FlushEverySecond(); });
  }
  ~TConsoleFrontend() override {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
    if (flusher_.joinable()) flusher_.join();
    FlushLog();
  }
  TConsoleFrontend(const TConsoleFrontend&) = delete;
  TConsoleFrontend& operator=(const TConsoleFrontend&) = delete;
  // Writes what is held back, before anything else goes to standard error.
  void FlushLog() {
    std::lock_guard lock(mutex_);
    Flush();
  }
  // To a terminal every line at once; to a file or pipe in blocks (a cycle logs a line per article), at
  // least every second and at the end.
  void AppendLog(const std::string& line) override {
    std::lock_guard lock(mutex_);
    pending_ += line;
    pending_ += '\n';
    const auto now = std::chrono::steady_clock::now();
    if (terminal_ || pending_.size() >= kBlock || now - lastFlush_ >= std::chrono::seconds(1)) Flush();
  }
  bool AskYesNo(const std::string& question) override {
    AppendLog(question + " (answered No)");
    return false;
  }
  void ShowMessage(const std::string& text) override { AppendLog(text); }

 private:
  static constexpr size_t kBlock = 16384;
  void FlushEverySecond() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
      wake_.wait_for(lock, std::chrono::seconds(1));
      if (!pending_.empty()) Flush();
    }
  }
  void Flush() {
    std::cerr.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
    lastFlush_ = std::chrono::steady_clock::now();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::thread flusher_;
  const bool terminal_ = ::isatty(STDERR_FILENO) == 1;
  std::string pending_;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

}  // namespace fwcli
