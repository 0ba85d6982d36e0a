// Scanning one feed: download, extraction and admission of its articles.
#pragma once

#include "acquisition/admission.h"

namespace fw {

// Downloads the feed to temp.xml (unless downloadFeeds is off), sets context.feed.lastRefresh (and
// lastDownload), extracts every article and admits it into newArticles. A document not modified since the
// last successful download is not parsed.
void ScanFeed(TAppState& state, TScanContext& context, Items& newArticles);

}  // namespace fw
