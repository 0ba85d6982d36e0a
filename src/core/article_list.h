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

// Makes NewArticleId give only ids above every id of articles that is a plain number: the ids of an earlier
// run ran ahead of its clock by its counter, so the first ids of this run could meet them. An id further
// ahead than a counter reaches (weeks) is left to the clock.
void ReserveArticleIds(const Items& articles, std::atomic<int32_t>& idCounter);

// Resets an article for reuse: a new id, empty texts, zero numbers, cleared flags, timestamp now.
void ResetArticle(TItem& article, std::atomic<int32_t>& idCounter);

// Position of the first article whose id equals id exactly, or -1.
int32_t FindArticleById(const Items& articles, std::string_view id);

// An identifier held to maxBytes bytes (at least 17) that still tells identifiers apart: the text itself, or
// for a longer one its beginning (cut before a character), "#" and the hash of the whole text in 16 hex
// digits, maxBytes in all at most.
std::string BoundedKey(std::string_view text, size_t maxBytes);

// The longest link kept whole in the list of shown links; a longer one is kept as its first part and a hash
// of the whole, so a feed of huge links cannot make the list (and its file) grow by megabytes a cycle.
inline constexpr size_t kMaxShownLinkLength = 2048;
// The form in which a link is kept and compared in the list of shown links: BoundedKey of the link to
// kMaxShownLinkLength.
std::string ShownLinkKey(std::string_view link);
// The form in which an article is kept in the list of shown links: ShownLinkKey of its link, or for an
// article with a guid, of its link, a tab and its guid (a tab never stands in a feed's link or guid), so that
// articles sharing one link (a podcast's home page) are told apart. Empty for an article with neither link
// nor guid, which is never kept as shown.
std::string ShownArticleKey(const TItem& article);

// True when an article of the list is the same article (exact comparisons): the same title, or the same
// link unless both articles have guids and these differ. An empty title or link never matches. An article
// with neither title nor link is the same as another such article with the same description or guid.
bool IsDuplicate(const TItem& article, const Items& list);

// The titles, links and guids of a list of articles, for duplicate checks without a walk over the list.
class TArticleKeys {
 public:
  void Rebuild(const Items& articles);
  void Add(const TItem& article);
  // Same answer as IsDuplicate over the articles added.
  bool Contains(const TItem& article) const;

 private:
  std::unordered_set<std::string> titles_;
  std::unordered_set<std::string> links_;        // of the articles without a guid
  std::unordered_set<std::string> guidedLinks_;  // of the articles with one
  std::unordered_set<std::string> linkGuids_;    // their links with their guids
  // Of the articles with neither title nor link: their descriptions (by hash) and guids.
  std::unordered_set<uint64_t> untitledDescriptions_;
  std::unordered_set<std::string> untitledGuids_;
};

// Appends a batch to articles in order, holding the lock for the whole batch; a batch given as an rvalue is
// moved, not copied.
void AppendArticles(Items& articles, const Items& batch, TRecursiveMutex& articleListLock);
void AppendArticles(Items& articles, Items&& batch, TRecursiveMutex& articleListLock);

// Puts articles in descending relevance order; equal relevance keeps the list's order. Holds the lock.
void SortArticlesByRelevance(Items& articles, TRecursiveMutex& articleListLock);

// Adds a batch to articles, which must be in descending relevance order, and leaves them as
// SortArticlesByRelevance would leave the list with the batch appended: an article of the batch goes after
// every listed article of its relevance and after the articles of the batch before it with that relevance.
// Only the listed articles below the highest new one move. Holds the lock while the list changes.
void MergeArticlesByRelevance(Items& articles, Items batch, TRecursiveMutex& articleListLock);

}  // namespace fw
