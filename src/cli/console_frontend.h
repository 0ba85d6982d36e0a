// The headless front end: log lines to standard error, no windows, questions answered No.
#pragma once

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <string>

#include "core/null_frontend.h"

namespace fwcli {

// Shows nothing but the log; with no desktop to ask, the user counts as idle, so the scan never waits.
class TConsoleFrontend : public fw::TNullFrontend {
 public:
  ~TConsoleFrontend() override { FlushLog(); }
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
  void Flush() {
    std::cerr.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
    lastFlush_ = std::chrono::steady_clock::now();
  }

  std::mutex mutex_;
  const bool terminal_ = ::isatty(STDERR_FILENO) == 1;
  std::string pending_;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

}  // namespace fwcli
