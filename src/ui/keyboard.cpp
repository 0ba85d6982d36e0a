/*
 * Maps the program's standard commands to keys and sorts key presses in the article list and
 * article into commands. CommandKeys joins the platform's standard binding for a command with a
 * fixed key of the program's own, and the help text names that fixed key. ArticleKeyCommand turns
 * digits, plain letters, Space and Enter into ratings and movements. ControlOwnsKey says when the
 * focused control keeps a key for itself. ShiftAndAltHeld evens out how platforms report a held
 * Shift and Alt.
 */
#include "ui/keyboard.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>

namespace fw {

namespace {

// Help > Keyboard shortcuts is the main window's: its lines are translated in the window's context, one text
// a line.
struct TText {
  Q_DECLARE_TR_FUNCTIONS(fw::TfrmMain)
};

// The platform's standard key for each command; a value outside the listed cases falls through to
// UnknownKey.
QKeySequence::StandardKey StandardKeyOf(TStandardCommand command) {
  switch (command) {
    case TStandardCommand::Quit:
      return QKeySequence::Quit;
    case TStandardCommand::Find:
      return QKeySequence::Find;
    case TStandardCommand::ScanAllNow:
      return QKeySequence::Refresh;
    case TStandardCommand::Preferences:
      return QKeySequence::Preferences;
    case TStandardCommand::DeleteFeed:
      return QKeySequence::Delete;
  }
  return QKeySequence::UnknownKey;
}

// A fixed key for each command, so that every command has at least this one key, whatever the
// platform binds to its standard key.
QKeySequence OwnKeyOf(TStandardCommand command) {
  switch (command) {
    case TStandardCommand::Quit:
      return QKeySequence(Qt::CTRL | Qt::Key_Q);
    case TStandardCommand::Find:
      return QKeySequence(Qt::CTRL | Qt::Key_F);
    case TStandardCommand::ScanAllNow:
      return QKeySequence(Qt::Key_F5);
    case TStandardCommand::Preferences:
      return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case TStandardCommand::DeleteFeed:
      return QKeySequence(Qt::Key_Delete);
  }
  return {};
}

bool IsTextField(const QWidget* focus) {
  if (qobject_cast<const QLineEdit*>(focus) != nullptr ||
      qobject_cast<const QAbstractSpinBox*>(focus) != nullptr) {
    return true;
  }
  // A combo box that cannot be typed into is no text field; it keeps only Space and Enter, through
  // the check below.
  if (const auto* list = qobject_cast<const QComboBox*>(focus)) return list->isEditable();
  if (const auto* text = qobject_cast<const QPlainTextEdit*>(focus)) return !text->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
  return false;
}

}  // namespace

QList<QKeySequence> CommandKeys(TStandardCommand command) {
  // The own key is added only when the platform's list lacks it. For example, if Find's platform
  // bindings already hold Ctrl+F, it is not listed twice.
  QList<QKeySequence> keys = QKeySequence::keyBindings(StandardKeyOf(command));
  const QKeySequence own = OwnKeyOf(command);
  if (!keys.contains(own)) keys.append(own);
  return keys;
}

TArticleKeyCommand ArticleKeyCommand(const QKeyEvent& key) {
  // With the keypad flag cleared, the keypad's digits and Enter count like the main keys: keypad 3
  // with nothing else held gives Rate 3.
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  const int code = key.key();
  if (code >= Qt::Key_0 && code <= Qt::Key_9) {
    // 1..9 are one to nine and 0 is ten, in the order the keys lie on the keyboard.
    const int value = code == Qt::Key_0 ? 10 : code - Qt::Key_0;
    // Alt gives the negative rating: Alt+0 gives Rate -10, Alt+4 gives Rate -4.
    if (mods == Qt::AltModifier) return {TArticleKey::Rate, -value};
    // A digit reported with Shift still rates upward; any other modifier, such as Ctrl+5, ends in
    // the default command.
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) return {TArticleKey::Rate, value};
    return {};
  }
  // Only Ctrl+D means something with Ctrl; any other Ctrl key gives None with value 0.
  if (mods == Qt::ControlModifier)
    return {code == Qt::Key_D ? TArticleKey::ToggleKeep : TArticleKey::None, 0};
  // Letters count only when no modifier is held, so Alt+J or Shift+N do nothing here.
  if (mods != Qt::NoModifier) return {};
  switch (code) {
    case Qt::Key_J:
    case Qt::Key_N:
      return {TArticleKey::Next, 0};
    case Qt::Key_K:
    case Qt::Key_P:
      return {TArticleKey::Previous, 0};
    case Qt::Key_Space:
      return {TArticleKey::NextUnread, 0};
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_O:
      return {TArticleKey::OpenLink, 0};
    case Qt::Key_S:
      return {TArticleKey::ToggleKeep, 0};
    default:
      return {};
  }
}

