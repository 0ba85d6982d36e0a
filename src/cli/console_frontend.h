// The headless front end: log lines to standard error, no windows, questions answered No.
#pragma once

#include <iostream>
#include <mutex>

#include "core/cp1252.h"
#include "core/frontend.h"

namespace fwcli {

class TConsoleFrontend : public fw::TFrontend {
 public:
  void RunOnMainThread(const std::function<void()>& routine) override { routine(); }
  void AppendLog(const std::string& line) override {
    std::lock_guard lock(mutex_);
    std::cerr << fw::Cp1252ToUtf8(line) << '\n';
  }
  void RebuildArticleGrid() override {}
  void AlertNewArticles() override {}
  void SetTrayTip(const std::string&) override {}
  void SetBusyCursor(bool) override {}
  void SetWaitCursor(bool) override {}
  // No desktop to ask: the user counts as idle, so the scan never waits.
  int64_t IdleTimeMs() override { return INT64_MAX; }
  void Speak(const std::string&) override {}
  void ShowProgress(const std::string&, int) override {}
  void HideProgress() override {}
  bool AskYesNo(const std::string& question) override {
    AppendLog(question + " (answered No)");
    return false;
  }
  void ShowMessage(const std::string& text) override { AppendLog(text); }
  void OpenUrl(const std::string&) override {}

 private:
  std::mutex mutex_;
};

}  // namespace fwcli
