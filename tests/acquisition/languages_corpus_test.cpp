// The calibrated model learns and explains articles of other languages than English, read from real feeds.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_parser.h"
#include "core/app_state.h"
#include "core/cp1252.h"
#include "core/html_to_text.h"
#include "helpers/recording_frontend.h"
#include "relevance/learning.h"
#include "relevance/model_words.h"
#include "relevance/relevance_model.h"

namespace {

std::vector<fw::TItem> ArticlesOf(const std::string& file) {
  fw::TXmlParser parser;
  parser.OpenFile(file);
  std::atomic<int32_t> ids{0};
  std::vector<fw::TItem> items;
  fw::ExtractArticles(parser, "http://127.0.0.1:8097/" + file, ids,
                      [&](fw::TItem& item, bool) { items.push_back(item); });
  return items;
}

// The explanation as the article view words it, without the markup.
std::string PlainExplanation(const fw::TExplanation& e) {
  const auto list = [](const std::vector<fw::TExplanationEntry>& entries) {
    std::string text;
    for (const fw::TExplanationEntry& entry : entries) {
      if (!text.empty()) text += ", ";
      text += entry.label + " " + std::to_string(std::lround(std::fabs(entry.share))) + "%";
    }
    return text;
  };
  std::string text = "Why " + std::to_string(e.figure) + " (calibrated model): ";
  if (e.noneStandsOut) {
    return text + "no single word stands out; each of its " + std::to_string(e.countedWords) +
           " known words moved it a little.";
  }
  std::vector<std::string> parts;
  if (!e.raised.empty()) parts.push_back("raised by " + list(e.raised));
  if (!e.lowered.empty()) parts.push_back("lowered by " + list(e.lowered));
  if (e.otherShare > 0) {
    parts.push_back("other words together " + std::to_string(e.otherShare) + "% (" +
                    std::to_string(e.otherWords) + ")");
  }
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
  return text + ".";
}

struct TLanguage {
  const char* name;
  const char* liked;                            // a feed of the language whose articles the reader likes
  const char* disliked;                         // another of the same language, disliked
  bool (*ofLanguage)(const std::string& word);  // a word of the language's script
  std::vector<std::string> fillers;             // words both feeds use alike, never named
  size_t heldOut;                               // liked articles not learned, explained
};

bool HasCodePointIn(const std::string& word, char32_t from, char32_t to) {
  size_t pos = 0;
  while (pos < word.size()) {
    const char32_t c = fw::DecodeUtf8(word, pos);
    if (c >= from && c <= to) return true;
  }
  return false;
}
bool Latin(const std::string& word) {
  return !word.empty() && !HasCodePointIn(word, 0x370, 0x10FFFF);
}
bool Cyrillic(const std::string& word) {
  return HasCodePointIn(word, 0x400, 0x4FF);
}
bool Han(const std::string& word) {
  return HasCodePointIn(word, 0x4E00, 0x9FFF);
}

// For each language: the first articles of one feed learned as liked and of another as disliked; the
// explanation of an article of the liked feed that was not learned names words of the language, spelt as
// the article spells them, never one that both kinds use alike, with shares that add up to 100.
TEST(LanguagesCorpus, ArticlesOfOtherLanguagesAreLearnedAndExplainedInTheirOwnWords) {
  const std::filesystem::path real = std::filesystem::path(FEEDWARDEN_CORPUS_DIR) / "real";
  if (!std::filesystem::exists(real / "INDEX.tsv")) GTEST_SKIP() << "no corpus at " << real;
  const TLanguage languages[] = {
      {"German",
       "rss-parser/heise.atom",
       "feedjira/CRE.xml",
       Latin,
       {"sich", "einem", "aber", "dass", "und"},
       3},
      {"Portuguese",
       "rss-parser/encoding.rss",
       "rss-parser/rss091.rss",
       Latin,
       {"que", "para", "com", "uma"},
       3},
      // The corpus holds one feed of each of these (its compressed.xml is iconv.xml gzipped): its halves
      // stand for the two feeds. The Russian one has ten articles: three of the first five are learned.
      {"Russian", "node-feedparser/iconv.xml", "node-feedparser/iconv.xml", Cyrillic, {"и", "в", "на"}, 2},
      {"Chinese", "rss-parser/encoding-gb2312.xml", "rss-parser/encoding-gb2312.xml", Han, {}, 5},
  };
  for (const TLanguage& language : languages) {
    SCOPED_TRACE(language.name);
    std::vector<fw::TItem> liked = ArticlesOf((real / language.liked).string());
    std::vector<fw::TItem> disliked = ArticlesOf((real / language.disliked).string());
    if (std::string(language.liked) == language.disliked) {
      // One feed of the language only: its later half stands for the disliked feed.
      disliked.assign(liked.begin() + static_cast<std::ptrdiff_t>(liked.size() / 2), liked.end());
      liked.resize(liked.size() / 2);
    }
    ASSERT_GE(liked.size(), language.heldOut + fw::TCalibratedModel::kWarmLiked);
    ASSERT_GE(disliked.size(), static_cast<size_t>(fw::TCalibratedModel::kWarmNotLiked));
    const size_t learnedLiked = liked.size() - language.heldOut;

    fwtest::TRecordingFrontend frontend;
    fw::TAppState state(frontend);
    state.config.settings.verboseOutput = false;
    state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
    std::vector<std::vector<std::string>> likedWords;
    std::vector<std::vector<std::string>> otherWords;
    for (size_t i = 0; i < liked.size(); ++i) {
      state.articleList.articles.push_back(liked[i]);
      if (i < learnedLiked) {
        fw::RecordRating(state.articleList, state.articleList.articles.back(), 8);
        likedWords.push_back(fw::ArticleModelWords(fw::LearningText(liked[i]), liked[i].link));
      }
    }
    for (const fw::TItem& a : disliked) {
      state.articleList.articles.push_back(a);
      fw::RecordRating(state.articleList, state.articleList.articles.back(), -8);
      otherWords.push_back(fw::ArticleModelWords(fw::LearningText(a), a.link));
    }
    fw::ApplyPendingRatings(state);
    ASSERT_FALSE(state.data.calibratedModel.Cold());
    // A word both kinds hold in a fifth or more of their articles.
    const auto share = [](const std::vector<std::vector<std::string>>& articles, const std::string& word) {
      size_t holding = 0;
      for (const auto& words : articles)
        holding += std::find(words.begin(), words.end(), word) != words.end();
      return 5 * holding >= articles.size() && holding > 0;
    };

    bool named = false;
    for (size_t i = language.heldOut ? learnedLiked : 0; i < liked.size(); ++i) {
      const fw::TExplanation e = fw::ExplainArticle(state, liked[i]);
      const std::string text = fw::HtmlToText(fw::LearningText(liked[i]), false);
      std::cout << language.name << (i < learnedLiked ? " (learned)" : "") << ": " << liked[i].title << "\n  "
                << PlainExplanation(e) << "\n";
      if (e.noneStandsOut) {
        EXPECT_GT(e.countedWords, 0);
        EXPECT_TRUE(e.raised.empty() && e.lowered.empty());
        continue;
      }
      int32_t total = e.otherShare;
      for (const auto* entries : {&e.raised, &e.lowered}) {
        for (const fw::TExplanationEntry& entry : *entries) {
          total += static_cast<int32_t>(std::lround(std::fabs(entry.share)));
          if (entry.label.find('.') != std::string::npos) {
            // A site the article comes from or points to, in any language.
            const std::vector<std::string> sites = fw::SiteWords(fw::LearningText(liked[i]), liked[i].link);
            EXPECT_NE(std::find(sites.begin(), sites.end(), entry.label), sites.end()) << entry.label;
            continue;
          }
          named = true;
          EXPECT_NE(text.find(entry.label), std::string::npos)
              << entry.label << " is not spelt as the article";
          EXPECT_TRUE(language.ofLanguage(entry.label)) << entry.label;
          const std::string folded = fw::FoldModelWord(entry.label);
          EXPECT_FALSE(share(likedWords, folded) && share(otherWords, folded)) << entry.label << " is common";
          for (const std::string& filler : language.fillers) EXPECT_NE(folded, filler);
        }
      }
      EXPECT_EQ(total, 100) << PlainExplanation(e);
    }
    EXPECT_TRUE(named || language.heldOut == 0) << "no explanation named a word";
  }
}

}  // namespace
