// One copy per user: the first copy's socket, a second copy's hand-over, and a first copy that is silent.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <sstream>

#include "core/single_instance.h"
#include "helpers/temp_dir.h"
#include "ui/single_instance.h"
#include "ui_rig.h"

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private:
  fwtest::TTempDir runtime_;
  QString path_;

  // The real program as a second copy in the test's session, with a home folder it must never make.
  void StartSecondCopy(QProcess& second, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.Path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("FEEDWARDEN_HOME", QString::fromStdString(runtime_.Path() + "/home-never-made"));
    second.setProcessEnvironment(env);
    second.start(FEEDWARDEN_PROGRAM, arguments);
  }

 private slots:
  void init() {
    // A runtime folder of the test's own, so no running Feedwarden of the user is disturbed.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.Path()));
    path_ = QString::fromStdString(fw::SingleInstanceSocketPath());
    QVERIFY(path_.startsWith(QString::fromStdString(runtime_.Path())));
    QLocalServer::removeServer(path_);
  }

  void aSecondCopyHandsOverItsArgumentsJoinedByBlanks() {
    fw::TSingleInstanceServer first;
    QVERIFY(first.Listen(path_));
    QSignalSpy handOvers(&first, &fw::TSingleInstanceServer::HandOver);
    QProcess second;
    StartSecondCopy(second, {"a", "b"});
    QTRY_COMPARE_WITH_TIMEOUT(handOvers.size(), 1, 30000);
    QCOMPARE(handOvers.at(0).at(0).toString(), QString("a b"));
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.exitCode(), 0);
    // The second copy made no home folder: it never got as far as a main window.
    QVERIFY(!QFileInfo::exists(QString::fromStdString(runtime_.Path() + "/home-never-made")));
  }

  void theSocketIsTheUsersAlone() {
    fw::TSingleInstanceServer first;
    QVERIFY(first.Listen(path_));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(path_).permissions() & others, QFile::Permissions());
  }

  void onlyOneCopyListensAndADeadCopysSocketIsReplaced() {
    {
      // The socket file of a copy that died: bound, never unlinked.
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      const QByteArray p = path_.toUtf8();
      std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()) + 1);
      QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      ::close(fd);
    }
    QVERIFY(QFileInfo::exists(path_));
    fw::TSingleInstanceServer first;
    QVERIFY(first.Listen(path_));
    fw::TSingleInstanceServer second;
    QVERIFY(!second.Listen(path_));
    QVERIFY(fw::FirstCopyListening(path_));
  }

  // Started again from the launcher: the running window comes forward and the second copy ends quietly.
  void aSecondCopyWithNoAddressHandsOverNothingAndEndsQuietly() {
    fw::TSingleInstanceServer first;
    QVERIFY(first.Listen(path_));
    QSignalSpy handOvers(&first, &fw::TSingleInstanceServer::HandOver);
    QProcess second;
    StartSecondCopy(second, {});
    QTRY_COMPARE_WITH_TIMEOUT(handOvers.size(), 1, 30000);
    QCOMPARE(handOvers.at(0).at(0).toString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardError(), QByteArray());
  }

  void aSecondCopyWhoseFirstCopyDoesNotAnswerEndsAndSaysSo() {
    QLocalServer silent;  // accepts connections, never reads or answers
    QVERIFY(silent.listen(path_));
    std::ostringstream err;
    QCOMPARE(fw::RunSecondCopy(path_, "http://a.example/rss", 300, err), 1);
    QVERIFY(err.str().find("did not answer") != std::string::npos);
  }

  // A closing program has already asked about unsaved feeds: a feed handed over now would be lost, so the
  // second copy is told so and fails visibly.
  void aClosingCopyRefusesAHandOverAndTheSecondCopySaysSo() {
    fw::TSingleInstanceServer first;
    QVERIFY(first.Listen(path_));
    first.SetAccepting(false);
    QSignalSpy handOvers(&first, &fw::TSingleInstanceServer::HandOver);
    QProcess second;
    StartSecondCopy(second, {"http://late.example/rss"});
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(QString::fromUtf8(second.readAllStandardError()).contains("is closing and did not take"));
    QCOMPARE(handOvers.size(), 0);
  }

  void anOversizedHandOverIsRefused() {
    fw::TSingleInstanceServer first;
    QVERIFY(first.Listen(path_));
    QSignalSpy handOvers(&first, &fw::TSingleInstanceServer::HandOver);
    QLocalSocket client;
    client.connectToServer(path_);
    QVERIFY(client.waitForConnected(1000));
    const char head[4] = {'\x7f', '\xff', '\xff', '\xff'};
    client.write(head, 4);
    client.flush();
    QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(handOvers.size(), 0);
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
