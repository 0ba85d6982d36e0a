// The headless front end: log lines to standard error, no windows, questions answered No.
#pragma once

#include <iostream>
#include <mutex>

#include "core/null_frontend.h"

namespace fwcli {

// Shows nothing but the log; with no desktop to ask, the user counts as idle, so the scan never waits.
class TConsoleFrontend : public fw::TNullFrontend {
 public:
  void AppendLog(const std::string& line) override {
    std::lock_guard lock(mutex_);
    std::cerr << line << '\n';
  }
  bool AskYesNo(const std::string& question) override {
    AppendLog(question + " (answered No)");
    return false;
  }
  void ShowMessage(const std::string& text) override { AppendLog(text); }

 private:
  std::mutex mutex_;
};

}  // namespace fwcli
