#include "ui/close_sequence.h"

#include <QCoreApplication>
#include <algorithm>
#include <exception>
#include <set>

#include "core/article_files.h"
#include "core/article_list.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/picture_files.h"
#include "core/reading_list.h"
#include "relevance/learning.h"

namespace fw {

namespace {

// The close's texts in the user's language; each is marked with QT_TRANSLATE_NOOP in this context.
std::string Shown(const char* text) {
  return QCoreApplication::translate("fw::CloseSequence", text).toStdString();
}

// Runs one step; an error is shown and the close goes on.
void Step(TAppState& state, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    state.frontend->ShowMessage(ErrorKindName(e) + ": " + e.what());
  }
}

void ForgetUnreadLinks(TAppState& state) {
  TFrontend& ui = *state.frontend;
  ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Resetting unread articles, please wait...")),
                  0);
  {
    TLock data(state.data.lock);
    TLock list(state.articleList.lock);
    for (const TItem& a : state.articleList.articles) {
      if (a.read) continue;
      const int32_t pos = state.data.shownUrls.IndexOf(ShownArticleKey(a));
      if (pos >= 0) {
        state.data.shownUrls.Delete(pos);
        state.data.shownUrlsChanged = true;
      }
    }
  }
  ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Resetting unread articles, please wait...")),
                  100);
}

void DeleteTempFiles(TAppState& state, const std::set<int32_t>& listedPictures) {
  TFrontend& ui = *state.frontend;
  ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Deleting temporary files, please wait...")),
                  0);
  DeleteTempFilesExcept(state.folders.tempDir, listedPictures);  // a file in use stays
  ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Deleting temporary files, please wait...")),
                  100);
}

void DeleteStaleArticleFiles(TAppState& state) {
  const std::vector<std::string> names = ListPlainFiles(state.folders.articlesDir);
  if (names.empty()) return;
  TFrontend& ui = *state.frontend;
  ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Deleting old articles, please wait...")), 0);
  const auto& unreadable = state.articleList.unreadableArticleFiles;
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;
    if (std::find(unreadable.begin(), unreadable.end(), name) != unreadable.end()) continue;
    const int32_t pos = FindArticleById(state.articleList.articles, name);
    if (pos >= 0 && state.articleList.articles[static_cast<size_t>(pos)].kept) continue;
    DeleteFile(JoinPath(state.folders.articlesDir, name));
  }
  ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Deleting old articles, please wait...")),
                  100);
}

}  // namespace

void RunCloseSequence(TAppState& state, TConfigView& view, const TConfigChanges& config) {
  TFrontend& ui = *state.frontend;
  ui.SetWaitCursor(true);

  Step(state, [&] {
    ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Updating user ratings, please wait...")),
                    0);
    ApplyPendingRatings(state);
    ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Updating user ratings, please wait...")),
                    100);
  });
  Step(state, [&] {
    ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Saving articles, please wait...")), 0);
    SaveArticles(state);
    ui.ShowProgress(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Saving articles, please wait...")), 100);
  });
  Step(state, [&] {
    if (!config.pending || !config.pending() || !config.save) return;
    if (!config.ask ||
        ui.AskYesNoDefaultYes(Shown(QT_TRANSLATE_NOOP("fw::CloseSequence", "Save config changes?"))))
      config.save();
  });
  if (state.config.settings.resetUnreadArticlesOnExit) Step(state, [&] { ForgetUnreadLinks(state); });

  state.data.quietSave = false;
  Step(state, [&] { SaveUpdatedConfiguration(state, view); });
  Step(state, [&] { SaveData(state); });
  // After the learning pass and the data save, so the list says of each rating what the saved data learned.
  const TUnreadArticles unread =
      state.config.settings.resetUnreadArticlesOnExit ? TUnreadArticles::LeftOut : TUnreadArticles::Listed;
  Step(state, [&] { SaveReadingList(state, unread); });
  // The pictures of the listed articles stay, for the list to show them again after the start. Should the
  // list have failed to save, the one left from before may name a picture deleted here: the start finds its
  // file missing and the picture is fetched again.
  if (!state.config.settings.saveXml) {
    Step(state, [&] { DeleteTempFiles(state, ReadingListPictures(state, unread)); });
  }
  Step(state, [&] { DeleteStaleArticleFiles(state); });
  ui.SetWaitCursor(false);
}

}  // namespace fw
