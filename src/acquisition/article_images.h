// The picture pass: downloading the picture of each listed article once, with up to five attempts.
#pragma once

#include <functional>

#include "core/app_state.h"

namespace fw {

// In article-list order, for each article with an image URL and no picture yet (only when showImages is
// on): download it as image_<n><ext> into the temp folder and give the article that number; with
// downloadImages off, number it without downloading. A failed attempt counts; the fifth failure drops the
// image URL. The article fields are written under articleListLock; the download itself holds no lock.
// Stops at once when terminated() says so.
void FetchArticleImages(TAppState& state, const TSettings& settings, const std::function<bool()>& terminated);

}  // namespace fw
