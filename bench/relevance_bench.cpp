// Scoring and learning on large learned states, and both against the plain search from the start of
// wordLinks; then the same two for the calibrated model.
//
// A learned state is built the way use builds one: rated articles, each adding links between all its words.
// Words are drawn with a Zipf-like skew (a few words are frequent, most are rare), so frequent words carry
// many links; positions are shuffled so that common words are not stored together. The re-rated articles of
// the learning benchmark are part of the state (they were learned once already). They are on one subject:
// each takes its distinct words from a pool of twice as many, so together they link every pair of the pool (a
// dense corner of the state, about 360,000 links for the large state). The remaining links come from small
// rated articles of 10 words until the state holds the wanted number of links.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <set>

#include "core/app_state.h"
#include "core/null_frontend.h"
#include "helpers/literal_relevance.h"
#include "relevance/learning.h"
#include "relevance/relationship_relevance.h"
#include "relevance/relevance_model.h"
#include "relevance/words.h"

namespace {

// Word n of the vocabulary: "Q" and four letters (no S, so no plural folding).
std::string WordName(int32_t n) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRTUVWXYZ";
  std::string w = "Q";
  for (int i = 0; i < 4; ++i, n /= 25) w += kLetters[n % 25];
  return w;
}

// Word frequencies: Zipf's law over the words that remain once the common words are gone. Text follows
// 1 / rank; the common-word list removes the head (a few hundred words), so the learned words follow
// 1 / (rank + kCommonWordsRemoved).
constexpr int32_t kCommonWordsRemoved = 300;

class TZipf {
 public:
  explicit TZipf(int32_t n) : cdf_(static_cast<size_t>(n)) {
    double sum = 0;
    for (int32_t r = 0; r < n; ++r) cdf_[static_cast<size_t>(r)] = sum += 1.0 / (r + 1 + kCommonWordsRemoved);
  }
  int32_t operator()(std::mt19937& random) const {
    const double u = std::uniform_real_distribution<double>(0, cdf_.back())(random);
    return static_cast<int32_t>(std::upper_bound(cdf_.begin(), cdf_.end(), u) - cdf_.begin());
  }

 private:
  std::vector<double> cdf_;
};

struct TBenchState {
  fw::TNullFrontend frontend;
  fw::TAppState state{frontend};
  std::string scoredText;  // the article OverallRelevance scores
  size_t rerated = 0;      // articles of state.articleList.articles that the learning benchmark re-rates
};

// A text of `words` draws, or of draws until `distinct` different words, from the vocabulary.
std::string DrawText(const TZipf& zipf, const std::vector<int32_t>& wordOfRank, std::mt19937& random,
                     size_t words, size_t distinct) {
  std::string text;
  std::set<int32_t> seen;
  for (size_t i = 0; i < words || seen.size() < distinct; ++i) {
    const int32_t w = wordOfRank[static_cast<size_t>(zipf(random))];
    seen.insert(w);
    text += WordName(w) + " ";
  }
  return text;
}

std::unique_ptr<TBenchState> BuildState(int32_t words, size_t links, size_t articles, size_t articleWords,
                                        size_t scoredWords) {
  auto b = std::make_unique<TBenchState>();
  fw::TAppState& s = b->state;
  s.config.settings.maxWordWeight = 127;
  std::mt19937 random(12345);
  std::vector<int32_t> wordOfRank(static_cast<size_t>(words));
  std::iota(wordOfRank.begin(), wordOfRank.end(), 0);
  std::shuffle(wordOfRank.begin(), wordOfRank.end(), random);
  for (int32_t n = 0; n < words; ++n)
    s.data.wordWeights.Add(WordName(n), static_cast<int8_t>(1 + random() % 30));
  const TZipf zipf(words);

  // The articles the learning benchmark re-rates, learned once with +3.
  std::vector<int32_t> pool;
  for (std::set<int32_t> seen; seen.size() < 2 * articleWords;) {
    const int32_t w = wordOfRank[static_cast<size_t>(zipf(random))];
    if (seen.insert(w).second) pool.push_back(w);
  }
  for (size_t a = 0; a < articles; ++a) {
    fw::TItem item;
    item.title = "Article";
    std::shuffle(pool.begin(), pool.end(), random);
    for (size_t i = 0; i < articleWords; ++i) item.description += WordName(pool[i]) + " ";
    s.articleList.articles.push_back(item);
    fw::RecordRating(s.articleList, s.articleList.articles.back(), 3);
  }
  fw::ApplyPendingRatings(s);
  b->rerated = articles;
  const size_t articleLinks = s.data.wordLinks.size();

  // Small rated articles until the state holds the wanted number of links.
  std::vector<int32_t> group;
  while (s.data.wordLinks.size() < links) {
    group.clear();
    for (int i = 0; i < 10; ++i) group.push_back(wordOfRank[static_cast<size_t>(zipf(random))]);
    const auto strength = static_cast<int8_t>(random() % 41 - 20);
    for (int32_t a : group) {
      for (int32_t c : group) {
        if (a == c || s.data.wordLinks.size() >= links) continue;
        if (s.data.wordLinkIndex.Find(s.data.wordLinks, a, c) >= 0) continue;
        s.data.wordLinks.push_back(fw::TWordLink{a, c, strength});
        s.data.wordLinkIndex.Sync(s.data.wordLinks);
      }
    }
  }
  // Re-rated articles are usually recent ones: their links were added last. (The state holds no duplicate
  // pairs, so the order changes no answer; it only keeps the plain search from finding them at once.)
  std::rotate(s.data.wordLinks.begin(), s.data.wordLinks.begin() + static_cast<std::ptrdiff_t>(articleLinks),
              s.data.wordLinks.end());
  s.data.wordLinkIndex.Rebuild(s.data.wordLinks);
  b->scoredText = DrawText(zipf, wordOfRank, random, scoredWords, 0);
  return b;
}

