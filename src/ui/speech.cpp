#include "ui/speech.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTextToSpeech>
#include <QTimer>
#include <memory>

#include "core/errors.h"

namespace fw {

namespace {
// The failures reach the main window's log, so they are translated in its context.
struct TText {
  Q_DECLARE_TR_FUNCTIONS(fw::TfrmMain)
};
// An engine that has not begun speaking by then never will (no audio device answering, for one).
constexpr int kStartTimeoutMs = 15000;
}  // namespace

void SpeakText(const QString& text, const QString& engine) {
  if (text.trimmed().isEmpty()) return;
  // A voice of its own per call, living on the calling thread with an event loop of its own, so the scan
  // thread can wait for the end of the speech without involving the window's thread.
  std::unique_ptr<QTextToSpeech> speech =
      engine.isEmpty() ? std::make_unique<QTextToSpeech>() : std::make_unique<QTextToSpeech>(engine);
  auto failure = [&speech](const QString& what) {
    const QString detail = speech->errorString();
    return EError((detail.isEmpty() ? what : what + ": " + detail).toStdString());
  };
  if (speech->state() == QTextToSpeech::Error) throw failure(TText::tr("No speech engine"));
  if (speech->availableVoices().isEmpty()) throw failure(TText::tr("No voice"));

  QEventLoop loop;
  bool started = false;
  bool finished = false;
  bool failed = false;
  QObject::connect(speech.get(), &QTextToSpeech::stateChanged, &loop, [&](QTextToSpeech::State state) {
    if (state == QTextToSpeech::Speaking) {
      started = true;
    } else if (state == QTextToSpeech::Error) {
      failed = true;
      loop.quit();
    } else if (state == QTextToSpeech::Ready && started) {
      finished = true;
      loop.quit();
    }
  });
  QObject::connect(speech.get(), &QTextToSpeech::errorOccurred, &loop, [&] {
    failed = true;
    loop.quit();
  });
  QTimer startGuard;
  startGuard.setSingleShot(true);
  QObject::connect(&startGuard, &QTimer::timeout, &loop, [&] {
    if (!started) loop.quit();
  });
  startGuard.start(kStartTimeoutMs);
  speech->say(text);
  if (speech->state() == QTextToSpeech::Speaking) started = true;
  if (speech->state() == QTextToSpeech::Error) failed = true;
  // The engine may have finished (or failed) inside say(); then there is nothing left to wait for.
  if (!failed && !finished) loop.exec();
  if (failed || speech->state() == QTextToSpeech::Error) throw failure(TText::tr("Speech failed"));
  if (!started) throw failure(TText::tr("Speech did not start"));
}

}  // namespace fw
