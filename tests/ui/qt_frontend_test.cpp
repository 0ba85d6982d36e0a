// The Qt front end: work from other threads runs on the main thread, errors come back, the log pane.
#include <QPlainTextEdit>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

#include "core/errors.h"
#include "ui/close_sequence.h"
#include "ui_rig.h"

class QtFrontendTest : public QObject {
  Q_OBJECT

 private slots:
  void workFromAnotherThreadRunsOnTheMainThreadAndIsWaitedFor() {
    fwtest::TUiRig rig;
    QThread* ranOn = nullptr;
    std::atomic<bool> returned{false};
    bool ranBeforeReturn = false;
    std::string error;
    std::thread scan([&] {
      rig.frontend.RunOnMainThread([&] { ranOn = QThread::currentThread(); });
      ranBeforeReturn = ranOn != nullptr;
      try {
        rig.frontend.RunOnMainThread([] { throw fw::EError("from the main thread"); });
      } catch (const fw::EError& e) {
        error = e.what();
      }
      returned = true;
    });
    QTRY_VERIFY(returned);
    scan.join();
    QCOMPARE(ranOn, QThread::currentThread());
    QVERIFY(ranBeforeReturn);
    QCOMPARE(error, std::string("from the main thread"));
  }

  void onTheMainThreadWorkRunsAtOnce() {
    fwtest::TUiRig rig;
    bool ran = false;
    rig.frontend.RunOnMainThread([&] { ran = true; });
    QVERIFY(ran);
  }

  void theLogPaneIsClearedWhenItHoldsMoreThan10000Lines() {
    fwtest::TUiRig rig;
    auto* log = rig.window->findChild<QPlainTextEdit*>("txtResults");
    for (int i = 1; i <= 10001; ++i) rig.frontend.AppendLog("line " + std::to_string(i));
    QCOMPARE(log->blockCount(), 10001);
    rig.frontend.AppendLog("after the clearing");
    QCOMPARE(log->toPlainText(), QString("after the clearing"));
  }

  // The scan thread logs while it holds data.lock, which the main thread may be waiting for: a line is handed
  // over without waiting. Here the main thread does not serve its events until the thread has ended, which
  // would never happen if logging waited for it.
  void logLinesFromTheScanThreadArriveInOrderWithoutWaiting() {
    fwtest::TUiRig rig;
    std::thread scan([&] {
      std::lock_guard lock(rig.state.data.lock);
      for (int i = 0; i < 50; ++i) rig.state.Log("scan line " + std::to_string(i));
    });
    scan.join();
    auto* log = rig.window->findChild<QPlainTextEdit*>("txtResults");
    QTRY_COMPARE(log->blockCount(), 50);
    const QStringList lines = log->toPlainText().split('\n');
    for (int i = 0; i < 50; ++i) QVERIFY(lines[i].endsWith(": scan line " + QString::number(i)));
  }

  void progressGoesToTheSplash() {
    fwtest::TUiRig rig;
    rig.frontend.ShowProgress("Saving articles, please wait...", 40);
    QVERIFY(rig.splash.isVisible());
    QCOMPARE(rig.splash.Message(), QString("Saving articles, please wait..."));
    QCOMPARE(rig.splash.Percent(), 40);
    rig.frontend.HideProgress();
    QVERIFY(!rig.splash.isVisible());
  }
};

QTEST_MAIN(QtFrontendTest)
#include "qt_frontend_test.moc"
