// The program entry of Feedwarden: the splash, the one-copy rule, the main window and its start-up.
#include <QApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/command_line.h"
#include "core/home_folder.h"
#include "core/home_lock.h"
#include "core/single_instance.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_frontend.h"
#include "ui/single_instance.h"
#include "ui/splash_screen.h"
#include "ui/startup.h"
#include "ui/termination_signals.h"

namespace {
// How long a second copy waits for the running copy to take its text.
constexpr int kHandOverTimeoutMs = 10000;
// How long the program waits for another program to let go of the home folder.
constexpr int kHomeLockWaitMs = 5000;
// How long a close at the end of the session waits for the main thread to come back to its event loop.
constexpr qint64 kAtRestWaitMs = 1500;
}  // namespace

int main(int argc, char** argv) {
  // The options answer before anything needs a display or another copy: their text is never a feed address.
  const fw::TCommandLine line =
      fw::ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  switch (line.action) {
    case fw::TCommandLineAction::ShowHelp:
      std::cout << fw::CommandLineHelp();
      return 0;
    case fw::TCommandLineAction::ShowVersion:
      std::cout << fw::CommandLineVersion();
      return 0;
    case fw::TCommandLineAction::UnknownOption:
      std::cerr << "feedwarden: unknown option " << line.option << " (see feedwarden --help)\n";
      return 2;
    case fw::TCommandLineAction::Run:
      break;
  }
  // From here on a signal that ends the session is remembered and ends the program cleanly at the next
  // step (before the start-up has changed anything, or through the close once it runs).
  const bool catchingSignals = fw::CatchTerminationSignals();

  QApplication app(argc, argv);
  QApplication::setApplicationName("Feedwarden");
  QGuiApplication::setDesktopFileName("org.feedwarden.Feedwarden");  // ties the windows to the launcher
  QApplication::setQuitOnLastWindowClosed(false);  // the program ends when the main window's close is done

  const std::string exeDir = fw::ExecutableFolder();
  const std::string installedDataDir =
      fw::FindInstalledDataDir(exeDir, [](const char* name) { return std::getenv(name); });
  // The windows speak the user's language where a translation is installed; Qt's own buttons too.
  QTranslator qtTranslator;
  if (qtTranslator.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTranslator);
  }
  QTranslator translator;
  if (translator.load(QLocale(), "feedwarden", "_",
                      QString::fromStdString(installedDataDir + "/translations"))) {
    QCoreApplication::installTranslator(&translator);
  }

  fw::TfrmSplashScreen splash;
  splash.show();
  splash.repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  // The command line's parameters joined by single blanks form one text: a feed address.
  const QString commandLineText = QApplication::arguments().mid(1).join(' ');
  const QString socketPath = QString::fromStdString(fw::SingleInstanceSocketPath());
  fw::TMessageBoxDialogs boxes;
  fw::TEndOfSessionDialogs dialogs(boxes);

  fw::TSingleInstanceServer server;
  if (!server.Listen(socketPath)) {
    if (fw::FirstCopyListening(socketPath)) {
      splash.hide();
      fw::ReleaseTerminationSignals();  // a second copy has nothing to save
      if (fw::TerminationRequested()) return 0;
      return fw::RunSecondCopy(socketPath, commandLineText, kHandOverTimeoutMs, std::cerr);
    }
    // No other copy, but no socket either: run alone, without taking hand-overs.
    std::cerr << "Feedwarden cannot listen on " << socketPath.toStdString()
              << "; later copies cannot hand their addresses to this one.\n";
  }

  fw::TQtFrontend frontend(dialogs, splash);
  fw::TAppState state(frontend);
  fw::TfrmMain window(state, dialogs);
  frontend.SetMainWindow(&window);
  QObject::connect(&server, &fw::TSingleInstanceServer::HandOver, &window, &fw::TfrmMain::HandOverReceived);
  QObject::connect(&window, &fw::TfrmMain::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  QObject::connect(&window, &fw::TfrmMain::Closing, &server, [&server] { server.SetAccepting(false); });

  fw::TStartupOptions options;
  options.home = fw::ChooseHomeFolder(exeDir, [](const char* name) { return std::getenv(name); });
  options.installedDataDir = installedDataDir;
  // feedwarden-scan, or a copy in another session, may be working on the same folder: wait a little for it.
  fw::THomeLock homeLock;
  if (!homeLock.Acquire(options.home, kHomeLockWaitMs)) {
    splash.hide();
    const std::string busy = fw::HomeFolderBusyMessage(options.home);
    std::cerr << "feedwarden: " << busy << "\n";
    dialogs.ShowMessage(nullptr, QString::fromStdString(busy));
    return 2;
  }
  // A signal cancels any open question at once. The close itself waits for the main thread to be back in
  // its own event loop, so that it never runs inside a question, a load or a save; until the start-up is
  // done it is not started at all (the start-up sees the signal and stops, see below).
  // Should something hold the main thread longer (speech still speaking, a window that refuses to close),
  // the close starts where it is after kAtRestWaitMs: ending late is worse than ending inside a wait.
  bool running = false;
  QElapsedTimer sinceSignal;
  std::function<void()> closeWhenAtRest = [&] {
    if (window.IsClosing()) return;
    if (!fw::MainThreadAtRest() && sinceSignal.elapsed() < kAtRestWaitMs) {
      fw::CancelModalWindows();  // one opened since
      QTimer::singleShot(20, &window, closeWhenAtRest);
      return;
    }
    window.CloseForSessionEnd();
  };
  fw::OnTerminationSignal(&state.terminating, [&] {
    fw::CancelModalWindows();
    if (!running) return;
    if (!sinceSignal.isValid()) sinceSignal.start();
    closeWhenAtRest();
  });
  if (!catchingSignals) {
    std::cerr << "feedwarden: cannot watch for the end of the session; a logout may lose the last changes\n";
  }
  if (fw::TerminationRequested()) return 0;
  if (!fw::RunStartupSequence(window, state, options, commandLineText)) return 1;
  if (fw::TerminationRequested()) {
    // Stopped before the scan began: nothing was changed, so nothing is saved or cleaned up. Later, the
    // scan may have changed the list, and the close saves it.
    if (window.ScanThread().Started()) window.CloseForSessionEnd();
    return 0;
  }

  window.show();
  running = true;
  return QApplication::exec();
}
