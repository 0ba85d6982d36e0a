/*
 * Turns SIGTERM, SIGINT and SIGHUP into an orderly close. The handler only sets atomic flags and
 * writes the signal number as one byte into a socket pair. A Qt socket notifier on the other end
 * drains that byte and runs the callback on the main thread. CatchTerminationSignals must run
 * before OnTerminationSignal so the pair exists. CancelModalWindows and MainThreadAtRest let the
 * callback free open dialogs and choose when to close, and TEndOfSessionDialogs answers without
 * waiting once signalled is set.
 */
#include "ui/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <csignal>
#include <iostream>

namespace fw {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};
// Holds the current run's stop flag once OnTerminationSignal has stored it; while it is null the
// handler sets only signalled.
std::atomic<std::atomic<bool>*> runStopFlag{nullptr};
std::atomic<bool> signalled{false};
// The signal handler stores these: they must not take a lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free);

extern "C" void WriteSignal(int signal) {
  signalled.store(true);
  if (std::atomic<bool>* stop = runStopFlag.load(); stop != nullptr) stop->store(true);
  const char byte = static_cast<char>(signal);
  // Nothing else is safe here; a full pipe already holds a close.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void SetAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls that the signal interrupts resume instead of failing with EINTR,
  // and the empty mask blocks no other signal while the handler runs.
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

bool CatchTerminationSignals() {
  // Non-blocking, so the handler's write never waits and the drain loop stops once the socket is
  // empty; close-on-exec keeps both ends out of programs started later.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return false;
  SetAction(WriteSignal);
  return true;
}

void ReleaseTerminationSignals() {
  SetAction(SIG_DFL);
}

void OnTerminationSignal(std::atomic<bool>* stopFlag, std::function<void()> onSignal) {
  runStopFlag = stopFlag;
  if (signalled) *stopFlag = true;  // caught before there was a run to stop
  // Without the socket pair there is nothing for the event loop to watch, so only the stop flag is
  // set.
  if (signalPipe[1] < 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
    char bytes[16];
    // Reads until the non-blocking socket reports nothing left, so signals that arrive close
    // together lead to one onSignal call.
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
    }
    onSignal();
  });
}

bool TerminationRequested() {
  return signalled.load();
}

void CancelModalWindows() {
  // A popup menu (the tray's, a context menu) goes first; closing one may show the one below it.
  for (int guard = 0; guard < 16 && QApplication::activePopupWidget() != nullptr; ++guard) {
    QApplication::activePopupWidget()->close();
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || !widget->isModal()) continue;
    // reject() makes a running exec() return Rejected, as a cancel would; other modal windows are
    // only closed.
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
      dialog->reject();
    } else {
      widget->close();
    }
  }
}

bool MainThreadAtRest() {
  // A modal dialog's exec() or a nested wait adds an event-loop level, so a level above 1 means
  // the main thread is inside one.
  return QThread::currentThread()->loopLevel() <= 1 && !TStepLettingEventsThrough::Any() &&
         QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr;
}

bool TEndOfSessionDialogs::AskYesNo(QWidget* parent, const QString& question) {
  if (TerminationRequested()) return false;
  const bool yes = inner_.AskYesNo(parent, question);
  return yes && !TerminationRequested();
}

bool TEndOfSessionDialogs::AskYesNoDefaultYes(QWidget* parent, const QString& question) {
  if (TerminationRequested()) return true;
  const bool yes = inner_.AskYesNoDefaultYes(parent, question);
  return yes || TerminationRequested();
}

void TEndOfSessionDialogs::ShowMessage(QWidget* parent, const QString& text) {
  if (!TerminationRequested()) {
    inner_.ShowMessage(parent, text);
    return;
  }
  std::cerr << "feedwarden: " << text.toStdString() << "\n";
}

QString TEndOfSessionDialogs::AskOpenFileName(QWidget* parent, const QString& filter) {
  if (TerminationRequested()) return {};
  const QString name = inner_.AskOpenFileName(parent, filter);
  return TerminationRequested() ? QString() : name;
}

QString TEndOfSessionDialogs::AskSaveFileName(QWidget* parent, const QString& suggested,
                                              const QString& filter) {
  if (TerminationRequested()) return {};
  const QString name = inner_.AskSaveFileName(parent, suggested, filter);
  return TerminationRequested() ? QString() : name;
}

QString TEndOfSessionDialogs::AskText(QWidget* parent, const QString& title, const QString& prompt) {
  if (TerminationRequested()) return {};
  const QString text = inner_.AskText(parent, title, prompt);
  return TerminationRequested() ? QString() : text;
}

int TEndOfSessionDialogs::RunModal(QDialog& dialog) {
  if (TerminationRequested()) return QDialog::Rejected;
  const int result = inner_.RunModal(dialog);
  return TerminationRequested() ? int(QDialog::Rejected) : result;
}

}  // namespace fw
