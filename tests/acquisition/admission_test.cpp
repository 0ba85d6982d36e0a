#include <gtest/gtest.h>

#include "acquisition/admission.h"
#include "core/article_list.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"
#include "relevance/learning.h"
#include "relevance/model_words.h"
#include "relevance/relationship_relevance.h"
#include "relevance/relevance_model.h"
#include "relevance/words.h"

namespace {

class Admission : public testing::Test {
 protected:
  Admission() : state(frontend) {
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    state.config.settings.verboseOutput = true;
    state.config.settings.maxWordWeight = 100;
    state.config.settings.showImages = false;
    context.feed.url = "http://feed.test/rss";
    context.settings = state.config.settings;
  }
  fw::TItem Article(const std::string& title, const std::string& link, const std::string& description = "") {
    fw::TItem a;
    a.id = std::to_string(++ids);
    a.title = title;
    a.link = link;
    a.description = description;
    return a;
  }
  // Admits the article into newArticles; true when it was admitted.
  bool Admit(fw::TItem a) {
    const size_t before = newArticles.size();
    fw::AdmitArticle(state, context, a, newArticles);
    return newArticles.size() > before;
  }
  bool Logged(const std::string& text) const {
    const auto logs = frontend.LogTexts();
    return std::find(logs.begin(), logs.end(), text) != logs.end();
  }
  // Teaches the calibrated model six liked articles about volcanoes and six disliked ones about gardens.
  void WarmTheCalibratedModel() {
    const std::vector<std::string> liked = {"volcano", "lava", "magma", "crater", "eruption", "ashfall"};
    const std::vector<std::string> disliked = {"garden", "flower", "compost", "hedge", "tulip", "lawn"};
    fw::TCalibratedModel& model = state.data.calibratedModel;
    for (uint64_t i = 0; i < 6; ++i) {
      const auto words = [&](const std::vector<std::string>& pool) {
        return fw::ExtractModelWords(pool[i] + " " + pool[(i + 1) % 6] + " " + pool[(i + 2) % 6]);
      };
      model.Learn(2 * i, fw::TTasteLabel::Liked, words(liked));
      model.Learn(2 * i + 1, fw::TTasteLabel::Disliked, words(disliked));
    }
    model.Recalibrate();
    ASSERT_FALSE(model.Cold());
  }
  int32_t Figure(const fw::TItem& a) const {
    return state.data.calibratedModel.Figure(fw::ArticleModelWords(fw::LearningText(a), a.link));
  }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
  fw::TScanContext context;
  fw::Items newArticles;
  int ids = 0;
};

}  // namespace

TEST_F(Admission, AShownLinkIsIgnoredUntilItExpiresAndThenCountsAsADuplicate) {
  context.feed.showAllArticles = true;
  ASSERT_TRUE(Admit(Article("One", "http://a/1")));
  fw::HandOverArticles(state, context, newArticles, nullptr);
  newArticles.clear();
  EXPECT_FALSE(Admit(Article("One again", "http://a/1")));
  EXPECT_TRUE(Logged("URL http://a/1 has been shown recently, ignoring it"));
  // Once the entry is older than repeatInterval it is pruned, and the article still held is a duplicate.
  context.settings.repeatInterval = -1;
  EXPECT_FALSE(Admit(Article("One again", "http://a/1")));
  EXPECT_TRUE(Logged("Duplicate URL http://a/1 found, ignoring it"));
  EXPECT_EQ(state.data.shownUrls.Count(), 0);
  EXPECT_TRUE(state.data.shownUrlsChanged);
}

