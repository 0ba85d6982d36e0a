// TFrontend: everything the logic asks of the desktop, so that no logic touches a widget.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fw {

// The scan thread, the loaders and the saves call these; the Qt adapter implements them with real windows,
// the headless front end with stdout/stderr, and tests with a recording fake. Every method may be called from
// any thread unless it says otherwise; the implementation brings the work onto the main thread itself.
class TFrontend {
 public:
  virtual ~TFrontend() = default;

  // Runs the routine on the main thread and returns when it has run. Called on the main thread it runs the
  // routine directly. Never call it while holding a lock that the main thread may wait for.
  virtual void RunOnMainThread(const std::function<void()>& routine) = 0;

  // Appends one finished log line (date, time, ": ", text) to the results log.
  virtual void AppendLog(const std::string& line) = 0;

  // Rebuilds the article grid from the article list (the caller holds no lock the grid needs).
  virtual void RebuildArticleGrid() = 0;
  // Announces new articles the way the alert setting says.
  virtual void AlertNewArticles() = 0;
  // The tip of the tray icon (at most 127 characters are used).
  virtual void SetTrayTip(const std::string& text) = 0;
  // The busy cursor (arrow with hourglass) shown while the scan waits for the user to be idle.
  virtual void SetBusyCursor(bool busy) = 0;
  // The hourglass shown while a load or save blocks the program.
  virtual void SetWaitCursor(bool wait) = 0;
  // Milliseconds since the user's last keyboard or mouse input; very large when the desktop cannot tell.
  virtual int64_t IdleTimeMs() = 0;
  // Speaks the text and returns when it has been spoken; raises EError when speech is not possible.
  virtual void Speak(const std::string& text) = 0;

  // Splash progress: shows the splash if hidden, sets the message and the bar (0..100).
  virtual void ShowProgress(const std::string& message, int percent) = 0;
  virtual void HideProgress() = 0;

  // Opens a web address in the user's browser.
  virtual void OpenUrl(const std::string& url) = 0;

  // A Yes/No question; true only for Yes. No is the default answer.
  virtual bool AskYesNo(const std::string& question) = 0;
  // The same with Yes as the default answer, for a Yes that keeps the user's work.
  virtual bool AskYesNoDefaultYes(const std::string& question) { return AskYesNo(question); }
  // A plain message box.
  virtual void ShowMessage(const std::string& text) = 0;
};

// Stepped progress over a loop of total items: only when total >= steps and (i + 1) is a multiple of
// (total div steps), show progress (message, i * 100 div total). With 10 steps the splash moves about ten
// times over a long loop and never for fewer than ten items.
void SteppedProgress(TFrontend& frontend, const std::string& message, int64_t i, int64_t steps,
                     int64_t total);

}  // namespace fw
