#include "acquisition/article_images.h"

#include "acquisition/download.h"

namespace fw {

void FetchArticleImages(TAppState& state, const TSettings& settings, const std::function<bool()>& terminated) {
  if (!settings.showImages) return;
  // Only this thread appends to or reorders the list, so positions hold between the locked sections.
  size_t count;
  {
    std::lock_guard lock(state.articleListLock);
    count = state.articles.size();
  }
  for (size_t i = 0; i < count; ++i) {
    if (terminated && terminated()) return;
    std::string id;
    std::string url;
    {
      std::lock_guard lock(state.articleListLock);
      const TItem& a = state.articles[i];
      if (a.imageNumber != 0 || !IsImageUrl(a.imageUrl)) continue;
      id = a.id;
      url = a.imageUrl;
    }
    const int32_t number = state.nextImageNumber;
    std::string result;
    if (settings.downloadImages) {
      result = DownloadFile(state, settings, url, "image_" + std::to_string(number) + UrlExtension(url), 0, false,
                            kMaxImageBytes);
    }
    std::lock_guard lock(state.articleListLock);
    TItem& a = state.articles[i];
    if (a.id != id) continue;
    if (result.empty()) {
      a.imageNumber = number;
      ++state.nextImageNumber;
    } else if (++a.imageFailures > 4) {
      a.imageUrl.clear();
    }
  }
}

}  // namespace fw