// Which pairs are the same article, asked of the list walk and of the kept keys alike.
TEST(Duplicates, AreTheSameTitleOrLinkNeverAnEmptyOneAndGuidsTellLinksApart) {
  const auto item = [](std::string title, std::string link, std::string guid = "", std::string text = "") {
    fw::TItem a;
    a.title = std::move(title);
    a.link = std::move(link);
    a.guid = std::move(guid);
    a.description = std::move(text);
    return a;
  };
  const struct {
    const char* name;
    fw::TItem listed;
    fw::TItem candidate;
    bool duplicate;
  } cases[] = {
      {"same title", item("Same", "http://a/1"), item("Same", "http://a/2"), true},
      {"same link", item("One", "http://a/1"), item("Two", "http://a/1"), true},
      {"exact comparison", item("Title", "http://a/1"), item("title", "HTTP://A/1"), false},
      {"no titles", item("", "http://a/1"), item("", "http://a/2"), false},
      {"no links", item("One", ""), item("Two", ""), false},
      {"no title, same link", item("", "http://a/1"), item("", "http://a/1"), true},
      {"same link, other guid", item("Ep 1", "http://pod/", "g1"), item("Ep 2", "http://pod/", "g2"), false},
      {"same link, same guid", item("Ep 1", "http://pod/", "g1"), item("Ep 1 again", "http://pod/", "g1"),
       true},
      {"same link, guid only here", item("A", "http://a/1"), item("B", "http://a/1", "g"), true},
      {"same link, guid only there", item("A", "http://a/1", "g"), item("B", "http://a/1"), true},
      {"same guid, other links", item("A", "http://a/1", "g"), item("B", "http://a/2", "g"), false},
      {"neither title nor link, same text", item("", "", "", "Up"), item("", "", "", "Up"), true},
      {"neither title nor link, other text", item("", "", "", "Up"), item("", "", "", "Down"), false},
      {"neither title nor link, same guid", item("", "", "g", "Up"), item("", "", "g", "Down"), true},
      {"neither title nor link, other guid", item("", "", "g1", "Up"), item("", "", "g2", "Down"), false},
      {"a title against no title", item("Up", ""), item("", "", "", "Up"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fw::IsDuplicate(c.candidate, {c.listed}), c.duplicate);
    fw::TArticleKeys keys;
    keys.Rebuild({c.listed});
    EXPECT_EQ(keys.Contains(c.candidate), c.duplicate);
  }
}

// Feeds whose items lack titles or links show every item, not one a run.
TEST_F(Admission, ArticlesWithoutTitlesOrLinksAreNotDuplicatesOfEachOther) {
  context.feed.showAllArticles = true;
  EXPECT_TRUE(Admit(Article("", "http://a/1")));
  EXPECT_TRUE(Admit(Article("", "http://a/2")));
  EXPECT_TRUE(Admit(Article("Linkless one", "")));
  EXPECT_TRUE(Admit(Article("Linkless two", "")));
  fw::HandOverArticles(state, context, newArticles, nullptr);
  // An article without a link (or guid) is never kept as shown: only the two links are.
  EXPECT_EQ(state.data.shownUrls.Count(), 2);
  newArticles.clear();
  EXPECT_TRUE(Admit(Article("Linkless three", "")));
  EXPECT_FALSE(Admit(Article("Linkless one", "")));  // still listed
  EXPECT_FALSE(Admit(Article("", "http://a/2")));    // shown recently
}

// Podcasts link every episode to their home page: the guids tell the episodes apart, in the list of shown
// links too, while an entry an earlier version kept under the bare link still counts.
TEST_F(Admission, EpisodesSharingALinkAreToldApartByTheirGuids) {
  context.feed.showAllArticles = true;
  const auto episode = [this](const std::string& title, const std::string& guid) {
    fw::TItem a = Article(title, "http://pod.test/");
    a.guid = guid;
    return a;
  };
  ASSERT_TRUE(Admit(episode("Episode 1", "ep1")));
  ASSERT_TRUE(Admit(episode("Episode 2", "ep2")));
  fw::HandOverArticles(state, context, newArticles, nullptr);
  newArticles.clear();
  ASSERT_EQ(state.data.shownUrls.Count(), 2);
  EXPECT_EQ(state.data.shownUrls.KeyAt(0), "http://pod.test/\tep1");
  EXPECT_FALSE(Admit(episode("Episode 1 renamed", "ep1")));
  EXPECT_TRUE(Logged("URL http://pod.test/ has been shown recently, ignoring it"));
  EXPECT_TRUE(Admit(episode("Episode 3", "ep3")));

  // An article without a guid keeps the bare link as its key, which an article with a guid also respects.
  state.data.shownUrls.Add("http://old.test/1", fw::MsTimeNow());
  fw::TItem old = Article("Old", "http://old.test/1");
  EXPECT_TRUE(fw::ShownRecently(state.data, context.settings, old));
  old.guid = "g";
  EXPECT_TRUE(fw::ShownRecently(state.data, context.settings, old));
  EXPECT_FALSE(fw::ShownRecently(state.data, context.settings, Article("New", "http://old.test/2")));
}

TEST_F(Admission, OverlongDescriptionsAreCut) {
  context.feed.showAllArticles = true;
  ASSERT_TRUE(Admit(Article("a", "http://a/1", std::string(100000, 'x'))));
  ASSERT_TRUE(Admit(Article("b", "http://a/2", std::string(100001, 'x'))));
  EXPECT_EQ(newArticles[0].description.size(), 100000u);
  EXPECT_EQ(newArticles[1].description, std::string(100000, 'x') + "...[rest of article too big to display]");
  // The bound counts characters, and a cut never splits one (the kept-article file must stay UTF-8).
  std::string umlauts;
  for (int i = 0; i < 100001; ++i) umlauts += "\xC3\xA4";
  ASSERT_TRUE(Admit(Article("c", "http://a/3", umlauts)));
  EXPECT_EQ(newArticles[2].description,
            umlauts.substr(0, 200000) + "...[rest of article too big to display]");
}

TEST_F(Admission, ShowAllKeywordsAndLearnedRelevanceDecideInThatOrder) {
  state.data.wordWeights.Add("VOLCANO", 100);
  state.data.wordWeights.Add("GARDEN", -100);
  context.keywordSets = {{"Geo", {"lava", "volcano,!garden", "erupt"}}, {"Other", {"lava"}}};
  context.feed.keywordSets = {"Geo", "Missing", "Other"};
  context.settings.showRelevance = 0;

  fw::TItem lava = Article("Lava and ash", "http://a/1", "The volcano may erupt");
  ASSERT_TRUE(Admit(lava));
  EXPECT_EQ(newArticles.back().relevance, 103);
  EXPECT_EQ(newArticles.back().reason, "Keyword: LAVA & VOLCANO,!GARDEN & ERUPT");
  EXPECT_TRUE(Logged("Keyword: LAVA & VOLCANO,!GARDEN & ERUPT"));

  ASSERT_TRUE(Admit(Article("Volcano", "http://a/2")));  // the negated term holds; keyword first
  EXPECT_EQ(newArticles.back().relevance, 101);

  ASSERT_TRUE(Admit(Article("Quiet day", "http://a/3")));  // relevance 0 reaches threshold 0
  EXPECT_EQ(newArticles.back().reason, "Article found, relevance=0%");
  ASSERT_TRUE(
      Admit(Article("Garden volcano", "http://a/4")));  // the negation holds off the keyword; scored 0
  EXPECT_EQ(newArticles.back().relevance, 0);

  EXPECT_FALSE(Admit(Article("Garden news", "http://a/5")));  // relevance -50 is below 0

  context.feed.showAllArticles = true;
  ASSERT_TRUE(Admit(Article("Garden party", "http://a/6")));
  EXPECT_EQ(newArticles.back().relevance, 100);
  EXPECT_EQ(newArticles.back().reason, "New article");
  EXPECT_TRUE(Logged("New article = Garden party"));
}

TEST_F(Admission, HandOverRecordsShowsAlertsAndSpeaks) {
  context.feed.showAllArticles = true;
  context.settings.speakTitles = true;
  state.config.settings.speakTitles = true;
  ASSERT_TRUE(Admit(Article("Low", "http://a/1")));
  ASSERT_TRUE(Admit(Article("High", "http://a/2")));
  newArticles[1].relevance = 150;
  frontend.ClearEvents();
  fw::HandOverArticles(state, context, newArticles, nullptr);
  EXPECT_EQ(state.data.shownUrls.Count(), 2);
  ASSERT_EQ(state.articleList.articles.size(), 2u);
  EXPECT_EQ(state.articleList.articles[0].title, "High");
  EXPECT_EQ(frontend.Events(), (std::vector<std::string>{"grid", "alert", "speak: Low", "speak: High"}));

  // A speech failure switches speech off for the rest of the run, with one log line.
  frontend.speechFails = true;
  newArticles = {Article("Three", "http://a/3"), Article("Four", "http://a/4")};
  frontend.ClearEvents();
  fw::HandOverArticles(state, context, newArticles, nullptr);
  const auto events = frontend.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "speak: Three"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "speak: Four"), 0);
  EXPECT_TRUE(Logged("EError raised No voice - disabling speech"));
  EXPECT_FALSE(state.config.settings.speakTitles);
}

