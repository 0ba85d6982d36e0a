// The desktop notification over D-Bus, against a notification service of the test's own on a private bus:
// what is sent, a click coming back, a notification replacing the last one, and the availability check.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "helpers/temp_dir.h"
#include "ui/desktop_notifier.h"

namespace {

// Records what it is asked to show, as the desktop's notification service would.
class TFakeService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct TCall {
    uint replaces;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
  };
  QList<TCall> calls;

 public slots:
  // Exported as a D-Bus method through ExportAllSlots under the interface named in Q_CLASSINFO.
  // The unnamed parameters are the app name, icon and timeout, which the tests never check. It
  // always returns 7, so the test can check that the next notification asks to replace 7 and that
  // only an ActionInvoked for 7 counts as a click.
  uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int) {
    calls.append({replaces, summary, body, actions, hints});
    return 7;
  }
};

// Stands in for the notifier used when no service answers. It reports itself available, records
// each title it shows and says it needs the tray icon, so the test can see TFreedesktopNotifier
// pass these answers through.
class TFakeFallback : public fw::TDesktopNotifier {
 public:
  bool Available() const override { return true; }
  void Notify(const QString& title, const QString&) override { shown.append(title); }
  bool NeedsTrayIcon() const override { return true; }
  QStringList shown;
};

}  // namespace

class DesktopNotifierTest : public QObject {
  Q_OBJECT

 private:
  fwtest::TTempDir folder_;
  QProcess daemon_;
  QString address_;

 private slots:
  // Runs a private dbus-daemon with a socket in the temporary folder and a policy that allows
  // every send, receive and name, so the tests never touch the user's session bus. The whole case
  // is skipped where no dbus-daemon is installed.
  void initTestCase() {
    const QString program = QStandardPaths::findExecutable("dbus-daemon");
    if (program.isEmpty()) QSKIP("dbus-daemon is not installed (Debian package dbus-daemon)");
    const std::string config = folder_.Write(
        "bus.conf",
        "<busconfig><type>session</type><listen>unix:dir=" + folder_.Path() +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
    // --print-address makes the daemon write its bus address as one line on stdout. --nofork keeps
    // it the child that cleanupTestCase terminates.
    daemon_.start(program,
                  {"--nofork", "--print-address", "--config-file=" + QString::fromStdString(config)});
    QVERIFY(daemon_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), 10000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
  }

  void cleanupTestCase() {
    daemon_.terminate();
    daemon_.waitForFinished();
  }

  void aNotificationGoesToTheServiceAndItsClickComesBack() {
    // Two connections to one bus under different names: one plays the desktop that owns the
    // notification service, the other the program.
    QDBusConnection desktop = QDBusConnection::connectToBus(address_, "desktop");
    QDBusConnection program = QDBusConnection::connectToBus(address_, "program");
    QVERIFY(desktop.isConnected() && program.isConnected());
    fw::TFreedesktopNotifier notifier(program);
    // The service is looked up at each call. So the same notifier answers false here, true once
    // the name is registered, and false again after it is dropped.
    QVERIFY(!notifier.Available());  // no service yet

    TFakeService service;
    QVERIFY(
        desktop.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    QVERIFY(desktop.registerService("org.freedesktop.Notifications"));
    QVERIFY(notifier.Available());
    QVERIFY(!notifier.NeedsTrayIcon());
    int clicks = 0;
    notifier.clicked = [&clicks] { ++clicks; };

    notifier.Notify("Feedwarden: 2 new articles", "Harbour festival");
    QTRY_COMPARE(service.calls.size(), 1);
    const TFakeService::TCall first = service.calls.at(0);
    QCOMPARE(first.summary, QString("Feedwarden: 2 new articles"));
    QCOMPARE(first.body, QString("Harbour festival"));
    QCOMPARE(first.replaces, 0u);
    QCOMPARE(first.actions.value(0), QString("default"));  // a click on the body
    QCOMPARE(first.hints.value("desktop-entry").toString(), QString("org.feedwarden.Feedwarden"));
    // The service's reply carrying id 7 reaches the notifier asynchronously. Without this wait the
    // second Notify could still carry 0 instead of 7.
    QTest::qWait(100);  // the service's answer names the notification on screen
    notifier.Notify("Feedwarden: 3 new articles", "Ferry timetable");
    QTRY_COMPARE(service.calls.size(), 2);
    QCOMPARE(service.calls.at(1).replaces, 7u);

    // Emits ActionInvoked from the desktop's connection, as the service does when the user clicks.
    auto invoke = [&desktop](uint id, const QString& action) {
      QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "ActionInvoked");
      signal << id << action;
      QVERIFY(desktop.send(signal));
    };
    // Id 8 must be ignored and id 7 counted. The later wait shows that no second click arrives, so
    // the count stays at 1.
    invoke(8, "default");  // another program's notification
    invoke(7, "default");
    QTRY_COMPARE(clicks, 1);
    QTest::qWait(100);
    QCOMPARE(clicks, 1);

    desktop.unregisterService("org.freedesktop.Notifications");
    QVERIFY(!notifier.Available());
  }

  // Without the service the tray's balloon stands in, and like the balloon it needs the tray icon.
  void withoutTheServiceTheFallbackShows() {
    // No service owns the name at this point, since the test before unregistered it, so the
    // notifier turns to its fallback.
    QDBusConnection program = QDBusConnection::connectToBus(address_, "alone");
    auto owned = std::make_unique<TFakeFallback>();
    TFakeFallback* fallback = owned.get();
    fw::TFreedesktopNotifier notifier(program, std::move(owned));
    QVERIFY(notifier.Available());
    QVERIFY(notifier.NeedsTrayIcon());
    notifier.Notify("Feedwarden: 1 new article", "x");
    QCOMPARE(fallback->shown, QStringList{"Feedwarden: 1 new article"});
    int clicks = 0;
    notifier.clicked = [&clicks] { ++clicks; };
    // A click on the fallback reaches the clicked callback that was set on the outer notifier.
    fallback->clicked();
    QCOMPARE(clicks, 1);
  }
};

QTEST_MAIN(DesktopNotifierTest)
#include "desktop_notifier_test.moc"
