// TQtFrontend: the desktop program's answer to what the logic asks of the desktop, on the main thread.
#pragma once

#include <QObject>
#include <QString>

#include "core/frontend.h"

class QWidget;

namespace fw {

class TDialogs;
class TfrmMain;
class TfrmSplashScreen;

// Create it on the main thread. Every call may come from any thread: the work is carried onto the main
// thread and the caller waits for it. On the main thread itself the work runs directly, so nothing
// waits for itself.
class TQtFrontend : public QObject, public TFrontend {
  Q_OBJECT
 public:
  static constexpr int kMaxLogLines = 10000;

  TQtFrontend(TDialogs& dialogs, TfrmSplashScreen& splash);
  // The window that shows the log and the articles; until it is set, log lines go to stderr.
  void SetMainWindow(TfrmMain* window) { window_ = window; }

  void RunOnMainThread(const std::function<void()>& routine) override;
  void AppendLog(const std::string& line) override;
  void RebuildArticleGrid() override;
  void AlertNewArticles() override;
  void SetTrayTip(const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void SetWaitCursor(bool wait) override;
  int64_t IdleTimeMs() override;
  void Speak(const std::string& text) override;
  void ShowProgress(const std::string& message, int percent) override;
  void HideProgress() override;
  void OpenUrl(const std::string& url) override;
  bool AskYesNo(const std::string& question) override;
  bool AskYesNoDefaultYes(const std::string& question) override;
  void ShowMessage(const std::string& text) override;

  QString TrayTip() const { return trayTip_; }
  // The speech engine to use; empty (the default) for the desktop's own.
  void SetSpeechEngine(const QString& engine) { speechEngine_ = engine; }

 private:
  QWidget* DialogParent() const;
  void SetCursorShape(bool on, bool& state, Qt::CursorShape shape);

  TDialogs& dialogs_;
  TfrmSplashScreen& splash_;
  TfrmMain* window_ = nullptr;
  QString trayTip_ = QStringLiteral("Feedwarden");
  QString speechEngine_;
  bool busyCursor_ = false;
  bool waitCursor_ = false;
};

// The logic's text (UTF-8) as a QString, and typed text back.
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

}  // namespace fw
