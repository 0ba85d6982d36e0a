/*
 * Finds the manual and opens it in the desktop's viewer, or says why it could not.
 * ManualCandidates lists the possible paths in order. OpenManual stops at the first path that is
 * an existing file, so later candidates are not tried even when that one fails to open.
 */
#include "ui/manual.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "ui/dialogs.h"

namespace fw {

namespace {
constexpr const char* kManualName = "README.md";
constexpr const char* kDocFolder = "share/doc/feedwarden";
}  // namespace

QStringList ManualCandidates() {
  const QString exeDir = QCoreApplication::applicationDirPath();
  // The program in /opt/fw/bin gives /opt/fw/share/doc/feedwarden/README.md, since cleanPath drops
  // "bin/..".
  return {QDir::cleanPath(exeDir + "/../" + kDocFolder + "/" + kManualName),
          QStringLiteral("/usr/%1/%2").arg(kDocFolder, kManualName),
          QStringLiteral("/usr/local/%1/%2").arg(kDocFolder, kManualName)};
}

void OpenManual(QWidget* parent, TDialogs& dialogs, const QStringList& candidates,
                const std::function<bool(const QUrl&)>& open) {
  for (const QString& path : candidates) {
    if (!QFileInfo(path).isFile()) continue;
    const QUrl url = QUrl::fromLocalFile(path);
    // An empty open falls back to QDesktopServices.
    const bool opened = open ? open(url) : QDesktopServices::openUrl(url);
    if (!opened) {
      dialogs.ShowMessage(parent,
                          QCoreApplication::translate("fw::TfrmMain",
                                                      "The manual is the file %1; nothing on this desktop "
                                                      "would open it.")
                              .arg(QDir::toNativeSeparators(path)));
    }
    // Stops at the first existing file, whether or not it opened.
    return;
  }
  dialogs.ShowMessage(
      parent, QCoreApplication::translate("fw::TfrmMain",
                                          "The manual (%1) was not found. A Feedwarden installation "
                                          "keeps it in /usr/%2; it is also the README.md of the source.")
                  .arg(kManualName, kDocFolder));
}

}  // namespace fw
