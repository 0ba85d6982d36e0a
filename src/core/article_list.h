// Operations on articles and the article list: fresh articles, ids, look-up, duplicates, appending.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/records.h"
#include "core/thread_safety.h"

namespace fw {

// A new article id: the counter is incremented, then (ms-time now + counter) is written as plain digits.
// Two ids made in the same millisecond differ by the counter.
std::string NewArticleId(std::atomic<int32_t>& idCounter);

// Resets an article for reuse: a new id, empty texts, zero numbers, cleared flags, timestamp now.
void ResetArticle(TItem& article, std::atomic<int32_t>& idCounter);

// Position of the first article whose id equals id exactly, or -1.
int32_t FindArticleById(const Items& articles, std::string_view id);

// The longest link kept whole in the list of shown links; a longer one is kept as its first part and a hash
// of the whole, so a feed of huge links cannot make the list (and its file) grow by megabytes a cycle.
inline constexpr size_t kMaxShownLinkLength = 2048;
// The form in which a link is kept and compared in the list of shown links: the link itself, or for a long
// one its first kMaxShownLinkLength - 17 characters, "#" and the hash of the whole link in 16 hex digits.
std::string ShownLinkKey(std::string_view link);

// True when an article of the list has the same title or the same link (exact comparison).
bool IsDuplicate(const TItem& article, const Items& list);

// The titles and links of a list of articles, for duplicate checks without a walk over the list.
class TArticleKeys {
 public:
  void Rebuild(const Items& articles);
  void Add(const TItem& article);
  // Same answer as IsDuplicate over the articles added.
  bool Contains(const TItem& article) const;

 private:
  std::unordered_set<std::string> titles_;
  std::unordered_set<std::string> links_;
};

// Appends a batch to articles in order, holding the lock for the whole batch.
void AppendArticles(Items& articles, const Items& batch, TRecursiveMutex& articleListLock);

// Puts articles in descending relevance order; equal relevance keeps the list's order. Holds the lock.
void SortArticlesByRelevance(Items& articles, TRecursiveMutex& articleListLock);

}  // namespace fw
