#include "acquisition/admission.h"

#include <algorithm>

#include "acquisition/article_images.h"
#include "core/alert_filter.h"
#include "core/article_list.h"
#include "core/errors.h"
#include "core/html_to_text.h"
#include "core/reading_list.h"
#include "core/text.h"
#include "relevance/keyword_sets.h"
#include "relevance/relevance_model.h"

namespace fw {

void CutDescription(std::string& description) {
  const size_t kept = FirstCharacters(description, kMaxDescriptionLength).size();
  if (kept == description.size()) return;
  description.resize(kept);
  description += kDescriptionCutMarker;
}

void BoundArticleFields(const TLog& log, TItem& item) {
  item.title.resize(FirstCharacters(item.title, kMaxTitleLength).size());
  const auto address = [&](std::string& url, const char* what) {
    if (url.size() <= kMaxAddressLength) return;
    log("Leaving out the " + std::string(what) + " of " + std::to_string(url.size()) + " bytes of \"" +
            item.title + "\"",
        true);
    url.clear();
  };
  address(item.link, "link");
  address(item.imageUrl, "picture address");
  if (item.guid.size() > kMaxGuidLength) item.guid = BoundedKey(item.guid, kMaxGuidLength);
  CutDescription(item.description);
}

bool ShownRecently(TDataStore& data, const TSettings& settings, const TItem& article) {
  const std::string key = ShownArticleKey(article);
  if (key.empty()) return false;
  // An article with a guid also matches its link alone: the key of an article of that link without a guid.
  const std::string linkKey =
      article.guid.empty() || article.link.empty() ? std::string() : ShownLinkKey(article.link);
  TLock lock(data.lock);
  const TMsTime now = MsTimeNow();
  const auto live = [&](TMsTime shownAt) { return now - shownAt <= settings.repeatInterval; };
  TCompMap& shown = data.shownUrls;
  // Links are added as they are admitted (and the file keeps their order), so the oldest come first and the
  // expired ones are dropped from that end. A clock set back can leave an expired entry behind a live one:
  // it goes once those before it have expired, and meanwhile its own time keeps it from counting.
  int32_t expired = 0;
  while (expired < shown.Count() && !live(shown.ValueAt(expired))) ++expired;
  if (expired > 0) {
    shown.DeleteFirst(expired);
    data.shownUrlsChanged = true;
  }
  // Keys are compared exactly: the index also holds keys in other letter case and older copies of a key.
  return shown.AnyExact(key, live) || (!linkKey.empty() && shown.AnyExact(linkKey, live));
}

void AdmitArticle(TAppState& state, const TScanContext& context, TItem& item, Items& newArticles) {
  // Bounded first: a title cut here and compared whole next cycle would never be found listed.
  BoundArticleFields(state.Logger(), item);
  if (ShownRecently(state.data, context.settings, item)) {
    state.Log("URL " + item.link + " has been shown recently, ignoring it", true);
    return;
  }
  const std::string text = HtmlToText(item.title + " " + item.description, false);
  // With the pass's keys, which hold this document's earlier articles too, an item costs one look-up however
  // many came before it: a document of a million items is read in one go, not a million walks.
  const bool known = context.knownArticles != nullptr
                         ? context.knownArticles->Contains(item)
                         : IsDuplicate(item, state.articleList.articles) || IsDuplicate(item, newArticles);
  if (known) {
    state.Log("Duplicate URL " + item.link + " found, ignoring it", true);
    return;
  }
  const auto admit = [&](int32_t relevance) {
    item.relevance = relevance;
    newArticles.push_back(item);
    if (context.knownArticles != nullptr) context.knownArticles->Add(item);
  };
  if (context.feed.showAllArticles) {
    item.reason = "New article";
    state.Log(item.reason + " = " + item.title);
    admit(100);
    return;
  }
  TKeywordScanResult keywords;
  ScanKeywordSets(state.Logger(), context.feed, context.keywordSets, text, keywords);
  if (keywords.matchCount > 0) {
    item.reason = "Keyword: " + keywords.matchedKeywords;
    state.Log(item.reason);
    admit(100 + keywords.matchCount);
    return;
  }
  // Scored from the same text the learning pass learns from, converted from HTML once, so that every
  // learned word counts here too.
  TModelScore score = ScoreArticle(state.data, context.settings, state.Logger(), item);
  if (score.learning || score.relevance >= context.settings.ActiveThreshold()) {
    item.reason = std::move(score.reason);
    state.Log(item.reason);
    admit(score.relevance);
  }
}

void HandOverArticles(TAppState& state, TScanContext& context, Items& newArticles,
                      const std::function<bool()>& terminated) {
  TSettings& settings = context.settings;
  if (newArticles.empty()) {
    state.Log("No new matching items found");
    if (settings.firstTime && !state.firstRunAdviceLogged.exchange(true)) {
      state.Log(
          "You may want to consider lowering the alert threshold by using the slider on the top right, it is "
          "currently set to only show articles with a relevance of at least " +
          std::to_string(settings.ActiveThreshold()) +
          "%.\r\nYou should also rate as many articles as you can - the more times you do this, the more the "
          "program will learn about the type of content that interests you");
    }
    return;
  }
  {
    TLock lock(state.data.lock);
    const TMsTime now = MsTimeNow();
    for (const TItem& a : newArticles) {
      const std::string key = ShownArticleKey(a);
      if (!key.empty()) state.data.shownUrls.Add(key, now);
    }
    state.data.shownUrlsChanged = true;
  }
  {
    TLock lock(state.articleList.lock);
    if (state.articleList.outOfOrder) {
      AppendArticles(state.articleList.articles, newArticles, state.articleList.lock);
      SortArticlesByRelevance(state.articleList.articles, state.articleList.lock);
      state.articleList.outOfOrder = false;
    } else {
      MergeArticlesByRelevance(state.articleList.articles, newArticles, state.articleList.lock);
    }
  }
  BoundListedArticles(state, newArticles.size());
  TFrontend& ui = *state.frontend;
  ui.RunOnMainThread([&ui] { ui.RebuildArticleGrid(); });
  if (settings.showImages) {
    TPictureCycle own;
    FetchArticleImages(state, settings, context.pictures != nullptr ? *context.pictures : own,
                       FeedPicturePass(context.deadline), terminated);
  }
  // The list shows the whole batch; only what the reader asked to be called for is announced.
  const TAlertFilter alerting = TAlertFilter::Of(settings, context.feed);
  if (std::none_of(newArticles.begin(), newArticles.end(),
                   [&](const TItem& a) { return alerting.Announces(a); })) {
    return;
  }
  ui.RunOnMainThread([&ui] { ui.AlertNewArticles(); });
  for (const TItem& a : newArticles) {
    if (!alerting.Announces(a)) continue;
    try {
      if (settings.speakTitles) ui.Speak(a.title);
      if (settings.speakArticles) ui.Speak(a.description);
    } catch (const std::exception& e) {
      state.Log(ErrorKindName(e) + " raised " + e.what() + " - disabling speech");
      // Off for the rest of the run; the configuration file keeps its settings.
      settings.speakTitles = settings.speakArticles = false;
      TLock lock(state.config.lock);
      state.config.settings.speakTitles = state.config.settings.speakArticles = false;
    }
  }
}

}  // namespace fw
