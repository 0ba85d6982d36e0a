// A TFrontend for tests: records every call as a line of text and answers questions from a script.
//
// Like the desktop program it has a main thread of its own: everything the window would do (grid, alert, tip,
// cursors, progress, questions, messages) runs on that thread, and a caller on any other thread waits for it,
// exactly as with the real window. A thread that waits for it while holding a lock the main thread needs
// hangs here as it would in the desktop program. Log lines are recorded at once, without waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/frontend.h"

namespace fwtest {

class TRecordingFrontend : public fw::TFrontend {
 public:
  TRecordingFrontend() : main_([this] { MainLoop(); }) {}
  ~TRecordingFrontend() override {
    {
      std::lock_guard lock(queueMutex_);
      stop_ = true;
    }
    queued_.notify_all();
    main_.join();
  }
  TRecordingFrontend(const TRecordingFrontend&) = delete;
  TRecordingFrontend& operator=(const TRecordingFrontend&) = delete;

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
  std::atomic<bool> defaultAnswer{false};
  std::atomic<int64_t> idleTimeMs{INT64_MAX};
  std::atomic<bool> speechFails{false};
  // Set before the front end is used: what the window does besides recording. onGrid runs on the main
  // thread, as the real grid rebuild does (which takes articleList.lock); onLog runs on the logging thread.
  std::function<void()> onGrid;
  std::function<void(const std::string&)> onLog;

  bool OnMainThread() const { return std::this_thread::get_id() == main_.get_id(); }
  // Queues the routine on the main thread without waiting, as a click of the user's would be.
  void Post(std::function<void()> routine) {
    {
      std::lock_guard lock(queueMutex_);
      queue_.push_back(std::move(routine));
    }
    queued_.notify_all();
  }

  void RunOnMainThread(const std::function<void()>& routine) override {
    if (OnMainThread()) {
      routine();
      return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    Post([&routine, &done] {
      try {
        routine();
        done.set_value();
      } catch (...) {
        done.set_exception(std::current_exception());
      }
    });
    finished.get();
  }
  void AppendLog(const std::string& line) override {
    // The line is "<date> <time>: <text>"; keep the text so tests need not know the locale.
    const size_t sep = line.find(": ");
    const std::string text = sep == std::string::npos ? line : line.substr(sep + 2);
    Record("log: " + text);
    if (onLog) onLog(text);
  }
  void RebuildArticleGrid() override {
    RunOnMainThread([this] {
      Record("grid");
      if (onGrid) onGrid();
    });
  }
  void AlertNewArticles() override { OnMain("alert"); }
  void SetTrayTip(const std::string& text) override { OnMain("tip: " + text); }
  void SetBusyCursor(bool busy) override { OnMain(busy ? "busy: 1" : "busy: 0"); }
  void SetWaitCursor(bool wait) override { OnMain(wait ? "wait: 1" : "wait: 0"); }
  int64_t IdleTimeMs() override {
    int64_t idle = 0;
    RunOnMainThread([&] { idle = idleTimeMs; });
    return idle;
  }
  void Speak(const std::string& text) override {
    Record("speak: " + text);
    if (speechFails) throw fw::EError("No voice");
  }
  void ShowProgress(const std::string& message, int percent) override {
    OnMain("progress: " + message + " " + std::to_string(percent));
  }
  void HideProgress() override { OnMain("hide progress"); }
  bool AskYesNo(const std::string& question) override {
    bool answer = false;
    RunOnMainThread([&] {
      Record("ask: " + question);
      std::lock_guard lock(mutex_);
      if (answers_.empty()) {
        answer = defaultAnswer;
        return;
      }
      answer = answers_.front();
      answers_.pop_front();
    });
    return answer;
  }
  void ShowMessage(const std::string& text) override { OnMain("message: " + text); }
  void OpenUrl(const std::string& url) override { OnMain("open: " + url); }

 private:
  void Record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  void OnMain(std::string event) {
    RunOnMainThread([&] { Record(std::move(event)); });
  }
  void MainLoop() {
    for (;;) {
      std::function<void()> routine;
      {
        std::unique_lock lock(queueMutex_);
        queued_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        routine = std::move(queue_.front());
        queue_.pop_front();
      }
      routine();
    }
  }

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::deque<bool> answers_;
  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
  std::thread main_;  // last: it starts once everything above exists
};

// Runs the routine on a thread of its own and waits up to the given time for it. A routine that does not
// finish is a hang: the test program says so and ends at once, since the hung threads cannot be joined.
inline void FinishesWithin(std::chrono::seconds limit, const char* what,
                           const std::function<void()>& routine) {
  std::packaged_task<void()> task(routine);
  std::future<void> finished = task.get_future();
  std::thread runner(std::move(task));
  if (finished.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "HANG: %s did not finish within %lld s\n", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(3);
  }
  runner.join();
  finished.get();
}

}  // namespace fwtest
