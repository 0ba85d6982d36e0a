#include "core/app_state.h"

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

void TAppState::Log(const std::string& text, bool verboseOnly) {
  if (verboseOnly && !settings.verboseOutput) return;
  frontend->AppendLog(FormatLocalDateTime(DateTimeNow()) + ": " + text);
}

}  // namespace fw
