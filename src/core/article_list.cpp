#include "core/article_list.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <limits>

#include "core/clock.h"
#include "core/text.h"

namespace fw {

std::string NewArticleId(std::atomic<int32_t>& idCounter) {
  const int32_t counter = ++idCounter;
  return FormatGeneralFloat(static_cast<double>(MsTimeNow() + counter));
}

void ReserveArticleIds(const Items& articles, std::atomic<int32_t>& idCounter) {
  int64_t highest = 0;
  for (const TItem& a : articles) {
    // Ids are written as plain digits below 10^15 (FormatGeneralFloat); anything else was not made here.
    if (a.id.empty() || a.id.size() > 15) continue;
    int64_t id = 0;
    const auto [end, error] = std::from_chars(a.id.data(), a.id.data() + a.id.size(), id);
    if (error == std::errc() && end == a.id.data() + a.id.size()) highest = std::max(highest, id);
  }
  const int64_t ahead = highest - MsTimeNow();
  if (ahead <= 0 || ahead > std::numeric_limits<int32_t>::max() / 2) return;
  // The next id is the clock plus the incremented counter, so above highest from now on.
  if (idCounter < ahead) idCounter = static_cast<int32_t>(ahead);
}

void ResetArticle(TItem& article, std::atomic<int32_t>& idCounter) {
  article = TItem{};
  article.id = NewArticleId(idCounter);
  article.timestamp = DateTimeNow();
}

int32_t FindArticleById(const Items& articles, std::string_view id) {
  for (size_t i = 0; i < articles.size(); ++i) {
    if (articles[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

std::string BoundedKey(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // The hash of the whole text: texts that share a long beginning still differ in their keys.
  char tail[20];
  std::snprintf(tail, sizeof tail, "#%016llx", static_cast<unsigned long long>(HashBytes(text)));
  return std::string(CutAtCharacter(text, maxBytes - 17)) + tail;
}

std::string ShownLinkKey(std::string_view link) {
  return BoundedKey(link, kMaxShownLinkLength);
}

std::string ShownArticleKey(const TItem& article) {
  if (article.guid.empty()) return article.link.empty() ? std::string() : ShownLinkKey(article.link);
  return ShownLinkKey(article.link + '\t' + article.guid);
}

namespace {

// A link with a guid, as one key that no other pair gives.
std::string LinkGuidKey(const TItem& article) {
  return std::to_string(article.link.size()) + ':' + article.link + article.guid;
}

bool Untitled(const TItem& article) {
  return article.title.empty() && article.link.empty();
}

bool SameArticle(const TItem& a, const TItem& b) {
  if (!a.title.empty() && a.title == b.title) return true;
  if (!a.link.empty()) return a.link == b.link && (a.guid.empty() || b.guid.empty() || a.guid == b.guid);
  return Untitled(a) && Untitled(b) &&
         (a.description == b.description || (!a.guid.empty() && a.guid == b.guid));
}

}  // namespace

bool IsDuplicate(const TItem& article, const Items& list) {
  for (const TItem& other : list) {
    if (SameArticle(article, other)) return true;
  }
  return false;
}

void TArticleKeys::Rebuild(const Items& articles) {
  titles_.clear();
  links_.clear();
  guidedLinks_.clear();
  linkGuids_.clear();
  untitledDescriptions_.clear();
  untitledGuids_.clear();
  titles_.reserve(articles.size());
  links_.reserve(articles.size());
  for (const TItem& a : articles) Add(a);
}

void TArticleKeys::Add(const TItem& article) {
  if (!article.title.empty()) titles_.insert(article.title);
  if (Untitled(article)) {
    untitledDescriptions_.insert(HashBytes(article.description));
    if (!article.guid.empty()) untitledGuids_.insert(article.guid);
    return;
  }
  if (article.link.empty()) return;
  if (article.guid.empty()) {
    links_.insert(article.link);
  } else {
    guidedLinks_.insert(article.link);
    linkGuids_.insert(LinkGuidKey(article));
  }
}

bool TArticleKeys::Contains(const TItem& article) const {
  if (!article.title.empty() && titles_.count(article.title) > 0) return true;
  if (Untitled(article)) {
    return untitledDescriptions_.count(HashBytes(article.description)) > 0 ||
           (!article.guid.empty() && untitledGuids_.count(article.guid) > 0);
  }
  if (article.link.empty()) return false;
  // An article of this link without a guid cannot be told apart from this one.
  if (links_.count(article.link) > 0) return true;
  return article.guid.empty() ? guidedLinks_.count(article.link) > 0
                              : linkGuids_.count(LinkGuidKey(article)) > 0;
}

void AppendArticles(Items& articles, const Items& batch, TRecursiveMutex& articleListLock) {
  TLock lock(articleListLock);
  articles.insert(articles.end(), batch.begin(), batch.end());
}

void AppendArticles(Items& articles, Items&& batch, TRecursiveMutex& articleListLock) {
  TLock lock(articleListLock);
  articles.insert(articles.end(), std::make_move_iterator(batch.begin()),
                  std::make_move_iterator(batch.end()));
}

namespace {

bool MoreRelevant(const TItem& a, const TItem& b) {
  return a.relevance > b.relevance;
}

}  // namespace

void SortArticlesByRelevance(Items& articles, TRecursiveMutex& articleListLock) {
  TLock lock(articleListLock);
  // A list loaded in the order it was saved is in order already; sorting it would still move every article.
  if (std::is_sorted(articles.begin(), articles.end(), MoreRelevant)) return;
  std::stable_sort(articles.begin(), articles.end(), MoreRelevant);
}

void MergeArticlesByRelevance(Items& articles, Items batch, TRecursiveMutex& articleListLock) {
  std::stable_sort(batch.begin(), batch.end(), MoreRelevant);
  TLock lock(articleListLock);
  size_t listed = articles.size();
  size_t fresh = batch.size();
  articles.resize(listed + fresh);
  // Filled from the end: a listed article goes below a new one only when it is less relevant, and once the
  // last new article is placed, the listed articles above it are already where they belong.
  for (size_t to = articles.size(); fresh > 0;) {
    if (listed > 0 && articles[listed - 1].relevance < batch[fresh - 1].relevance) {
      articles[--to] = std::move(articles[--listed]);
    } else {
      articles[--to] = std::move(batch[--fresh]);
    }
  }
}

}  // namespace fw
