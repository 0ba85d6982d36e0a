// Every text the windows show goes through Qt's translation: a finder over the desktop program's sources
// reports each string literal that reads as words to a person and is not inside tr() or translate().
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One string literal found in a source: its text with each backslash dropped and the character
// after it kept, and the line on which its opening quote stands.
struct TLiteral {
  std::string text;
  int line = 0;
  // Copied from the scanner's stack of open parentheses, so a plain group shows up as an empty
  // name among the calls.
  std::vector<std::string> calls;  // the calls the literal is an argument of, innermost last
  bool streamed = false;           // written with << (console output, not a window)
};

// The functions whose string arguments are translated, or never shown to a person: names of objects and
// icons, settings keys, file names, log and console lines, style sheets, fonts, key sequences, D-Bus names.
const std::set<std::string> kTranslating = {"tr", "translate", "QT_TR_NOOP", "QT_TRANSLATE_NOOP",
                                            "QT_TR_N_NOOP"};
// Matched by bare name only, so "value" exempts a call named value on any object, and Exempt
// checks every enclosing call, not just the innermost.
const std::set<std::string> kNotShown = {"setObjectName",
                                         "findChild",
                                         "setValue",
                                         "value",
                                         "contains",
                                         "remove",
                                         "beginGroup",
                                         "Log",
                                         "LogLine",
                                         "AppendLog",
                                         "qWarning",
                                         "qDebug",
                                         "qInfo",
                                         "qCritical",
                                         "setFamily",
                                         "QIcon",
                                         "fromTheme",
                                         "QFile",
                                         "QFileInfo",
                                         "QDir",
                                         "QUrl",
                                         "setStyleSheet",
                                         "QKeySequence",
                                         "setProperty",
                                         "property",
                                         "QRegularExpression",
                                         "setDesktopFileName",
                                         "setApplicationName",
                                         "setOrganizationName",
                                         "QLatin1String",
                                         "QLatin1Char",
                                         "qputenv",
                                         "qgetenv",
                                         "startDetached",
                                         "QProcess",
                                         "setPath",
                                         "setScheme",
                                         "setQueryItems",
                                         "load",
                                         "connect",
                                         "createMethodCall",
                                         "createSignal"};

// The cast keeps bytes above 127, such as UTF-8 text, from reaching isalnum as negative values.
bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Reads a C++ source: string literals with the calls around them; comments and character literals skipped.
std::vector<TLiteral> ReadLiterals(const std::string& source) {
  std::vector<TLiteral> literals;
  // tr("x") pushes "tr" and (a + b) pushes "", because each '(' takes whatever word came just
  // before it.
  std::vector<std::string> open;  // the name before each open parenthesis ("" for a plain group)
  int line = 1;
  std::string lastWord;
  bool streaming = false;  // the statement so far writes to a stream
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '\n') {
      ++line;
    } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      while (i < source.size() && source[i] != '\n') ++i;
      // The loop stops on the newline and the for's ++i steps past it, so the '\n' branch never
      // sees it and the line is counted here.
      ++line;
    } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
      for (i += 2; i + 1 < source.size() && !(source[i] == '*' && source[i + 1] == '/'); ++i)
        line += source[i] == '\n';
      ++i;
    } else if (c == '\'') {
      // A backslash skips the next character, so '\'' ends at its own closing quote and '"' never
      // opens a string.
      for (++i; i < source.size() && source[i] != '\''; ++i) i += source[i] == '\\';
    } else if (c == '"') {
      TLiteral literal;
      literal.line = line;
      literal.calls = open;
      // The flag is taken when the literal starts, so a literal that comes before the first << of
      // a statement is not counted as streamed.
      literal.streamed = streaming;
      for (++i; i < source.size() && source[i] != '"'; ++i) {
        // Escapes are not decoded: "\"" gives the text ", and "\n" gives n.
        if (source[i] == '\\') ++i;
        literal.text += source[i];
      }
      // A preprocessor line (#include "...") is no text.
      const size_t lineStart = source.rfind('\n', i);
      // rfind starts at the closing quote and finds the newline before the literal's line, and the
      // first non-blank character of that line decides whether it is a preprocessor line.
      const size_t firstChar =
          source.find_first_not_of(" \t", lineStart == std::string::npos ? 0 : lineStart + 1);
      if (firstChar == std::string::npos || source[firstChar] != '#') literals.push_back(std::move(literal));
      // Clearing the word keeps a literal from being taken as the name of a call that follows it.
      lastWord.clear();
    } else if (IsIdentifierChar(c)) {
      // '::' and '->' clear the word at the last branch, so QCoreApplication::translate( and
      // button->setText( push just "translate" and "setText".
      if (i == 0 || !IsIdentifierChar(source[i - 1])) lastWord.clear();
      lastWord += c;
    } else if (c == '(') {
      open.push_back(lastWord);
      lastWord.clear();
    } else if (c == ')') {
      // A stray ')' with nothing open is ignored rather than popping an empty stack.
      if (!open.empty()) open.pop_back();
      lastWord.clear();
    } else if (c == ';' || c == '{' || c == '}') {
      open.clear();  // a statement's end closes whatever a macro left open
      lastWord.clear();
      streaming = false;
    } else if (c == '<' && i + 1 < source.size() && source[i + 1] == '<') {
      // Every literal after << up to the next ; { or } counts as console output, as in std::cerr
      // << "feedwarden: unknown option ".
      streaming = true;
      ++i;
      lastWord.clear();
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      // Whitespace is not matched here, so "tr (" still pushes "tr".
      lastWord.clear();
    }
  }
  return literals;
}