// 100,000 words and 2,000,000 links; 100 re-rated articles of 300 distinct words; a 2,000-word article.
TBenchState& Large() {
  static const std::unique_ptr<TBenchState> state = BuildState(100000, 2000000, 100, 300, 2000);
  return *state;
}
// 10,000 words and 200,000 links; one re-rated article of 50 distinct words; a 100-word article. Two copies:
// the plain search changes its own.
TBenchState& Small(bool plain) {
  static const std::unique_ptr<TBenchState> indexed = BuildState(10000, 200000, 1, 50, 100);
  static const std::unique_ptr<TBenchState> literal = BuildState(10000, 200000, 1, 50, 100);
  return plain ? *literal : *indexed;
}

void Describe(benchmark::State& bench, TBenchState& b) {
  std::vector<std::string> words =
      fw::ExtractWords(b.scoredText, b.state.data.commonWords, b.state.config.settings);
  fw::SortUnique(words);
  bench.counters["words"] = b.state.data.wordWeights.Count();
  bench.counters["links"] = static_cast<double>(b.state.data.wordLinks.size());
  bench.counters["distinct"] = static_cast<double>(words.size());
}

void ScoreBenchmark(benchmark::State& bench, TBenchState& b, bool plain) {
  Describe(bench, b);
  for (auto _ : bench) {
    benchmark::DoNotOptimize(
        plain ? fwtest::LiteralOverallRelevance(b.state, b.scoredText)
              : fw::OverallRelevance(b.state.data, b.state.config.settings, b.state.Logger(), b.scoredText));
  }
}

void LearnBenchmark(benchmark::State& bench, TBenchState& b, bool plain) {
  Describe(bench, b);
  int32_t rating = 3;
  for (auto _ : bench) {
    rating = rating == 3 ? -7 : 3;
    for (size_t a = 0; a < b.rerated; ++a)
      fw::RecordRating(b.state.articleList, b.state.articleList.articles[a], rating);
    if (plain) {
      fwtest::LiteralApplyPendingRatings(b.state);
    } else {
      fw::ApplyPendingRatings(b.state);
    }
  }
  bench.counters["links"] = static_cast<double>(b.state.data.wordLinks.size());
}

void BM_OverallRelevance_2000Words_2MLinks(benchmark::State& bench) {
  ScoreBenchmark(bench, Large(), false);
}
BENCHMARK(BM_OverallRelevance_2000Words_2MLinks)->Unit(benchmark::kMillisecond);

void BM_ApplyPendingRatings_100x300Words_2MLinks(benchmark::State& bench) {
  LearnBenchmark(bench, Large(), false);
}
BENCHMARK(BM_ApplyPendingRatings_100x300Words_2MLinks)->Unit(benchmark::kMillisecond);