// The alerts speak only of articles at or above alertMinimumRelevance from feeds that may alert; the list
// takes the whole batch either way.
TEST_F(Admission, OnlyArticlesAtOrAboveTheAlertMinimumFromAlertingFeedsAreAnnounced) {
  struct TCase {
    int32_t minimum;
    bool neverAlert;
    std::vector<int32_t> relevances;
    std::vector<std::string> announced;  // after "grid": the alert and the titles spoken
  };
  const std::vector<TCase> cases = {
      {0, false, {0, 55, 101}, {"alert", "speak: R0", "speak: R55", "speak: R101"}},
      {80, false, {79, 80, 100}, {"alert", "speak: R80", "speak: R100"}},
      {80, false, {12, 79}, {}},
      {100, false, {99, 104}, {"alert", "speak: R104"}},
      {0, true, {50, 100}, {}},
      {80, true, {95}, {}},
  };
  context.settings.speakTitles = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE("minimum " + std::to_string(c.minimum) + (c.neverAlert ? ", never alert" : ""));
    context.settings.alertMinimumRelevance = c.minimum;
    context.feed.neverAlert = c.neverAlert;
    newArticles.clear();
    for (int32_t relevance : c.relevances) {
      fw::TItem a = Article("R" + std::to_string(relevance), "http://a/" + std::to_string(ids + 1));
      a.feedUrl = context.feed.url;
      a.relevance = relevance;
      newArticles.push_back(a);
    }
    const size_t listed = state.articleList.articles.size();
    frontend.ClearEvents();
    fw::HandOverArticles(state, context, newArticles, nullptr);
    std::vector<std::string> expected = {"grid"};
    expected.insert(expected.end(), c.announced.begin(), c.announced.end());
    std::vector<std::string> events;
    for (const std::string& e : frontend.Events()) {
      if (e.rfind("log: ", 0) != 0) events.push_back(e);
    }
    EXPECT_EQ(events, expected);
    EXPECT_EQ(state.articleList.articles.size(), listed + c.relevances.size());
  }
}