// Words for a person: a blank between letters, or a capitalised word ("Delete", "Feeds..."), markup
// aside. Keys, names of objects and paths ("lvFeeds", "feed.1.url", "/icons/x.svg") are not, nor the
// program's name.
bool ReadsAsWords(const std::string& markup) {
  // Everything from '<' through '>' is dropped, so "<a href=\"%1\">%1</a>" leaves "%1%1", which
  // has no letters and is rejected.
  std::string text;
  bool inTag = false;
  for (char c : markup) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false;
  }
  if (text == "Feedwarden") return false;
  int letters = 0;
  for (char c : text) letters += std::isalpha(static_cast<unsigned char>(c)) != 0;
  if (letters < 2) return false;
  // Rejects anything holding a scheme separator, and any text starting with '/'.
  if (text.find("://") != std::string::npos || text.find('/') == 0) return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == ' ' && std::isalpha(static_cast<unsigned char>(text[i - 1])) != 0 &&
        std::isalpha(static_cast<unsigned char>(text[i + 1])) != 0) {
      // "Scan all now" matches at i = 4, where 'n' and 'a' surround the blank.
      return true;
    }
  }
  // Leading '&' mnemonics are skipped: "&Delete" gives start = 1, then 'D' upper and 'e' lower,
  // and every later character is a letter, so it reads as words. If the text were all '&', npos +
  // 1 wraps to 0 and the test fails.
  const size_t start = text.find_first_not_of("&");
  return start + 1 < text.size() && std::isupper(static_cast<unsigned char>(text[start])) != 0 &&
         std::islower(static_cast<unsigned char>(text[start + 1])) != 0 &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), [](char c) {
           // "OK" fails because its second letter is not lowercase. "lvFeeds" fails because it
           // starts in lowercase, and "feed.1.url" fails for the same reason.
           return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == ' ' || c == '.' || c == ':' ||
                  c == '?' || c == '&' || c == '!';
         });
}

bool Exempt(const TLiteral& literal) {
  return std::any_of(literal.calls.begin(), literal.calls.end(), [](const std::string& call) {
    return kTranslating.count(call) != 0 || kNotShown.count(call) != 0;
  });
}

std::vector<std::string> Untranslated(const std::string& source, const std::string& name) {
  std::vector<std::string> found;
  for (const TLiteral& literal : ReadLiterals(source)) {
    // A literal is reported only when it reads as words, was not written with <<, and no enclosing
    // call exempts it.
    if (ReadsAsWords(literal.text) && !literal.streamed && !Exempt(literal)) {
      found.push_back(name + ":" + std::to_string(literal.line) + ": \"" + literal.text + "\"");
    }
  }
  return found;
}

TEST(TranslatableStrings, TheFinderTellsShownTextFromTranslatedTextAndNames) {
  const std::string source = R"cpp(
#include "ui/main_window.h"
    // "A comment, not shown"
    button->setText("Scan all now");
    label->setText(tr("Scan all now"));
    ShowMessage(tr("Cannot read %1: %2").arg(path, QString::fromStdString("Not a word list")));
    setObjectName("lvFeeds");
    settings.setValue("window/geometry", saveGeometry());
    const QString title = QCoreApplication::translate("fw::TfrmMain", "Delete feed?");
    menu->addAction("&Delete");
    Log("Scan of feed " + url + " ended");
    std::cerr << "feedwarden: unknown option " << option;
    char c = '"';
    auto key = "feed.1.url";
    /* "Closed" */ auto quoted = "\"" + name + "\"";
    label->setText("<a href=\"%1\">%1</a>");
    window->setWindowTitle("Feedwarden");
  )cpp";
  EXPECT_EQ(Untranslated(source, "x.cpp"),
            (std::vector<std::string>{"x.cpp:4: \"Scan all now\"", "x.cpp:6: \"Not a word list\"",
                                      "x.cpp:10: \"&Delete\""}));
}

TEST(TranslatableStrings, EveryTextTheWindowsShowIsTranslatable) {
  const std::filesystem::path folder = std::filesystem::path(FEEDWARDEN_SOURCE_DIR) / "src" / "ui";
  std::vector<std::filesystem::path> files;
  // directory_iterator does not recurse, so only files directly inside src/ui are checked.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    if (extension == ".cpp" || extension == ".h") files.push_back(entry.path());
  }
  // The iteration order is unspecified, and sorting keeps the report in the same order on every
  // run.
  std::sort(files.begin(), files.end());
  // An empty or wrong folder fails here instead of passing with nothing found.
  ASSERT_FALSE(files.empty());
  std::vector<std::string> found;
  for (const auto& file : files) {
    // Binary mode keeps each CRLF as it is, and since lines are counted on '\n', the reported
    // numbers stay right.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto more = Untranslated(text.str(), file.filename().string());
    found.insert(found.end(), more.begin(), more.end());
  }
  std::ostringstream report;
  for (const auto& f : found) report << "\n  " << f;
  EXPECT_TRUE(found.empty()) << "Wrap these in tr() (or QCoreApplication::translate() outside a QObject):"
                             << report.str();
}

}  // namespace
