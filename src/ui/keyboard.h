// The main window's keys: the standard shortcuts of the desktop, the one-key article commands, and the text
// of Help > Keyboard shortcuts that lists them.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QKeyEvent;
class QWidget;

namespace fw {

// The commands bound to the desktop's standard keys.
enum class TStandardCommand { Quit, Find, ScanAllNow, Preferences, DeleteFeed };

// The desktop's keys for the command, and always our own fixed key too, so that what Help lists works on
// every desktop (some bind no Quit or Preferences key at all).
QList<QKeySequence> CommandKeys(TStandardCommand command);

// What a key pressed in the main window does to the article list and the shown article.
enum class TArticleKey { None, Next, Previous, NextUnread, OpenLink, ToggleKeep, Rate };
struct TArticleKeyCommand {
  TArticleKey action = TArticleKey::None;
  int rating = 0;  // for Rate: -10..-1 or +1..+10
};

// J/N next, K/P previous, Space next unread, Enter/O open the link, S or Ctrl+D keep, digits rate.
// Digits rate +1..+10 (0 is +10) and Alt with a digit -1..-10: Shift with a digit gives a symbol on most
// layouts, so it cannot carry the sign; a digit that needs Shift on the layout (AZERTY) still rates up.
TArticleKeyCommand ArticleKeyCommand(const QKeyEvent& key);

// Whether the focused control needs that key itself: every key while the reader types in a text field or
// walks the menu bar, Space and Enter on a button or a drop-down list.
bool ControlOwnsKey(const QWidget* focus, const QKeyEvent& key);

// Whether Shift and Alt are both held once this key is down, whichever of them came first.
bool ShiftAndAltHeld(const QKeyEvent& key);

// The list Help > Keyboard shortcuts shows.
QString KeyboardShortcutsText();

}  // namespace fw
