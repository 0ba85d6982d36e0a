// The program's manual: the README installed with it, opened locally in the desktop's viewer for it.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace fw {

class TDialogs;

// Where the manual may be, first match wins: beside an installed program (<prefix>/share/doc/feedwarden),
// then the distribution's folders.
QStringList ManualCandidates();

// Opens the first candidate that exists as a file:// address through open (QDesktopServices::openUrl by
// default). When none exists, or nothing on the desktop opens it, a message says where the manual is.
void OpenManual(QWidget* parent, TDialogs& dialogs, const QStringList& candidates = ManualCandidates(),
                const std::function<bool(const QUrl&)>& open = {});

}  // namespace fw
