#include "acquisition/admission.h"

#include "acquisition/article_images.h"
#include "core/article_list.h"
#include "core/errors.h"
#include "core/html_to_text.h"
#include "relevance/keyword_sets.h"
#include "relevance/relevance_model.h"

namespace fw {

void CutDescription(std::string& description) {
  if (description.size() <= kMaxDescriptionLength) return;
  description.resize(kMaxDescriptionLength);
  description += kDescriptionCutMarker;
}

bool ShownRecently(TAppState& state, const TSettings& settings, const TItem& article) {
  const std::string key = ShownArticleKey(article);
  if (key.empty()) return false;
  // An article with a guid also matches its link alone: the key of an article of that link without a guid.
  const std::string linkKey =
      article.guid.empty() || article.link.empty() ? std::string() : ShownLinkKey(article.link);
  TLock lock(state.dataLock);
  const TMsTime now = MsTimeNow();
  TCompMap& shown = state.shownUrls;
  // Links are added as they are admitted, so the times grow with the positions and every expired entry lies
  // before any live one: a live entry with this very key means "shown", and the walk from the newest entry
  // would have met it before any expired one. The index finds it without comparing every key.
  const int32_t hit = shown.IndexOf(key);
  if (hit >= 0 && shown.KeyAt(hit) == key && now - shown.ValueAt(hit) <= settings.repeatInterval) return true;
  const int32_t linkHit = linkKey.empty() ? -1 : shown.IndexOf(linkKey);
  if (linkHit >= 0 && shown.KeyAt(linkHit) == linkKey &&
      now - shown.ValueAt(linkHit) <= settings.repeatInterval) {
    return true;
  }
  // Otherwise walk from the newest entry, comparing keys only where the index is unsure (another letter
  // case, or an older copy of the key), and dropping every expired entry on the way.
  for (int32_t i = shown.Count() - 1; i >= 0; --i) {
    if (now - shown.ValueAt(i) <= settings.repeatInterval) {
      if ((hit >= 0 && shown.KeyAt(i) == key) || (linkHit >= 0 && shown.KeyAt(i) == linkKey)) return true;
    } else {
      shown.Delete(i);
      state.shownUrlsChanged = true;
    }
  }
  return false;
}

void AdmitArticle(TAppState& state, const TScanContext& context, TItem& item, Items& newArticles) {
  if (ShownRecently(state, context.settings, item)) {
    state.Log("URL " + item.link + " has been shown recently, ignoring it", true);
    return;
  }
  CutDescription(item.description);
  const std::string text = HtmlToText(item.title + " " + item.description, false);
  const bool known = context.knownArticles != nullptr ? context.knownArticles->Contains(item)
                                                     : IsDuplicate(item, state.articles);
  if (known || IsDuplicate(item, newArticles)) {
    state.Log("Duplicate URL " + item.link + " found, ignoring it", true);
    return;
  }
  const auto admit = [&](int32_t relevance) {
    item.relevance = relevance;
    newArticles.push_back(item);
  };
  if (context.feed.showAllArticles) {
    item.reason = "New article";
    state.Log(item.reason + " = " + item.title);
    admit(100);
    return;
  }
  TKeywordScanResult keywords;
  ScanKeywordSets(state, context.feed, context.keywordSets, text, keywords);
  if (keywords.matchCount > 0) {
    item.reason = "Keyword: " + keywords.matchedKeywords;
    state.Log(item.reason);
    admit(100 + keywords.matchCount);
    return;
  }
  // Scored from the same text the learning pass learns from, converted from HTML once, so that every
  // learned word counts here too.
  TModelScore score = ScoreText(state, context.settings, LearningText(item));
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
    if (settings.firstTime) {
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
    TLock lock(state.dataLock);
    const TMsTime now = MsTimeNow();
    for (const TItem& a : newArticles) {
      const std::string key = ShownArticleKey(a);
      if (!key.empty()) state.shownUrls.Add(key, now);
    }
    state.shownUrlsChanged = true;
  }
  AppendArticles(state.articles, newArticles, state.articleListLock);
  SortArticlesByRelevance(state.articles, state.articleListLock);
  TFrontend& ui = *state.frontend;
  ui.RunOnMainThread([&ui] { ui.RebuildArticleGrid(); });
  if (settings.showImages) {
    TPictureCycle own;
    FetchArticleImages(state, settings, context.pictures != nullptr ? *context.pictures : own,
                       FeedPicturePass(context.deadline), terminated);
  }
  ui.RunOnMainThread([&ui] { ui.AlertNewArticles(); });
  for (const TItem& a : newArticles) {
    try {
      if (settings.speakTitles) ui.Speak(a.title);
      if (settings.speakArticles) ui.Speak(a.description);
    } catch (const std::exception& e) {
      state.Log(ErrorKindName(e) + " raised " + e.what() + " - disabling speech");
      // Off for the rest of the run; the configuration file keeps its settings.
      settings.speakTitles = settings.speakArticles = false;
      TLock lock(state.configLock);
      state.settings.speakTitles = state.settings.speakArticles = false;
    }
  }
}

}  // namespace fw
