// TNullFrontend: a front end that shows nothing and answers No (benchmarks, fuzzing, quiet runs).
#pragma once

#include "core/frontend.h"

namespace fw {

class TNullFrontend : public TFrontend {
 public:
  // Runs the routine at once on the calling thread instead of passing it elsewhere.
  void RunOnMainThread(const std::function<void()>& routine) override { routine(); }
  void AppendLog(const std::string&) override {}
  void RebuildArticleGrid() override {}
  void AlertNewArticles() override {}
  void SetTrayTip(const std::string&) override {}
  void SetBusyCursor(bool) override {}
  void SetWaitCursor(bool) override {}
  // Reports the largest idle time, as if the user had been away for ever.
  int64_t IdleTimeMs() override { return INT64_MAX; }
  void Speak(const std::string&) override {}
  void ShowProgress(const std::string&, int) override {}
  void HideProgress() override {}
  // Every question gets No, so no step that asks for consent goes ahead.
  bool AskYesNo(const std::string&) override { return false; }
  void ShowMessage(const std::string&) override {}
  void OpenUrl(const std::string&) override {}
};

}  // namespace fw
