#include "core/app_state.h"

#include <atomic>

#include "core/file_util.h"
#include "core/text.h"

namespace fw {

TFolders TFolders::InHome(const std::string& home) {
  TFolders f;
  f.home = home;
  while (f.home.size() > 1 && f.home.back() == '/') f.home.pop_back();
  f.tempDir = JoinPath(f.home, "temp");
  f.dataDir = JoinPath(f.home, "data");
  f.backupDir = JoinPath(f.dataDir, "backup");
  f.articlesDir = JoinPath(f.home, "articles");
  f.configFile = JoinPath(f.home, "feedwarden.conf");
  return f;
}

TRelevanceModel ParseRelevanceModel(std::string_view text) {
  return SameText(Trim(text), "calibrated") ? TRelevanceModel::Calibrated : TRelevanceModel::Classic;
}

void TLog::operator()(const std::string& text, bool verboseOnly) const {
  At(DateTimeNow(), text, verboseOnly);
}

void TLog::At(TDateTime when, const std::string& text, bool verboseOnly) const {
  // Any thread logs, while the configuration window may switch verbose logging on.
  if (verboseOnly && !std::atomic_ref<bool>(*verboseOutput_).load(std::memory_order_relaxed)) return;
  if (text.size() <= kMaxTextLength) {
    frontend_->AppendLog(FormatLocalDateTime(when) + ": " + text);
    return;
  }
  // A feed can hand over a title or link of megabytes; the log shows its beginning, cut before a
  // character, never inside one.
  frontend_->AppendLog(FormatLocalDateTime(when) + ": " + std::string(CutAtCharacter(text, kMaxTextLength)) +
                       kCutMarker);
}

}  // namespace fw
