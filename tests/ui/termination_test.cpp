// The end of the session: the real program, sent SIGTERM, closes the way its window does and saves.
#include <QProcess>
#include <QtTest>
#include <csignal>

#include "core/single_instance.h"
#include "helpers/temp_dir.h"
#include "ui/single_instance.h"

class TerminationTest : public QObject {
  Q_OBJECT

 private slots:
  void aTerminationSignalClosesTheProgramAsItsWindowWould() {
    fwtest::TTempDir folder;
    const QString runtime = QString::fromStdString(folder.Path() + "/run");
    const QString home = QString::fromStdString(folder.Path() + "/home");
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A home with no feeds, so the program reaches no server.
    QVERIFY(QDir().mkpath(home));
    folder.Write("home/feedwarden.conf", "[main]\nfirstTime=false\ncheckForNewVersion=false\n");
    for (int signal : {SIGTERM, SIGINT}) {
      QFile::remove(home + "/window.conf");
      QProcess program;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("XDG_RUNTIME_DIR", runtime);
      env.insert("QT_QPA_PLATFORM", "offscreen");
      env.insert("FEEDWARDEN_HOME", home);
      program.setProcessEnvironment(env);
      program.start(FEEDWARDEN_PROGRAM, {});
      QVERIFY(program.waitForStarted());
      qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
      const QString socket = QString::fromStdString(fw::SingleInstanceSocketPath());
      QTRY_VERIFY_WITH_TIMEOUT(fw::FirstCopyListening(socket), 30000);
      QTest::qWait(
          3000);  // the start-up goes on after the socket listens; a signal before its end saves nothing
      ::kill(static_cast<pid_t>(program.processId()), signal);
      QVERIFY(program.waitForFinished(30000));
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QCOMPARE(program.exitCode(), 0);
      // The window's layout is saved only by the close.
      QVERIFY2(QFileInfo::exists(home + "/window.conf"), qPrintable(QString::number(signal)));
    }
  }
};

QTEST_MAIN(TerminationTest)
#include "termination_test.moc"
