/*
 * Wraps the scan thread and the relevance diagnostics for the window code. TScanThreadHandle
 * forwards each call to the thread it creates in Start. ArticleRelevanceMessage formats figures
 * computed with a copy of the current settings.
 */
#include "ui/logic_bridge.h"

#include "acquisition/scan_thread.h"
#include "relevance/diagnostics.h"

namespace fw {

// Both are defined here, where TMainThread is complete, because unique_ptr needs the full type to
// destroy it.
TScanThreadHandle::TScanThreadHandle() = default;
TScanThreadHandle::~TScanThreadHandle() = default;

void TScanThreadHandle::Start(TAppState& state) {
  thread_ = std::make_unique<TMainThread>(state);
  thread_->Start();
}

void TScanThreadHandle::RequestTerminate() {
  if (thread_) thread_->RequestTerminate();
}

bool TScanThreadHandle::Running() const {
  return thread_ && thread_->Running();
}

void TScanThreadHandle::Join() {
  if (thread_) thread_->Join();
}

std::string ArticleRelevanceMessage(TAppState& state, std::string_view title, std::string_view contents,
                                    std::string_view link) {
  return RelevanceFiguresMessage(ArticleRelevanceFigures(state.data, state.config.SettingsCopy(),
                                                         state.Logger(), title, contents, link));
}

}  // namespace fw
