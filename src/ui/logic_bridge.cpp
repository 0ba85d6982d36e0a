#include "ui/logic_bridge.h"

// The scan thread and the learning code are built by their own libraries; until a library provides its
// header, the program runs without that part (no scanning, ratings kept on the articles but not learned).
#if __has_include("acquisition/scan_thread.h")
#include "acquisition/scan_thread.h"
#define FEEDWARDEN_HAS_SCAN_THREAD 1
#else
namespace fw {
class TMainThread {};
}  // namespace fw
#endif

#if __has_include("relevance/learning.h")
#include "relevance/diagnostics.h"
#include "relevance/learning.h"
#define FEEDWARDEN_HAS_LEARNING 1
#endif

namespace fw {

TScanThreadHandle::TScanThreadHandle() = default;
TScanThreadHandle::~TScanThreadHandle() = default;

void TScanThreadHandle::Start([[maybe_unused]] TAppState& state) {
#ifdef FEEDWARDEN_HAS_SCAN_THREAD
  thread_ = std::make_unique<TMainThread>(state);
  thread_->Start();
#endif
}

void TScanThreadHandle::RequestTerminate() {
#ifdef FEEDWARDEN_HAS_SCAN_THREAD
  if (thread_) thread_->RequestTerminate();
#endif
}

bool TScanThreadHandle::Running() const {
#ifdef FEEDWARDEN_HAS_SCAN_THREAD
  return thread_ && thread_->Running();
#else
  return false;
#endif
}

void TScanThreadHandle::Join() {
#ifdef FEEDWARDEN_HAS_SCAN_THREAD
  if (thread_) thread_->Join();
#endif
}

void RecordArticleRating([[maybe_unused]] TAppState& state, TItem& article, int32_t rating) {
#ifdef FEEDWARDEN_HAS_LEARNING
  RecordRating(state, article, rating);
#else
  if (!article.ratingChanged) article.previousRating = article.rating;
  article.rating = rating;
  article.ratingChanged = true;
  if (article.kept) article.saved = false;
#endif
}

void LearnPendingRatings([[maybe_unused]] TAppState& state) {
#ifdef FEEDWARDEN_HAS_LEARNING
  ApplyPendingRatings(state);
#endif
}

std::string ArticleRelevanceMessage([[maybe_unused]] TAppState& state, [[maybe_unused]] std::string_view title,
                                    [[maybe_unused]] std::string_view contents) {
#ifdef FEEDWARDEN_HAS_LEARNING
  return RelevanceFiguresMessage(ArticleRelevanceFigures(state, title, contents));
#else
  return "The relevance figures need the relevance engine, which this build lacks.";
#endif
}

}  // namespace fw
