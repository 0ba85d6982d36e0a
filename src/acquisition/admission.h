// Admission: which extracted articles the user sees, with what relevance and reason, and handing them over.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "acquisition/article_images.h"
#include "core/app_state.h"
#include "core/article_list.h"

namespace fw {

inline constexpr size_t kMaxDescriptionLength = 100000;
inline constexpr const char* kDescriptionCutMarker = "...[rest of article too big to display]";

// Cuts a description longer than kMaxDescriptionLength to that length and appends kDescriptionCutMarker.
void CutDescription(std::string& description);

// What a feed may store of one article beside its description. No real feed comes near these; they keep a
// feed that sends megabytes a field from adding megabytes to memory and the reading list every cycle.
// A longer title is cut (characters).
inline constexpr size_t kMaxTitleLength = 4000;
// A longer link or picture address (bytes) is left out rather than cut, since a cut address leads nowhere:
// the same bound as the longest xml:base that is followed, and beyond what web servers take in a request.
inline constexpr size_t kMaxAddressLength = 8192;
// A longer guid (bytes) is kept in the form BoundedKey gives, which still tells guids apart.
inline constexpr size_t kMaxGuidLength = 2048;

// Holds the article's stored texts to the bounds above (cutting never splits a character) and cuts its
// description (CutDescription). Logs (verbose-only) an address it leaves out.
void BoundArticleFields(const TLog& log, TItem& item);

// What one feed's scan works with: consistent copies taken at the start of the feed, so the configuration
// window can edit the originals at any time.
struct TScanContext {
  TFeed feed;
  TSettings settings;
  std::vector<TKeywordSet> keywordSets;
  // The titles and links of the article list and of every article admitted since it was built, kept by the
  // scan pass: admission adds each article it admits. Without it admission walks the list and newArticles.
  TArticleKeys* knownArticles = nullptr;
  // The picture budget of the cycle this feed belongs to; without it the hand-over's pass has one of its own.
  TPictureCycle* pictures = nullptr;
  // When this feed's time in the cycle is up (its download began FeedTimeBudget earlier); the pictures of
  // the hand-over stop then. None: no time limit beyond each picture's own.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// True when the article was admitted within repeatInterval: its key (ShownArticleKey) is in the list of shown
// links, or for an article with a guid, its link alone is (kept so for an article of that link without a
// guid, or before guids were kept). An article with neither link nor guid never counts as shown. First drops
// the expired entries at the list's oldest end, under data.lock so that a reset of the list cannot
// interleave.
bool ShownRecently(TDataStore& data, const TSettings& settings, const TItem& article);

// Bounds the article's fields (BoundArticleFields), so that what is compared is what is kept. Then drops an
// article shown recently or duplicating one already known (IsDuplicate over the list and
// newArticles, or context.knownArticles); otherwise admits it for a show-all feed, on a keyword match, or
// when its learned relevance reaches the threshold, appending it to newArticles and adding it to
// context.knownArticles.
void AdmitArticle(TAppState& state, const TScanContext& context, TItem& item, Items& newArticles);

// Records the admitted articles as shown, merges them into the article list by relevance (sorting the whole
// list instead when a learning pass left it out of order), has the grid rebuilt, fetches pictures (within a
// feed's pass of context.pictures until context.deadline), then raises the alert and speaks the articles the
// alerts announce (TAlertFilter); with none of them, no alert. Logs when nothing was admitted.
// A speech failure turns speech off for the rest of the run.
void HandOverArticles(TAppState& state, TScanContext& context, Items& newArticles,
                      const std::function<bool()>& terminated);

}  // namespace fw
