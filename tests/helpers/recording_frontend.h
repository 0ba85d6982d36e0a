// A TFrontend for tests: records every call as a line of text and answers questions from a script.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/frontend.h"

namespace fwtest {

class TRecordingFrontend : public fw::TFrontend {
 public:
  // Every call, in order: "log: <text after the time stamp>", "progress: <message> <percent>",
  // "hide progress", "grid", "alert", "tip: <text>", "busy: 1|0", "wait: 1|0", "speak: <text>",
  // "ask: <question>", "message: <text>", "open: <url>".
  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Only the log texts, without their time stamps.
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const std::string& e : Events()) {
      if (e.rfind("log: ", 0) == 0) texts.push_back(e.substr(5));
    }
    return texts;
  }
  void ClearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

  // Answers for the coming questions, in order; when the script runs out the answer is defaultAnswer.
  void ScriptAnswers(std::deque<bool> answers) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
  }
  bool defaultAnswer = false;
  int64_t idleTimeMs = INT64_MAX;
  bool speechFails = false;

  void RunOnMainThread(const std::function<void()>& routine) override { routine(); }
  void AppendLog(const std::string& line) override {
    // The line is "<date> <time>: <text>"; keep the text so tests need not know the locale.
    const size_t sep = line.find(": ");
    Record("log: " + (sep == std::string::npos ? line : line.substr(sep + 2)));
  }
  void RebuildArticleGrid() override { Record("grid"); }
  void AlertNewArticles() override { Record("alert"); }
  void SetTrayTip(const std::string& text) override { Record("tip: " + text); }
  void SetBusyCursor(bool busy) override { Record(busy ? "busy: 1" : "busy: 0"); }
  void SetWaitCursor(bool wait) override { Record(wait ? "wait: 1" : "wait: 0"); }
  int64_t IdleTimeMs() override { return idleTimeMs; }
  void Speak(const std::string& text) override {
    Record("speak: " + text);
    if (speechFails) throw fw::EError("No voice");
  }
  void ShowProgress(const std::string& message, int percent) override {
    Record("progress: " + message + " " + std::to_string(percent));
  }
  void HideProgress() override { Record("hide progress"); }
  bool AskYesNo(const std::string& question) override {
    Record("ask: " + question);
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return defaultAnswer;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void ShowMessage(const std::string& text) override { Record("message: " + text); }
  void OpenUrl(const std::string& url) override { Record("open: " + url); }

 private:
  void Record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::deque<bool> answers_;
};

}  // namespace fwtest
