/*
 * Builds the fixed, ordered list of topic tabs for the sample feed picker, each a caption with its
 * feed addresses in display order. Addresses that share a long stem are written as a stem macro
 * followed by a string literal, which the compiler joins into one literal, so every entry is still
 * a single const char* with static storage. The macros are undefined at the end so that their
 * short names reach nothing after this point in the translation unit. Callers get a reference to
 * one shared vector that is built on the first call and is const from then on.
 */
#include "core/sample_feeds.h"

namespace fw {

// Address stems shared by many entries.
#define BBC_NEWS "http://newsrss.bbc.co.uk/rss/newsonline_uk_edition/"
// Each stem ends in a slash, so the literal written after it is only the path below it and carries
// no separator of its own.
#define BBC_SPORT "http://newsrss.bbc.co.uk/rss/sportonline_uk_edition/"
#define NYT "http://www.nytimes.com/services/xml/rss/nyt/"
#define EXPRESS "http://www.express.co.uk/rss/"
#define DIGG "http://digg.com/rss/popular/"
// These have to be macros and not named constants: only two literals side by side are joined at
// compile time, and a const char* variable cannot be joined with a literal this way.
#define IHT "http://www.iht.com/rss/articlelist/"

// The returned reference and every const char* inside it point at static storage, so callers may
// keep them for the whole run without copying.
const std::vector<TSampleFeedTab>& SampleFeedCatalogue() {
  // A function-local static is initialised on the first call only, and C++ runs that
  // initialisation once even if two threads make the first call together.
  static const std::vector<TSampleFeedTab> catalogue = {
      {"News",
       {"http://rss.cnn.com/rss/edition.rss", "http://feeds.foxnews.com/foxnews/latest", IHT "2055.xml",
        BBC_NEWS "front_page/rss.xml", "http://feeds.bbci.co.uk/news/world/rss.xml",
        "http://feeds.bbci.co.uk/news/uk/rss.xml", "http://feeds.newsweek.com/newsweek/TopNews",
        DIGG "news.xml"}},
      {"Newspapers",
       {"http://www.timesonline.co.uk/tol/feeds/rss/topstories.xml", "http://www.telegraph.co.uk/news/rss",
        "http://www.guardian.co.uk/rss", "http://www.dailymail.co.uk/pages/xml/index.html?in_page_id=1766",
        EXPRESS "news.xml", "http://www.mirror.co.uk/news/rss.xml",
        "http://www.thesun.co.uk/sol/homepage/feeds/rss/article312900.ece",
        "http://www.dailystar.co.uk/news/rss", NYT "HomePage.xml",
        "http://www.washingtonpost.com/wp-dyn/rss/print/asection/index.xml"}},
      {"Politics",
       {BBC_NEWS "uk_politics/rss.xml", "http://www.politics.co.uk/rss/party-politics.xml",
        "http://www.washingtonpost.com/wp-dyn/rss/politics/index.xml",
        "http://www.guardian.co.uk/politics/series/politicsweekly/podcast.xml"}},
      {"Business",
       {"http://www.ft.com/rss/home/uk", "http://www.ft.com/rss/home/us", "http://www.ft.com/rss/home/europe",
        "http://www.ft.com/rss/home/asia", "http://www.ft.com/rss/companies",
        "http://www.telegraph.co.uk/finance/rss", "http://www.telegraph.co.uk/finance/financialcrisis/rss",
        "http://www.telegraph.co.uk/finance/newsbysector/banksandfinance/rss",
        "http://www.telegraph.co.uk/finance/businesslatestnews/rss", "http://rss.news.yahoo.com/rss/business",
        "http://feeds.reuters.com/reuters/UKBusinessNews", BBC_NEWS "business/rss.xml",
        NYT "WorldBusiness.xml", NYT "YourMoney.xml", IHT "2107.xml", DIGG "world_business.xml",
        "http://online.wsj.com/xml/rss/3_7014.xml"}},
      {"Technology",
       {BBC_NEWS "technology/rss.xml", "http://www.bbc.co.uk/blogs/technology/rss.xml",
        "http://www.telegraph.co.uk/connected/rss", "http://rss.slashdot.org/Slashdot/slashdot",
        "http://www.computerweekly.com/rss/Latest-IT-news.xml", "http://futurism.com/feed",
        "http://www.theregister.co.uk/headlines.atom", "http://feeds.wired.com/wired/index",
        "http://www.silicon.com/feeds/news.xml", "http://www.silicon.com/feeds/management.xml",
        "http://www.schneier.com/blog/atom.xml", DIGG "technology.xml",
        "http://www.silicon.com/feeds/software.xml"}},
      {"Science",
       {"http://feeds.feedburner.com/WorldScience", "http://www.nasa.gov/rss/breaking_news.rss",
        "http://news.nationalgeographic.com/index.rss", "http://www.alphagalileo.org/RssFeed.aspx",
        BBC_NEWS "sci/tech/rss.xml", "http://www.badscience.net/feed/",
        "http://www.washingtonpost.com/wp-dyn/rss/nation/science/index.xml", NYT "Space.xml",
        "http://www.livescience.com/home/feed/site.xml", "http://www.space.com/home/feed/site.xml",
        DIGG "science.xml", DIGG "gaming.xml"}},
      {"Culture",
       {EXPRESS "entertainment.xml",
        EXPRESS "music.xml",
        EXPRESS "dvd.xml",
        EXPRESS "films.xml",
        EXPRESS "theatre.xml",
        EXPRESS "books.xml",
        EXPRESS "tv.xml",
        "http://www.amazon.co.uk/rss/bestsellers/books",
        "http://www.amazon.com/rss/bestsellers/books",
        "http://www.amazon.com/rss/bestsellers/music",
        "http://www.amazon.com/rss/bestsellers/dvd",
        "http://www.slashfilm.com/feed/",
        "http://feeds.reuters.com/reuters/UKEntertainment",
        BBC_NEWS "entertainment/rss.xml",
        NYT "SundayBookReview.xml",
        NYT "Television.xml",
        NYT "Music.xml",
        NYT "MovieNews.xml",
        NYT "Movies.xml",
        DIGG "lifestyle.xml",
        DIGG "entertainment.xml"}},
      {"Sport",
       {"http://www.telegraph.co.uk/sport/rss",
        BBC_SPORT "front_page/rss.xml",
        BBC_SPORT "football/rss.xml",
        BBC_SPORT "cricket/rss.xml",
        BBC_SPORT "rugby_union/rss.xml",
        BBC_SPORT "rugby_league/rss.xml",
        BBC_SPORT "tennis/rss.xml",
        BBC_SPORT "golf/rss.xml",
        BBC_SPORT "motorsport/rss.xml",
        BBC_SPORT "boxing/rss.xml",
        BBC_SPORT "athletics/rss.xml",
        BBC_SPORT "snooker/rss.xml",
        BBC_SPORT "horse_racing/rss.xml",
        BBC_SPORT "cycling/rss.xml",
        BBC_SPORT "disability_sport/rss.xml",
        BBC_SPORT "other_sports/rss.xml",
        BBC_SPORT "other_sports/olympics_2012/rss.xml",
        BBC_SPORT "latest_published_stories/rss.xml",
        IHT "2050.xml",
        BBC_SPORT "football/teams/m/man_utd/rss.xml",
        DIGG "sports.xml"}},
      {"Misc",
       {BBC_NEWS "health/rss.xml", BBC_NEWS "education/rss.xml", NYT "Automobiles.xml",
        NYT "ThursdayStyles.xml", IHT "2104.xml", DIGG "offbeat.xml"}},
  };
  // Tabs come back in the order written above and each tab's addresses in their written order;
  // nothing sorts, filters or merges them.
  return catalogue;
}

#undef BBC_NEWS
#undef BBC_SPORT
#undef NYT
#undef EXPRESS
#undef DIGG
#undef IHT

}  // namespace fw
