#include "ui/qt_frontend.h"

#include "core/text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>
#include <climits>
#include <exception>
#include <iostream>

#include "core/clock.h"
#include "core/errors.h"
#include "core/text.h"
#include "ui/dialogs.h"
#include "ui/idle_time.h"
#include "ui/main_window.h"
#include "ui/speech.h"
#include "ui/splash_screen.h"

namespace fw {

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string FromQString(const QString& text) {
  return text.toStdString();
}

TQtFrontend::TQtFrontend(TDialogs& dialogs, TfrmSplashScreen& splash) : dialogs_(dialogs), splash_(splash) {}

void TQtFrontend::RunOnMainThread(const std::function<void()>& routine) {
  if (QThread::currentThread() == thread()) {
    routine();
    return;
  }
  // An error raised on the main thread belongs to the caller, as if the routine had run on its thread.
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      this,
      [&] {
        try {
          routine();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void TQtFrontend::AppendLog(const std::string& line) {
  auto show = [this, line] {
    if (window_ != nullptr) {
      window_->AppendLog(ToQString(line));
    } else {
      std::cerr << line << '\n';
    }
  };
  if (QThread::currentThread() == thread()) {
    show();
    return;
  }
  // Queued without waiting: the scan thread logs while it holds data.lock, which a window action on the main
  // thread may be waiting for. Lines posted from one thread keep their order, also among the blocking calls.
  QMetaObject::invokeMethod(this, std::move(show), Qt::QueuedConnection);
}

void TQtFrontend::RebuildArticleGrid() {
  RunOnMainThread([&] {
    if (window_ != nullptr) window_->RebuildArticleGrid();
  });
}

void TQtFrontend::AlertNewArticles() {
  RunOnMainThread([&] {
    if (window_ != nullptr) window_->AlertNewArticles();
  });
}

void TQtFrontend::SetTrayTip(const std::string& text) {
  RunOnMainThread([&] {
    trayTip_ = ToQString(std::string(FirstCharacters(text, 127)));
    if (window_ != nullptr) window_->Alerts().SetTip(trayTip_);
  });
}

void TQtFrontend::SetCursorShape(bool on, bool& state, Qt::CursorShape shape) {
  RunOnMainThread([&] {
    if (on == state) return;  // each cursor is set once and restored once
    state = on;
    if (on) {
      QApplication::setOverrideCursor(shape);
    } else {
      QApplication::restoreOverrideCursor();
    }
  });
}

void TQtFrontend::SetBusyCursor(bool busy) {
  SetCursorShape(busy, busyCursor_, Qt::BusyCursor);
}
void TQtFrontend::SetWaitCursor(bool wait) {
  SetCursorShape(wait, waitCursor_, Qt::WaitCursor);
}

int64_t TQtFrontend::IdleTimeMs() {
  int64_t idle = INT64_MAX;
  RunOnMainThread([&] { idle = DesktopIdleTimeMs(); });  // the display connection belongs to the main thread
  return idle;
}

void TQtFrontend::Speak(const std::string& text) {
  SpeakText(ToQString(text), speechEngine_);
}

void TQtFrontend::ShowProgress(const std::string& message, int percent) {
  RunOnMainThread([&] { splash_.ShowProgress(ToQString(message), percent); });
}

void TQtFrontend::HideProgress() {
  RunOnMainThread([&] { splash_.hide(); });
}

void TQtFrontend::OpenUrl(const std::string& url) {
  RunOnMainThread([&] {
    // Addresses come from feeds: only web pages are opened, never a local file or another program's scheme.
    const QUrl target(ToQString(url));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != "http" && scheme != "https")) {
      AppendLog(FormatLocalDateTime(DateTimeNow()) + ": Not opening " + url + ": not a web address");
      return;
    }
    QDesktopServices::openUrl(target);
  });
}

QWidget* TQtFrontend::DialogParent() const {
  if (window_ != nullptr && window_->isVisible()) return window_;
  return nullptr;
}

bool TQtFrontend::AskYesNo(const std::string& question) {
  bool answer = false;
  RunOnMainThread([&] { answer = dialogs_.AskYesNo(DialogParent(), ToQString(question)); });
  return answer;
}

bool TQtFrontend::AskYesNoDefaultYes(const std::string& question) {
  bool answer = false;
  RunOnMainThread([&] { answer = dialogs_.AskYesNoDefaultYes(DialogParent(), ToQString(question)); });
  return answer;
}

void TQtFrontend::ShowMessage(const std::string& text) {
  RunOnMainThread([&] { dialogs_.ShowMessage(DialogParent(), ToQString(text)); });
}

}  // namespace fw