void BM_OverallRelevance_200kLinks_Indexed(benchmark::State& bench) {
  ScoreBenchmark(bench, Small(false), false);
}
BENCHMARK(BM_OverallRelevance_200kLinks_Indexed)->Unit(benchmark::kMillisecond);
void BM_OverallRelevance_200kLinks_PlainSearch(benchmark::State& bench) {
  ScoreBenchmark(bench, Small(true), true);
}
BENCHMARK(BM_OverallRelevance_200kLinks_PlainSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ApplyPendingRatings_200kLinks_Indexed(benchmark::State& bench) {
  LearnBenchmark(bench, Small(false), false);
}
BENCHMARK(BM_ApplyPendingRatings_200kLinks_Indexed)->Unit(benchmark::kMillisecond);
void BM_ApplyPendingRatings_200kLinks_PlainSearch(benchmark::State& bench) {
  LearnBenchmark(bench, Small(true), true);
}
BENCHMARK(BM_ApplyPendingRatings_200kLinks_PlainSearch)->Unit(benchmark::kMillisecond)->Iterations(2);

// The calibrated model with 100,000 learned words, learned from 1,000 rated articles of about 300 distinct
// words: 100 words of the article's own (so that together the articles cover the whole vocabulary, as a long
// history of rare words does) and 200 drawn with the same Zipf-like skew as above (so frequent words recur
// across articles and carry evidence of every kind). Labels cycle liked, disliked, neutral. The articles go
// straight into the model: the classic model's links would only slow the set-up.
struct TCalibratedBench {
  fw::TNullFrontend frontend;
  fw::TAppState state{frontend};
  std::string scoredText;               // the 2,000-word article ScoreText scores
  std::vector<std::string> learnWords;  // the article the learning benchmark learns (300 distinct words)
};

TCalibratedBench& Calibrated() {
  static const std::unique_ptr<TCalibratedBench> bench = [] {
    constexpr int32_t kWords = 100000;
    constexpr int32_t kArticles = 1000;
    constexpr int32_t kOwnWords = kWords / kArticles;
    constexpr size_t kDrawnWords = 200;
    auto b = std::make_unique<TCalibratedBench>();
    b->state.config.settings.relevanceModel = fw::TRelevanceModel::Calibrated;
    std::mt19937 random(777);
    std::vector<int32_t> wordOfRank(static_cast<size_t>(kWords));
    std::iota(wordOfRank.begin(), wordOfRank.end(), 0);
    std::shuffle(wordOfRank.begin(), wordOfRank.end(), random);
    const TZipf zipf(kWords);
    const auto drawDistinct = [&](size_t count, std::set<int32_t>& seen) {
      std::vector<std::string> words;
      while (words.size() < count) {
        const int32_t w = wordOfRank[static_cast<size_t>(zipf(random))];
        if (seen.insert(w).second) words.push_back(WordName(w));
      }
      return words;
    };
    fw::TCalibratedModel& model = b->state.data.calibratedModel;
    for (int32_t a = 0; a < kArticles; ++a) {
      std::set<int32_t> seen;
      for (int32_t w = a * kOwnWords; w < (a + 1) * kOwnWords; ++w) seen.insert(w);
      std::vector<std::string> words = drawDistinct(kDrawnWords, seen);
      for (int32_t w = a * kOwnWords; w < (a + 1) * kOwnWords; ++w) words.push_back(WordName(w));
      const auto label = static_cast<fw::TTasteLabel>(a % 3 - 1);
      model.Learn(static_cast<uint64_t>(a) + 1, label, words);
    }
    model.Recalibrate();
    std::set<int32_t> seen;
    b->learnWords = drawDistinct(300, seen);
    b->scoredText = DrawText(zipf, wordOfRank, random, 2000, 0);
    return b;
  }();
  return *bench;
}

void DescribeCalibrated(benchmark::State& bench, TCalibratedBench& b) {
  bench.counters["words"] = b.state.data.calibratedModel.WordCount();
  bench.counters["articles"] = b.state.data.calibratedModel.ArticleCount();
}

void BM_CalibratedScoreText_2000Words_100kWords(benchmark::State& bench) {
  TCalibratedBench& b = Calibrated();
  DescribeCalibrated(bench, b);
  std::vector<std::string> words =
      fw::ExtractWords(b.scoredText, b.state.data.commonWords, b.state.config.settings);
  fw::SortUnique(words);
  bench.counters["distinct"] = static_cast<double>(words.size());
  int32_t figure = 0;
  for (auto _ : bench) {
    const fw::TModelScore score =
        fw::ScoreText(b.state.data, b.state.config.settings, b.state.Logger(), b.scoredText, "");
    figure = score.relevance;
    benchmark::DoNotOptimize(figure);
  }
  bench.counters["figure"] = figure;
}
BENCHMARK(BM_CalibratedScoreText_2000Words_100kWords)->Unit(benchmark::kMicrosecond);

// Learn alone: a batch of articles is learned under new keys and un-learned again outside the timed part,
// so every Learn meets a new key; the batch keeps the cost of pausing the timer (about 1.5 us) out of the
// figure. per_learn is the time of one Learn.
void BM_CalibratedLearn_300Words_100kWords(benchmark::State& bench) {
  TCalibratedBench& b = Calibrated();
  DescribeCalibrated(bench, b);
  fw::TCalibratedModel& model = b.state.data.calibratedModel;
  constexpr uint64_t kFirstKey = uint64_t{1} << 40;
  constexpr uint64_t kBatch = 32;
  for (auto _ : bench) {
    for (uint64_t k = 0; k < kBatch; ++k) model.Learn(kFirstKey + k, fw::TTasteLabel::Liked, b.learnWords);
    bench.PauseTiming();
    for (uint64_t k = 0; k < kBatch; ++k) model.Unlearn(kFirstKey + k);
    bench.ResumeTiming();
  }
  bench.counters["per_learn"] =
      benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalibratedLearn_300Words_100kWords)->Unit(benchmark::kMicrosecond);

// The refit every learning pass ends with, over the 1,000 learned articles.
void BM_CalibratedRecalibrate_1000Articles(benchmark::State& bench) {
  TCalibratedBench& b = Calibrated();
  DescribeCalibrated(bench, b);
  for (auto _ : bench) b.state.data.calibratedModel.Recalibrate();
}
BENCHMARK(BM_CalibratedRecalibrate_1000Articles)->Unit(benchmark::kMillisecond);

}  // namespace
