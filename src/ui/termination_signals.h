// The end of a session (SIGTERM at logout), a terminal's Ctrl+C (SIGINT) or a lost terminal (SIGHUP)
// closes the program the way its window does, so ratings and articles are saved instead of lost. A signal
// never asks a question and never waits on one: the program ends within a moment in every state.
#pragma once

#include <QString>
#include <atomic>
#include <functional>

#include "ui/dialogs.h"

namespace fw {

// Call first thing: from now on each of those signals is caught and remembered instead of ending the program
// at once. A signal handler may do almost nothing, so it only stores flags and writes a byte into a pipe that
// the event loop watches. False when the pipe cannot be made; the signals then keep ending the program at
// once, as they do before this call.
bool CatchTerminationSignals();
// Gives the signals their default action back (a second copy, which has nothing to save, just ends).
void ReleaseTerminationSignals();
// Once the application exists: each caught signal (one caught before this call too) sets stopFlag at once
// (so that a download or a parse that holds the main thread ends without waiting for the event loop) and
// calls onSignal on the main thread, from the event loop. Call once, after CatchTerminationSignals.
void OnTerminationSignal(std::atomic<bool>* stopFlag, std::function<void()> onSignal);

// Whether one of those signals has arrived in this run.
bool TerminationRequested();

// While one of these lives, the main thread is inside a step that lets events through (the splash repaints
// during a load or save): a close must not start in the middle of it.
class TStepLettingEventsThrough {
 public:
  TStepLettingEventsThrough() { ++depth_; }
  ~TStepLettingEventsThrough() { --depth_; }
  TStepLettingEventsThrough(const TStepLettingEventsThrough&) = delete;
  TStepLettingEventsThrough& operator=(const TStepLettingEventsThrough&) = delete;
  static bool Any() { return depth_ > 0; }

 private:
  static inline int depth_ = 0;  // main thread only
};

// Closes every popup menu and modal window that is open (a question, a file dialog, one of the program's own
// dialogs), as if its user had cancelled it, so that the code waiting on it goes on.
void CancelModalWindows();

// Whether the main thread may start a close now: it is in the program's own event loop, not in a modal
// window's, in a step that lets events through, or in a nested wait.
bool MainThreadAtRest();

// The program's dialogs once the session ends: no box is shown and every question gets the answer that
// loses nothing. A question open when the signal arrives gets that answer too, whatever its box returned.
// "Yes" to a question whose default is Yes ("Save config changes?" keeps the user's work), "No" to every
// other (they delete or replace something), cancel for file and text boxes; a message goes to stderr.
class TEndOfSessionDialogs : public TDialogs {
 public:
  explicit TEndOfSessionDialogs(TDialogs& inner) : inner_(inner) {}
  bool AskYesNo(QWidget* parent, const QString& question) override;
  bool AskYesNoDefaultYes(QWidget* parent, const QString& question) override;
  void ShowMessage(QWidget* parent, const QString& text) override;
  QString AskOpenFileName(QWidget* parent, const QString& filter) override;
  QString AskSaveFileName(QWidget* parent, const QString& suggested, const QString& filter) override;
  QString AskText(QWidget* parent, const QString& title, const QString& prompt) override;
  int RunModal(QDialog& dialog) override;

 private:
  TDialogs& inner_;
};

}  // namespace fw
