#include "ui/ticker_text.h"

#include <algorithm>

#include "core/html_to_text.h"
#include "ui/article_filter.h"

namespace fw {

namespace {

void AppendOneLine(std::string& out, const std::string& text) {
  bool inBreak = false;
  for (const char c : text) {
    const bool lineBreak = c == '\r' || c == '\n';
    if (!lineBreak) {
      out += c;
    } else if (!inBreak) {
      out += ' ';  // a run of line breaks is one space
    }
    inBreak = lineBreak;
  }
}

}  // namespace

std::string BuildTickerText(const Items& articles, TTickerMode mode, int32_t& nextArticle, int windowChars,
                            const TAlertFilter& filter) {
  std::string text;
  const TDateTime cutoff = mode == TTickerMode::NewUnread ? NewArticleCutoff(articles) : 0;
  const auto count = static_cast<int32_t>(articles.size());
  // The list may have changed since the last text; an index past its end starts again at the top.
  if (nextArticle < 0 || nextArticle >= count) nextArticle = 0;
  const size_t limit = static_cast<size_t>(std::max(0, windowChars)) + 100;
  for (int32_t i = 0; i < count; ++i) {
    const TItem& a = articles[static_cast<size_t>(nextArticle)];
    if (!a.read && (mode == TTickerMode::AllUnread || a.timestamp >= cutoff) && filter.Announces(a)) {
      AppendOneLine(text, HtmlToText(a.title, true));
      text += kTickerTitleGap;
    }
    nextArticle = nextArticle + 1 >= count ? 0 : nextArticle + 1;
    if (text.size() > limit) break;
  }
  return text;
}

}  // namespace fw
