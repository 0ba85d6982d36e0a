// The news ticker's texts: the titles of unread articles, taken round-robin from the article list.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "core/alert_filter.h"
#include "core/records.h"

namespace fw {

// Each new text shows either the new unread articles or all unread ones; the ticker alternates.
enum class TTickerMode { NewUnread, AllUnread };

inline TTickerMode OtherTickerMode(TTickerMode mode) {
  return mode == TTickerMode::NewUnread ? TTickerMode::AllUnread : TTickerMode::NewUnread;
}

inline constexpr const char* kTickerTitleGap = "     ";

// Builds the next text (UTF-8): the display text of each unread title (new ones only in NewUnread
// mode, new meaning at or after the new-article cutoff) followed by five spaces, starting at nextArticle and
// walking at most once round the list. It stops as soon as the text is longer than windowChars + 100.
// nextArticle is left on the article after the last one looked at, so successive texts walk the whole list.
// Empty when nothing is unread (or new): the window says so in the user's language.
// Line breaks inside a title become spaces: the ticker is one line. Only the articles the alerts announce
// (filter) are shown. The caller holds articleList.lock.
std::string BuildTickerText(const Items& articles, TTickerMode mode, int32_t& nextArticle, int windowChars,
                            const TAlertFilter& filter = {});

}  // namespace fw
