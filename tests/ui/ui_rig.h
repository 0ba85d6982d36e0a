// The desktop program's windows for a test: scripted dialogs, the real Qt front end, a state and the main
// window, over a fresh home folder seeded from the distributed data.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/feed_check.h"
#include "core/app_state.h"
#include "core/home_folder.h"
#include "helpers/temp_dir.h"
#include "ui/dialogs.h"
#include "ui/feeds_window.h"
#include "ui/main_window.h"
#include "ui/qt_frontend.h"
#include "ui/splash_screen.h"
#include "ui/startup.h"

namespace fwtest {

// The window's control of that object name; a test that names a missing control stops at once.
template <class T>
T* Child(QObject& parent, const char* name) {
  T* child = parent.findChild<T*>(name);
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}

// The texts of a list's rows, in order.
inline QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
  return items;
}

// Answers questions from a script (No once it runs out) and remembers every text it was shown.
class TScriptedDialogs : public fw::TDialogs {
 public:
  bool AskYesNo(QWidget*, const QString& question) override {
    questions.append(question);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Answered from the same script; the question is also noted as one whose default answer is Yes.
  bool AskYesNoDefaultYes(QWidget* parent, const QString& question) override {
    defaultYes.append(question);
    return AskYesNo(parent, question);
  }
  void ShowMessage(QWidget*, const QString& text) override { messages.append(text); }
  QString AskOpenFileName(QWidget*, const QString&) override { return openFileName; }
  QString AskSaveFileName(QWidget*, const QString& suggested, const QString&) override {
    suggestedSaveNames.append(suggested);
    return saveFileName;
  }
  QString AskText(QWidget*, const QString&, const QString& prompt) override {
    prompts.append(prompt);
    return typedText;
  }
  // The program's own modal windows are driven by the test's script, which returns their result.
  int RunModal(QDialog& dialog) override { return modal ? modal(dialog) : int(QDialog::Rejected); }

  std::deque<bool> answers;
  QString openFileName;  // empty: the file dialog is cancelled
  QString saveFileName;  // empty: the save dialog is cancelled
  QStringList suggestedSaveNames;
  QString typedText;  // what the input box returns
  QStringList prompts;
  std::function<int(QDialog&)> modal;
  QStringList questions;
  QStringList defaultYes;  // the questions asked with Yes as the default answer
  QStringList messages;
};

struct TUiRig {
  TUiRig() : frontend(dialogs, splash), state(frontend) {
    state.folders = fw::PrepareHomeFolder(home.Path(), FEEDWARDEN_SOURCE_DIR "/data");
    window = std::make_unique<fw::TfrmMain>(state, dialogs);
    frontend.SetMainWindow(window.get());
    // "Add Feed" checks an address by fetching it: tests reach only servers of their own on 127.0.0.1, and
    // any other address stands for a feed that answers.
    window->ConfigWindow().SetFeedChecker([this](const std::string& url) {
      if (url.find("://127.0.0.1:") == std::string::npos) {
        fw::TFeedCheck feed;
        feed.kind = fw::TFeedCheckKind::Feed;
        feed.url = url;
        return feed;
      }
      fw::TSettings settings;
      {
        fw::TLock lock(state.config.lock);
        settings = state.config.settings;
      }
      return fw::CheckFeedAddress(fw::DownloadSite(state), settings, url);
    });
  }
  ~TUiRig() { frontend.SetMainWindow(nullptr); }

  // The program's start-up over this rig's home folder (or over home, for a restart), with no scan thread.
  bool StartUp(const QString& commandLine = {}, const std::string& otherHome = {}) {
    fw::TStartupOptions options;
    options.home = otherHome.empty() ? home.Path() : otherHome;
    options.installedDataDir = FEEDWARDEN_SOURCE_DIR "/data";
    options.startScanThread = false;
    return fw::RunStartupSequence(*window, state, options, commandLine);
  }

  TTempDir home;
  TScriptedDialogs dialogs;
  fw::TfrmSplashScreen splash;
  fw::TQtFrontend frontend;
  fw::TAppState state;
  std::unique_ptr<fw::TfrmMain> window;
};

// An article with the fields the list cares about.
inline fw::TItem Article(const std::string& id, const std::string& title, int relevance = 0) {
  fw::TItem a;
  a.id = id;
  a.title = title;
  a.link = "http://news.example/" + id;
  a.description = "Text of " + title;
  a.relevance = relevance;
  a.reason = "Article found, relevance=" + std::to_string(relevance) + "%";
  a.timestamp = 45000.5;
  return a;
}

}  // namespace fwtest
