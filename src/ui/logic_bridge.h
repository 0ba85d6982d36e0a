// The desktop program's calls into the scan thread and the learning code, in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/app_state.h"

namespace fw {

class TMainThread;

// Owns the scan thread of the running program; until Start it owns none, and the other calls do nothing.
class TScanThreadHandle {
 public:
  TScanThreadHandle();
  ~TScanThreadHandle();
  TScanThreadHandle(const TScanThreadHandle&) = delete;
  TScanThreadHandle& operator=(const TScanThreadHandle&) = delete;

  void Start(TAppState& state);
  // Asks the thread to end after its current step; it also leaves its pause at once.
  void RequestTerminate();
  bool Running() const;
  // Whether Start was called in this run (the thread may have ended since).
  bool Started() const { return thread_ != nullptr; }
  // Waits for the ended thread (call once Running() is false, so the main thread never blocks on it).
  void Join();

 private:
  std::unique_ptr<TMainThread> thread_;
};

// "Show relevance": the message with the three relevance figures of an article's title and shown text.
std::string ArticleRelevanceMessage(TAppState& state, std::string_view title, std::string_view contents,
                                    std::string_view link);

}  // namespace fw