TEST_F(Admission, NothingAdmittedIsLoggedWithAHintOnTheFirstRun) {
  context.settings.firstTime = true;
  context.settings.showRelevance = 30;
  fw::HandOverArticles(state, context, newArticles, nullptr);
  const auto logs = frontend.LogTexts();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0], "No new matching items found");
  EXPECT_EQ(logs[1].rfind("You may want to consider lowering the alert threshold", 0), 0u);
  EXPECT_NE(logs[1].find("at least 30%.\r\nYou should also rate"), std::string::npos);
  // The advice stands in the log once; later empty scans of the run say only that nothing was found.
  fw::HandOverArticles(state, context, newArticles, nullptr);
  EXPECT_EQ(frontend.LogTexts(), (std::vector<std::string>{logs[0], logs[1], "No new matching items found"}));
}

// An entry counts while it is younger than repeatInterval and its key is the article's exactly; the
// expired ones go from the oldest end of the list.
TEST_F(Admission, ShownLinksCountWhileYoungAndExactAndExpiredOnesGoFromTheOldestEnd) {
  const fw::TMsTime hour = 3600000;
  const fw::TMsTime now = fw::MsTimeNow();
  const struct {
    const char* key;
    fw::TMsTime age;
  } entries[] = {
      {"http://a/1", 3 * hour},  // expired
      {"http://a/2", 2 * hour},  // expired
      {"HTTP://A/3", 0},
      {"http://a/4", 2 * hour},  // expired behind a live entry, as after the clock was set back
      {"http://a/5", 2 * hour},  // expired behind a live entry
      {"http://a/5", 0},         // and a live copy
      {"http://a/6\tg", 0},      // an article with a guid
      {"http://a/7", 0},         // one without
  };
  for (const auto& e : entries) state.data.shownUrls.Add(e.key, now - e.age);
  context.settings.repeatInterval = static_cast<int32_t>(hour);
  const struct {
    const char* link;
    const char* guid;
    bool shown;
  } lookUps[] = {
      {"http://a/1", "", false},   // expired
      {"http://a/3", "", false},   // shown in another letter case
      {"HTTP://A/3", "", true},    // exactly
      {"http://a/4", "", false},   // expired, though not yet dropped
      {"http://a/5", "", true},    // an expired copy and a live one
      {"http://a/6", "g", true},   // its guid
      {"http://a/6", "h", false},  // another guid
      {"http://a/6", "", false},   // no guid: the bare link was never shown
      {"http://a/7", "g", true},   // the bare link of an article kept without a guid
      {"http://a/8", "", false},   // never shown
  };
  for (const auto& l : lookUps) {
    SCOPED_TRACE(std::string(l.link) + " " + l.guid);
    fw::TItem a = Article("", l.link);
    a.guid = l.guid;
    EXPECT_EQ(fw::ShownRecently(state.data, context.settings, a), l.shown);
  }
  ASSERT_EQ(state.data.shownUrls.Count(), 6);
  EXPECT_EQ(state.data.shownUrls.KeyAt(0), "HTTP://A/3");
  EXPECT_TRUE(state.data.shownUrlsChanged);
}

