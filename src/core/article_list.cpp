#include "core/article_list.h"

#include <algorithm>
#include <cstdio>

#include "core/clock.h"
#include "core/text.h"

namespace fw {

std::string NewArticleId(std::atomic<int32_t>& idCounter) {
  const int32_t counter = ++idCounter;
  return FormatGeneralFloat(static_cast<double>(MsTimeNow() + counter));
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

std::string ShownLinkKey(std::string_view link) {
  if (link.size() <= kMaxShownLinkLength) return std::string(link);
  // The hash of the whole link: links that share a long beginning still differ in their keys.
  char tail[20];
  std::snprintf(tail, sizeof tail, "#%016llx", static_cast<unsigned long long>(HashBytes(link)));
  return std::string(link.substr(0, kMaxShownLinkLength - 17)) + tail;
}

bool IsDuplicate(const TItem& article, const Items& list) {
  for (const TItem& other : list) {
    if (other.title == article.title || other.link == article.link) return true;
  }
  return false;
}

void TArticleKeys::Rebuild(const Items& articles) {
  titles_.clear();
  links_.clear();
  titles_.reserve(articles.size());
  links_.reserve(articles.size());
  for (const TItem& a : articles) Add(a);
}

void TArticleKeys::Add(const TItem& article) {
  titles_.insert(article.title);
  links_.insert(article.link);
}

bool TArticleKeys::Contains(const TItem& article) const {
  return titles_.count(article.title) > 0 || links_.count(article.link) > 0;
}

void AppendArticles(Items& articles, const Items& batch, TRecursiveMutex& articleListLock) {
  TLock lock(articleListLock);
  articles.insert(articles.end(), batch.begin(), batch.end());
}

void SortArticlesByRelevance(Items& articles, TRecursiveMutex& articleListLock) {
  TLock lock(articleListLock);
  std::stable_sort(articles.begin(), articles.end(),
                   [](const TItem& a, const TItem& b) { return a.relevance > b.relevance; });
}

}  // namespace fw
