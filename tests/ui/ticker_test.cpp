// The news ticker's texts and the leapfrogging of its two labels, without a window.
#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "ui/ticker_layout.h"
#include "ui/ticker_text.h"

namespace {

// n unread articles "T00".."Tnn" whose timestamps count up, so the newest are at the end.
fw::Items Articles(int n) {
  fw::Items articles(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto& a = articles[static_cast<size_t>(i)];
    a.title = (i < 10 ? "T0" : "T") + std::to_string(i);
    a.timestamp = 45000.0 + i;
  }
  return articles;
}

std::string Titles(std::initializer_list<int> numbers) {
  std::string text;
  for (int i : numbers) text += (i < 10 ? "T0" : "T") + std::to_string(i) + "     ";
  return text;
}

}  // namespace

TEST(TickerText, NewModeShowsOnlyTheNewestUnreadAllModeEveryUnread) {
  fw::Items articles = Articles(40);  // the 31st newest is T09: T00..T08 are old
  for (auto& a : articles) a.read = true;
  articles[3].read = false;   // old
  articles[20].read = false;  // new
  articles[39].read = false;  // new, the last one
  int32_t next = 0;
  EXPECT_EQ(fw::BuildTickerText(articles, fw::TTickerMode::NewUnread, next, 10), Titles({20, 39}));
  EXPECT_EQ(next, 0);  // walked once round the list and back to the top
  EXPECT_EQ(fw::BuildTickerText(articles, fw::TTickerMode::AllUnread, next, 10), Titles({3, 20, 39}));

  // With fewer than 31 articles every article is new: both modes agree.
  fw::Items few = Articles(5);
  few[1].read = true;
  int32_t a = 0;
  int32_t b = 0;
  EXPECT_EQ(fw::BuildTickerText(few, fw::TTickerMode::NewUnread, a, 10), Titles({0, 2, 3, 4}));
  EXPECT_EQ(fw::BuildTickerText(few, fw::TTickerMode::AllUnread, b, 10), Titles({0, 2, 3, 4}));
}

TEST(TickerText, WalksRoundTheListAndStopsJustPastTheWindow) {
  const fw::Items articles = Articles(40);  // each title with its gap is 8 characters
  int32_t next = 37;
  // windowChars 0: the text stops as soon as it is longer than 100 characters, after 13 titles (104).
  const std::string text = fw::BuildTickerText(articles, fw::TTickerMode::AllUnread, next, 0);
  EXPECT_EQ(text, Titles({37, 38, 39, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(next, 10);  // the next text carries on from here
  EXPECT_EQ(fw::BuildTickerText(articles, fw::TTickerMode::AllUnread, next, 0).substr(0, 8), "T10     ");

  // A wider window takes more titles; a list that is too short is taken once round.
  next = 0;
  EXPECT_EQ(fw::BuildTickerText(articles, fw::TTickerMode::AllUnread, next, 100).size(), 26u * 8);
  next = 0;
  EXPECT_EQ(fw::BuildTickerText(articles, fw::TTickerMode::AllUnread, next, 1000).size(), 40u * 8);

  // An index left past the end by a shorter list starts again at the top.
  next = 500;
  EXPECT_EQ(fw::BuildTickerText(Articles(2), fw::TTickerMode::AllUnread, next, 10), Titles({0, 1}));
}

TEST(TickerText, NothingUnreadGivesNoText) {
  fw::Items articles = Articles(3);
  for (auto& a : articles) a.read = true;
  for (const fw::Items& list : {articles, fw::Items{}}) {
    int32_t next = 0;
    EXPECT_EQ(fw::BuildTickerText(list, fw::TTickerMode::NewUnread, next, 10), "");
    EXPECT_EQ(fw::BuildTickerText(list, fw::TTickerMode::AllUnread, next, 10), "");
  }
}

TEST(TickerText, TitlesAreShownAsOneLineOfPlainText) {
  fw::Items articles = Articles(1);
  articles[0].title = "<b>Rates</b> &amp; prices<br>rise\r\nagain";
  int32_t next = 0;
  EXPECT_EQ(fw::BuildTickerText(articles, fw::TTickerMode::AllUnread, next, 10),
            "Rates & prices rise again     ");
}

struct TStepCase {
  const char* what;
  fw::TTickerLabels before;
  int width1;
  int width2;
  fw::TTickerLabels after;
};

TEST(TickerLayout, ALabelAtTheLeftEdgeSendsTheOtherBehindIt) {
  constexpr int kWindow = 300;
  const TStepCase cases[] = {
      {"both scroll a pixel", {120, 700}, 500, 500, {119, 699}},
      {"long first text: the second follows its end", {1, 900}, 500, 40, {0, 500}},
      {"short first text: the second waits past the right edge", {1, 900}, 120, 40, {0, 301}},
      {"text exactly as wide as the window", {1, 900}, 300, 40, {0, 301}},
      {"long second text: the first follows it", {-420, 1}, 80, 450, {450, 0}},
      {"short second text", {-80, 1}, 80, 20, {301, 0}},
      {"negative edges just scroll on", {-5, 150}, 80, 20, {-6, 149}},
  };
  for (const TStepCase& c : cases) {
    const fw::TTickerLabels after = fw::StepTickerLabels(c.before, c.width1, c.width2, kWindow);
    EXPECT_EQ(after.left1, c.after.left1) << c.what;
    EXPECT_EQ(after.left2, c.after.left2) << c.what;
  }
}

TEST(TickerText, ShowsOnlyWhatTheAlertsAnnounce) {
  fw::Items articles = Articles(4);
  for (int i = 0; i < 4; ++i) articles[static_cast<size_t>(i)].relevance = 70 + 10 * i;  // 70, 80, 90, 100
  articles[2].feedUrl = "http://quiet.example/rss";
  fw::TSettings settings;
  settings.alertMinimumRelevance = 80;
  fw::TFeed quiet;
  quiet.url = articles[2].feedUrl;
  quiet.neverAlert = true;
  const fw::TAlertFilter filter = fw::TAlertFilter::Of(settings, {quiet});
  int32_t next = 0;
  EXPECT_EQ(fw::BuildTickerText(articles, fw::TTickerMode::AllUnread, next, 10, filter), Titles({1, 3}));
  settings.alertMinimumRelevance = 101;
  EXPECT_EQ(fw::BuildTickerText(articles, fw::TTickerMode::AllUnread, next, 10,
                                fw::TAlertFilter::Of(settings, {quiet})),
            "");
}