// The learning pass of the classic model re-scores a rated article where it stands; the next hand-over puts
// the whole list in relevance order again, the new article after the listed ones of its figure.
TEST_F(Admission, AHandOverSortsAListTheLearningPassLeftOutOfOrder) {
  context.feed.showAllArticles = true;
  for (const std::string n : {"1", "2", "3"}) ASSERT_TRUE(Admit(Article("Story " + n, "http://a/" + n)));
  fw::HandOverArticles(state, context, newArticles, nullptr);
  fw::RecordRating(state.articleList, state.articleList.articles[0], -10);
  fw::ApplyPendingRatings(state);
  ASSERT_LT(state.articleList.articles[0].relevance, 100);
  newArticles = {Article("Four", "http://a/4")};
  newArticles[0].relevance = 100;
  fw::HandOverArticles(state, context, newArticles, nullptr);
  std::vector<std::string> titles;
  for (const fw::TItem& a : state.articleList.articles) titles.push_back(a.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Story 2", "Story 3", "Four", "Story 1"}));
}

// A feed of huge links must not make the list of shown links, and its file, grow by megabytes a cycle.
TEST_F(Admission, AHugeLinkIsKeptAsShownInABoundedFormThatStillTellsLinksApart) {
  context.feed.showAllArticles = true;
  // As long as an admitted link may be, and longer than the shown list and the log keep.
  const std::string base = "http://a/" + std::string(fw::kMaxAddressLength - 10, 'x');
  ASSERT_TRUE(Admit(Article("One", base + "1")));
  ASSERT_TRUE(Admit(Article("Two", base + "2")));  // differs only at its very end
  fw::HandOverArticles(state, context, newArticles, nullptr);
  newArticles.clear();
  ASSERT_EQ(state.data.shownUrls.Count(), 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_LE(state.data.shownUrls.KeyAt(i).size(), fw::kMaxShownLinkLength);
  EXPECT_NE(state.data.shownUrls.KeyAt(0), state.data.shownUrls.KeyAt(1));
  EXPECT_FALSE(Admit(Article("One later", base + "1")));
  EXPECT_FALSE(Admit(Article("Two later", base + "2")));
  EXPECT_TRUE(Admit(Article("Three", base + "3")));
  // A link at the bound is kept as it is.
  const std::string atTheBound = "http://b/" + std::string(fw::kMaxShownLinkLength - 9, 'y');
  EXPECT_EQ(fw::ShownLinkKey(atTheBound), atTheBound);
  // The log line of a huge link is cut too.
  for (const std::string& line : frontend.LogTexts()) {
    EXPECT_LE(line.size(), fw::TLog::kMaxTextLength + 6);
  }
  EXPECT_TRUE(Logged("URL " + (base + "1").substr(0, fw::TLog::kMaxTextLength - 4) + " [...]"));
}

TEST_F(Admission, WhileTheCalibratedModelLearnsEveryScoredArticleIsAdmittedAsNeutral) {
  context.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
  context.settings.calibratedShowRelevance = 100;
  context.settings.showRelevance = 100;
  context.keywordSets = {{"Geo", {"lava"}}};
  context.feed.keywordSets = {"Geo"};
  state.data.wordWeights.Add("GARDEN", -100);  // the classic model would drop it

  ASSERT_TRUE(Admit(Article("Garden news", "http://a/1")));
  EXPECT_EQ(newArticles.back().relevance, 50);
  EXPECT_EQ(newArticles.back().reason, "Learning: rate articles to teach Feedwarden");
  EXPECT_TRUE(Logged("Learning: rate articles to teach Feedwarden"));

  ASSERT_TRUE(Admit(Article("Lava flows", "http://a/2")));
  EXPECT_EQ(newArticles.back().relevance, 101);
  EXPECT_EQ(newArticles.back().reason, "Keyword: LAVA");

  context.feed.showAllArticles = true;
  ASSERT_TRUE(Admit(Article("Garden party", "http://a/3")));
  EXPECT_EQ(newArticles.back().relevance, 100);
  EXPECT_EQ(newArticles.back().reason, "New article");
}

TEST_F(Admission, OnceTheCalibratedModelJudgesItsThresholdDecides) {
  WarmTheCalibratedModel();
  context.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
  context.settings.showRelevance = 100;  // the classic threshold plays no part
  const int32_t threshold = context.settings.calibratedShowRelevance;

  const fw::TItem liked = Article("Volcano eruption", "http://a/1", "lava reaches the crater");
  ASSERT_GE(Figure(liked), threshold);
  ASSERT_TRUE(Admit(liked));
  EXPECT_EQ(newArticles.back().relevance, Figure(liked));
  EXPECT_EQ(newArticles.back().reason, "Article found, relevance=" + std::to_string(Figure(liked)) + "%");

  const fw::TItem disliked = Article("Garden tulip", "http://a/2", "a hedge beside the lawn");
  ASSERT_LT(Figure(disliked), threshold);
  EXPECT_FALSE(Admit(disliked));
}

// The same article under either model, with the model's own threshold at its figure (admitted) or one
// above (dropped), and the other model's threshold set to give the opposite answer.
TEST_F(Admission, EachModelIsHeldToItsOwnThreshold) {
  WarmTheCalibratedModel();
  state.data.wordWeights.Add("VOLCANO", 60);
  const fw::TItem article = Article("Volcano garden tour", "http://a/1");
  const int32_t classic =
      fw::OverallRelevance(state.data, state.config.settings, state.Logger(), fw::LearningText(article));
  const int32_t calibrated = Figure(article);
  ASSERT_TRUE(classic > 0 && classic < 100) << classic;
  ASSERT_TRUE(calibrated > 0 && calibrated < 100) << calibrated;

  struct TCase {
    fw::TRelevanceModel model;
    int32_t above;  // the model's threshold lies this far above the article's figure
    bool admitted;
  } cases[] = {{fw::TRelevanceModel::Classic, 0, true},
               {fw::TRelevanceModel::Classic, 1, false},
               {fw::TRelevanceModel::Calibrated, 0, true},
               {fw::TRelevanceModel::Calibrated, 1, false}};
  for (const TCase& c : cases) {
    const bool isClassic = c.model == fw::TRelevanceModel::Classic;
    SCOPED_TRACE(std::string(fw::RelevanceModelName(c.model)) + " +" + std::to_string(c.above));
    const int32_t figure = isClassic ? classic : calibrated;
    const int32_t otherThreshold = c.admitted ? 100 : 0;
    context.settings.relevanceModel = c.model;
    context.settings.showRelevance = isClassic ? figure + c.above : otherThreshold;
    context.settings.calibratedShowRelevance = isClassic ? otherThreshold : figure + c.above;
    newArticles.clear();
    EXPECT_EQ(Admit(article), c.admitted);
    if (c.admitted && !newArticles.empty()) {
      EXPECT_EQ(newArticles.back().relevance, figure);
      EXPECT_EQ(newArticles.back().reason, "Article found, relevance=" + std::to_string(figure) + "%");
    }
  }
}

TEST_F(Admission, TheFirstRunHintNamesTheThresholdOfTheModelInUse) {
  context.settings.firstTime = true;
  context.settings.showRelevance = 30;
  context.settings.calibratedShowRelevance = 74;
  for (const auto& [model, threshold] :
       {std::pair{fw::TRelevanceModel::Classic, "30"}, {fw::TRelevanceModel::Calibrated, "74"}}) {
    frontend.ClearEvents();
    state.firstRunAdviceLogged = false;  // each case stands for a run of its own
    context.settings.relevanceModel = model;
    fw::HandOverArticles(state, context, newArticles, nullptr);
    const auto logs = frontend.LogTexts();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[1].find(std::string("at least ") + threshold + "%."), std::string::npos) << logs[1];
  }
}

// A document's own repeats are found as the list's are: with the pass's keys (which admission keeps up to
// date, one look-up an item) and by the walk over the list and newArticles alike.
TEST_F(Admission, ADocumentsOwnRepeatsAreFoundWithThePassKeysAsByTheWalk) {
  context.feed.showAllArticles = true;
  state.articleList.articles = {Article("Listed", "http://a/listed")};
  const auto item = [this](const std::string& title, const std::string& link, const std::string& guid = "",
                           const std::string& text = "") {
    fw::TItem a = Article(title, link, text);
    a.guid = guid;
    return a;
  };
  const std::vector<fw::TItem> document = {
      item("Listed", "http://a/other"),  item("Other", "http://a/listed"),
      item("A", "http://a/1"),           item("A", "http://a/2"),
      item("B", "http://a/1"),           item("", "", "", "Untitled"),
      item("", "", "", "Untitled"),      item("", "", "g", "Other text"),
      item("", "", "g", "More text"),    item("Ep 1", "http://pod/", "e1"),
      item("Ep 2", "http://pod/", "e2"), item("Ep 1 again", "http://pod/", "e1"),
      item("No guid", "http://pod/"),    item("C", "")};
  const std::vector<std::string> expected = {"A", "", "", "Ep 1", "Ep 2", "C"};
  for (const bool withKeys : {false, true}) {
    SCOPED_TRACE(withKeys ? "with the pass's keys" : "by the walk");
    fw::TArticleKeys keys;
    keys.Rebuild(state.articleList.articles);
    context.knownArticles = withKeys ? &keys : nullptr;
    newArticles.clear();
    state.data.shownUrls.Clear();
    for (const fw::TItem& a : document) Admit(a);
    std::vector<std::string> titles;
    for (const fw::TItem& a : newArticles) titles.push_back(a.title);
    EXPECT_EQ(titles, expected);
    // The keys now hold what was admitted, for the next feed of the pass.
    if (withKeys) {
      EXPECT_TRUE(keys.Contains(item("A", "http://a/new")));
      EXPECT_TRUE(keys.Contains(item("", "", "", "Untitled")));
    }
  }
  context.knownArticles = nullptr;
}

// What a feed may store of an article is bounded where it is admitted, cut before a character; an address
// too long to be of use is left out rather than cut.
TEST_F(Admission, StoredFieldsAreBoundedWhereAnArticleIsAdmitted) {
  context.feed.showAllArticles = true;
  const auto umlauts = [](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "\xC3\xA4";
    return s;
  };
  const std::string longAddress = "http://a/" + std::string(fw::kMaxAddressLength - 9, 'x');
  const std::string longGuid = std::string(fw::kMaxGuidLength, 'g');
  const struct {
    const char* name;
    std::string fw::TItem::*field;
    std::string sent;
    std::string stored;  // "" also when left out
  } cases[] = {
      {"title at the bound", &fw::TItem::title, umlauts(fw::kMaxTitleLength), umlauts(fw::kMaxTitleLength)},
      {"title over it", &fw::TItem::title, "o" + umlauts(fw::kMaxTitleLength) + "tail",
       "o" + umlauts(fw::kMaxTitleLength - 1)},
      {"link at the bound", &fw::TItem::link, longAddress, longAddress},
      {"link over it", &fw::TItem::link, longAddress + "y", ""},
      {"picture at the bound", &fw::TItem::imageUrl, longAddress, longAddress},
      {"picture over it", &fw::TItem::imageUrl, longAddress + "y", ""},
      {"guid at the bound", &fw::TItem::guid, longGuid, longGuid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::TItem a = Article("Title " + std::string(c.name), "http://a/" + std::string(c.name));
    a.*c.field = c.sent;
    ASSERT_TRUE(Admit(a));
    EXPECT_EQ(newArticles.back().*c.field, c.stored);
    if (c.stored.empty()) {
      const std::string what = c.field == &fw::TItem::link ? "link" : "picture address";
      EXPECT_TRUE(Logged("Leaving out the " + what + " of " + std::to_string(c.sent.size()) + " bytes of \"" +
                         a.title + "\""));
    }
  }
  // A guid over the bound keeps a bounded form that still tells guids apart that differ only at the end.
  fw::TItem one = Article("Episode one", "http://pod/");
  fw::TItem two = Article("Episode two", "http://pod/");
  one.guid = longGuid + "1";
  two.guid = longGuid + "2";
  ASSERT_TRUE(Admit(one));
  ASSERT_TRUE(Admit(two));
  EXPECT_LE(newArticles.back().guid.size(), fw::kMaxGuidLength);
  EXPECT_NE(newArticles[newArticles.size() - 2].guid, newArticles.back().guid);

  // The cut title is what is compared: the same huge title sent again next cycle is found listed.
  fw::HandOverArticles(state, context, newArticles, nullptr);
  newArticles.clear();
  fw::TItem again = Article("", "http://a/elsewhere");
  again.title = umlauts(fw::kMaxTitleLength + 1) + "tail";
  EXPECT_FALSE(Admit(again));
  EXPECT_TRUE(Logged("Duplicate URL http://a/elsewhere found, ignoring it"));
}