// True when the focused control, not the article commands, should get the key. Text fields and the
// menu bar keep every key. Buttons and combo boxes keep only the keys that activate them: with a
// button focused, Space gives true and J gives false.
bool ControlOwnsKey(const QWidget* focus, const QKeyEvent& key) {
  if (focus == nullptr) return false;
  // The menu bar, while the reader walks it from the keyboard, takes letters as its mnemonics.
  if (IsTextField(focus) || qobject_cast<const QMenuBar*>(focus) != nullptr) return true;
  const bool activates =
      key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  return activates && (qobject_cast<const QAbstractButton*>(focus) != nullptr ||
                       qobject_cast<const QComboBox*>(focus) != nullptr);
}

bool ShiftAndAltHeld(const QKeyEvent& key) {
  // The modifiers of a modifier key's own press may or may not include it, depending on the platform.
  Qt::KeyboardModifiers mods = key.modifiers();
  if (key.key() == Qt::Key_Shift) mods |= Qt::ShiftModifier;
  if (key.key() == Qt::Key_Alt) mods |= Qt::AltModifier;
  // X11 keyboards turn Alt pressed while Shift is held into Meta (the Alt key's shifted level).
  if (key.key() == Qt::Key_Meta && mods.testFlag(Qt::ShiftModifier)) mods |= Qt::AltModifier;
  return mods.testFlag(Qt::ShiftModifier) && mods.testFlag(Qt::AltModifier);
}

QString KeyboardShortcutsText() {
  // Each help line that names a key gets the command's own key, written in the platform's native
  // form, in place of %1.
  const auto withKey = [](const QString& text, TStandardCommand command) {
    return text.arg(OwnKeyOf(command).toString(QKeySequence::NativeText));
  };
  const QStringList lines = {
      TText::tr("In the article list and the article:"),
      TText::tr("J or N: next article"),
      TText::tr("K or P: previous article"),
      TText::tr("Space: next unread article"),
      TText::tr("Enter or O: open the article in the browser"),
      TText::tr("S or Ctrl+D: keep or unkeep the article"),
      TText::tr("1 ... 9, 0: rate the article +1 ... +9, +10"),
      TText::tr("Alt+1 ... Alt+9, Alt+0: rate the article -1 ... -9, -10"),
      QString(),
      TText::tr("Anywhere in the main window:"),
      withKey(TText::tr("%1: filter the list (it follows as you type; Enter filters at once)"),
              TStandardCommand::Find),
      withKey(TText::tr("%1: scan all feeds now"), TStandardCommand::ScanAllNow),
      withKey(TText::tr("%1: the configuration window"), TStandardCommand::Preferences),
      withKey(TText::tr("%1: exit"), TStandardCommand::Quit),
      withKey(TText::tr("%1 in the feed list: delete the chosen feed (it asks first)"),
              TStandardCommand::DeleteFeed),
      TText::tr("Tab, Shift+Tab: move between the feed list, the filters, the article list and the article"),
      TText::tr("Alt+underlined letter: a menu, a menu item or a button")};
  // The empty line in the list becomes a blank line between the two groups once the lines are
  // joined by newlines.
  return lines.join('\n');
}

}  // namespace fw
