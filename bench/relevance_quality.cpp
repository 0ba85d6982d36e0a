// relevance_quality: how well each relevance model learns a reader's taste from real feed articles.
//
// The articles are those of the real-world corpus (../shared/corpus/real beside the source tree, or the
// folder given), extracted with the program's own extraction and de-duplicated as admission does, each
// taking the topic its document is listed under in TOPICS.tsv. Simulated readers like one topic and dislike
// another; everything else they rate 0 ("neither"). Per seed the articles are shuffled; a random reader rates
// them in that order, a reader of what is shown rates what the model puts at the top of a list of the first
// half. Ratings are learned as the program learns them, and at each number of ratings the held-out articles
// are scored: every article a random reader has not rated, the second half for a reader of what is shown.
// The figures are the mean and the worst seed.
//
// usage: relevance_quality [corpus dir] [--model classic|calibrated] [--threshold 0..100] [--seeds N]
//                          [--ratings 25,50,...] [--export DIR] [--anchor]
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/admission.h"
#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_parser.h"
#include "core/article_list.h"
#include "core/file_util.h"
#include "core/html_to_text.h"
#include "core/null_frontend.h"
#include "core/text.h"
#include "relevance/relevance_model.h"
#include "relevance/words.h"
#include "relevance_replay_core.h"

namespace {

constexpr size_t kTopCount = 10;
constexpr size_t kShownPerRound = 20;

const char* const kUsage =
    "usage: relevance_quality [corpus dir] [--model classic|calibrated] [--threshold 0..100] [--seeds N]\n"
    "                         [--ratings 25,50,...] [--export DIR] [--anchor]\n";

struct TArticle {
  fw::TItem item;
  std::string topic;
};

struct TCorpus {
  std::vector<TArticle> articles;  // in corpus order, de-duplicated
  size_t documents = 0;
  size_t extracted = 0;
  std::vector<std::string> skipped;  // documents not parsed, with the reason
};

// Only feed documents are worth extraction: a compressed download or an HTML page served in place of a feed
// holds no articles, and the program's own download path would not hand them to extraction either.
std::string SkipReason(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
      static_cast<unsigned char>(bytes[1]) == 0x8b) {
    return "gzip-compressed";
  }
  const size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "empty";
  std::string head = bytes.substr(start, 15);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  if (head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0) return "an HTML page";
  return "";
}

TCorpus LoadCorpus(const std::string& dir) {
  TCorpus corpus;
  std::ifstream topics(dir + "/TOPICS.tsv");
  std::string line;
  std::getline(topics, line);  // the header
  std::atomic<int32_t> idCounter{0};
  fw::Items taken;
  while (std::getline(topics, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string file = line.substr(0, tab);
    const std::string topic = line.substr(tab + 1);
    ++corpus.documents;
    std::string bytes;
    if (!fw::ReadFileToString(dir + "/" + file, bytes)) {
      corpus.skipped.push_back(file + " (cannot be read)");
      continue;
    }
    if (const std::string reason = SkipReason(bytes); !reason.empty()) {
      corpus.skipped.push_back(file + " (" + reason + ")");
      continue;
    }
    std::vector<fw::TItem> items;
    try {
      fw::TXmlParser parser;
      parser.OpenString(std::move(bytes), dir + "/" + file);
      fw::ExtractArticles(parser, "http://corpus.invalid/" + file, idCounter,
                          [&](fw::TItem& item, bool) { items.push_back(item); });
    } catch (const std::exception& e) {
      // What the document yielded before it failed still counts, as it would in a scan.
      corpus.skipped.push_back(file + " (extraction stopped after " + std::to_string(items.size()) +
                               " articles: " + e.what() + ")");
    }
    for (fw::TItem& item : items) {
      ++corpus.extracted;
      fw::CutDescription(item.description);
      if (fw::IsDuplicate(item, taken)) continue;
      taken.push_back(item);
      corpus.articles.push_back(TArticle{std::move(item), topic});
    }
  }
  return corpus;
}

// A simulated reader: likes one topic, dislikes another, rates everything else 0. A random reader rates the
// articles in the seed's shuffled order; a reader of what is shown rates, each round, the first articles of
// the list as the model sorts it then.
struct TReader {
  std::string name;
  std::string liked;
  std::string disliked;
  bool shown = false;
};

// A rating as the simulated reader gives it: liked +8..+10, disliked -5..-10, anything else 0. The modulo
// keeps the draws the same on every standard library (the distributions are not pinned down).
int32_t RateArticle(const TReader& reader, const std::string& topic, std::mt19937& random) {
  if (topic == reader.liked) return 8 + static_cast<int32_t>(random() % 3);
  if (topic == reader.disliked) return -5 - static_cast<int32_t>(random() % 6);
  return 0;
}

// Fisher-Yates with the generator's raw output, for the same reason.
void Shuffle(std::vector<size_t>& order, std::mt19937& random) {
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random() % i]);
}

struct TScored {
  size_t position = 0;  // in the seed's shuffled order, which breaks ties as the window's list does
  int32_t figure = 0;
  bool admitted = false;
  bool learning = false;
  int32_t kind = 0;  // +1 liked, -1 disliked, 0 other
};

// The figures of one run; NaN where the held-out articles give nothing to measure.
struct TRunFigures {
  double auc = NAN;
  double topPrecision = NAN;
  double likedAdmitted = NAN;
  double dislikedAdmitted = NAN;
  double cold = NAN;  // share of held-out articles scored while the model was still learning
};

double Share(size_t part, size_t whole) {
  return whole == 0 ? NAN : static_cast<double>(part) / whole;
}

TRunFigures Measure(const std::vector<TScored>& scored) {
  TRunFigures f;
  // ROC AUC: the chance that a liked article outscores one that is not, ties counting half.
  std::map<int32_t, std::pair<size_t, size_t>> byFigure;  // figure -> (liked, not liked)
  size_t liked = 0, disliked = 0, likedIn = 0, dislikedIn = 0, cold = 0;
  for (const TScored& s : scored) {
    auto& [pos, neg] = byFigure[s.figure];
    (s.kind > 0 ? pos : neg) += 1;
    liked += s.kind > 0;
    disliked += s.kind < 0;
    likedIn += s.kind > 0 && s.admitted;
    dislikedIn += s.kind < 0 && s.admitted;
    cold += s.learning;
  }
  const size_t notLiked = scored.size() - liked;
  if (liked > 0 && notLiked > 0) {
    double wins = 0;
    size_t negBelow = 0;
    for (const auto& [figure, counts] : byFigure) {
      wins += counts.first * (negBelow + 0.5 * counts.second);
      negBelow += counts.second;
    }
    f.auc = wins / (static_cast<double>(liked) * notLiked);
  }
  std::vector<const TScored*> ranked;
  for (const TScored& s : scored) ranked.push_back(&s);
  std::sort(ranked.begin(), ranked.end(), [](const TScored* a, const TScored* b) {
    return a->figure != b->figure ? a->figure > b->figure : a->position < b->position;
  });
  const size_t top = std::min(kTopCount, ranked.size());
  size_t topLiked = 0;
  for (size_t i = 0; i < top; ++i) topLiked += ranked[i]->kind > 0;
  f.topPrecision = Share(topLiked, top);
  f.likedAdmitted = Share(likedIn, liked);
  f.dislikedAdmitted = Share(dislikedIn, disliked);
  f.cold = Share(cold, scored.size());
  return f;
}

// One figure over the seeds: the mean and the worst seed, over the runs that could measure it.
struct TStat {
  std::vector<double> values;
  void Add(double v) {
    if (!std::isnan(v)) values.push_back(v);
  }
  double Mean() const {
    return values.empty() ? NAN : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
  }
  double Worst(bool higherIsBetter) const {
    if (values.empty()) return NAN;
    return higherIsBetter ? *std::min_element(values.begin(), values.end())
                          : *std::max_element(values.begin(), values.end());
  }
};

std::string FigureText(double v, int decimals, bool percent) {
  if (std::isnan(v)) return "n/a";
  std::ostringstream out;
  out << std::fixed << std::setprecision(decimals) << (percent ? 100 * v : v) << (percent ? "%" : "");
  return out.str();
}

struct TSummary {
  TStat auc, topPrecision, likedAdmitted, dislikedAdmitted, cold;
};

// A reader's ratings in one seed, in the order given: corpus index and rating. The run at n ratings is the
// first n of them.
using TRatings = std::vector<std::pair<size_t, int32_t>>;

// Everything a seed's runs read; shared by the threads, which only read it.
struct TBench {
  const std::vector<TArticle>* articles = nullptr;
  std::vector<std::string> texts;  // fw::LearningText of each article
  std::vector<std::string> commonWords;
  std::vector<TReader> readers;
  std::vector<fw::TRelevanceModel> models;
  std::vector<fw::TSettings> settings;  // per model
  std::vector<size_t> ratingCounts;     // ascending
  size_t MaxRatings() const { return ratingCounts.back(); }
};

// What the runs of all seeds give, indexed so that every seed writes its own slots.
struct TResults {
  size_t readers = 0, models = 0, counts = 0;
  std::vector<std::vector<TRunFigures>> figures;  // [(reader, model, count)][seed - 1]
  std::vector<std::vector<TRatings>> shownRuns;   // [(reader, model)][seed - 1], shown readers only
  std::vector<std::vector<size_t>> orders;        // [seed - 1]
  TResults(size_t r, size_t m, size_t c, size_t seeds)
      : readers(r),
        models(m),
        counts(c),
        figures(r * m * c, std::vector<TRunFigures>(seeds)),
        shownRuns(r * m, std::vector<TRatings>(seeds)),
        orders(seeds) {}
  TRunFigures& At(size_t reader, size_t model, size_t count, int32_t seed) {
    return figures[(reader * models + model) * counts + count][static_cast<size_t>(seed - 1)];
  }
  const TRunFigures& At(size_t reader, size_t model, size_t count, int32_t seed) const {
    return figures[(reader * models + model) * counts + count][static_cast<size_t>(seed - 1)];
  }
};

std::vector<size_t> SeedOrder(size_t articleCount, int32_t seed) {
  std::mt19937 shuffleRandom(static_cast<uint32_t>(seed));
  std::vector<size_t> order(articleCount);
  std::iota(order.begin(), order.end(), size_t{0});
  Shuffle(order, shuffleRandom);
  return order;
}

// The generator of a reader's ratings in a seed. Random readers keep the numbering they always had, so their
// runs stay what they were; readers of what is shown draw from their own.
std::mt19937 RatingRandom(int32_t seed, size_t reader) {
  return std::mt19937(static_cast<uint32_t>(seed * 100 + static_cast<int32_t>(reader)));
}

// A random reader's ratings: the first n articles of the seed's order.
TRatings RandomRatings(const TBench& b, const std::vector<size_t>& order, int32_t seed, size_t reader) {
  std::mt19937 random = RatingRandom(seed, reader);
  TRatings ratings;
  for (size_t i = 0; i < b.MaxRatings(); ++i) {
    ratings.emplace_back(order[i], RateArticle(b.readers[reader], (*b.articles)[order[i]].topic, random));
  }
  return ratings;
}

int32_t Kind(const TReader& reader, const std::string& topic) {
  return topic == reader.liked ? 1 : topic == reader.disliked ? -1 : 0;
}

// Scores every article not rated yet into scores (by corpus index).
void ScoreUnrated(const TBench& b, size_t model, fwbench::TReplay& replay, const std::vector<char>& rated,
                  std::vector<fwbench::TReplay::TScore>& scores) {
  for (size_t i = 0; i < rated.size(); ++i) {
    if (!rated[i]) scores[i] = replay.ScoreText(b.settings[model], b.texts[i], (*b.articles)[i].item.link);
  }
}

// The figures of the articles held out (measured[i] set).
TRunFigures MeasureHeldOut(const TBench& b, const TReader& reader, const std::vector<size_t>& position,
                           const std::vector<char>& measured,
                           const std::vector<fwbench::TReplay::TScore>& scores) {
  std::vector<TScored> scored;
  for (size_t i = 0; i < measured.size(); ++i) {
    if (!measured[i]) continue;
    scored.push_back(TScored{position[i], scores[i].figure, scores[i].admitted, scores[i].learning,
                             Kind(reader, (*b.articles)[i].topic)});
  }
  return Measure(scored);
}

// A random reader's ratings learned in order; at each number of ratings measured, a learning pass for what is
// pending and the held-out articles (all not rated) scored.
void RunRandomReader(const TBench& b, size_t reader, size_t model, int32_t seed, const TRatings& ratings,
                     const std::vector<size_t>& position, TResults& results) {
  const std::vector<TArticle>& articles = *b.articles;
  fwbench::TReplay replay(b.settings[model], b.commonWords, b.MaxRatings());
  std::vector<char> rated(articles.size(), 0);
  std::vector<fwbench::TReplay::TScore> scores(articles.size());
  size_t next = 0;
  for (size_t k = 0; k < ratings.size() && next < b.ratingCounts.size(); ++k) {
    const fw::TItem& item = articles[ratings[k].first].item;
    replay.Rate(item.id, item.link, item.title, item.description, ratings[k].second);
    rated[ratings[k].first] = 1;
    if (k + 1 != b.ratingCounts[next]) continue;
    replay.Finish();
    ScoreUnrated(b, model, replay, rated, scores);
    std::vector<char> unrated(rated.size());
    std::transform(rated.begin(), rated.end(), unrated.begin(), [](char r) { return static_cast<char>(!r); });
    results.At(reader, model, next, seed) = MeasureHeldOut(b, b.readers[reader], position, unrated, scores);
    ++next;
  }
}

// A reader of what is shown. The list holds the first half of the seed's order; the second half stands for
// the articles that arrive later, and is what is measured: measured on what is left of the list, a reader
// who has rated the best of it would see the model judged on the articles it ranked lowest. Each round the
// list is scored by the model as learned so far (after the learning pass a scan runs first), sorted as the
// window sorts it (figure descending; ties in the seed's order), and the reader rates the first
// kShownPerRound articles not rated yet.
void RunShownReader(const TBench& b, size_t reader, size_t model, int32_t seed,
                    const std::vector<size_t>& position, TResults& results) {
  const std::vector<TArticle>& articles = *b.articles;
  std::mt19937 random = RatingRandom(seed, b.readers.size() + reader);
  fwbench::TReplay replay(b.settings[model], b.commonWords, b.MaxRatings(), 0);
  std::vector<char> rated(articles.size(), 0);
  std::vector<fwbench::TReplay::TScore> scores(articles.size());
  TRatings& ratings = results.shownRuns[reader * results.models + model][static_cast<size_t>(seed - 1)];
  const size_t half = articles.size() / 2;
  std::vector<char> later(articles.size());
  for (size_t i = 0; i < articles.size(); ++i) later[i] = static_cast<char>(position[i] >= half);
  bool scoresCurrent = false;  // nothing rated since the last scoring
  size_t next = 0;
  while (ratings.size() < b.MaxRatings()) {
    replay.Finish();
    if (!scoresCurrent) ScoreUnrated(b, model, replay, rated, scores);
    std::vector<size_t> list;
    for (size_t i = 0; i < articles.size(); ++i) {
      if (!rated[i] && !later[i]) list.push_back(i);
    }
    if (list.empty()) break;
    std::sort(list.begin(), list.end(), [&](size_t x, size_t y) {
      return scores[x].figure != scores[y].figure ? scores[x].figure > scores[y].figure
                                                  : position[x] < position[y];
    });
    for (size_t j = 0; j < std::min(kShownPerRound, list.size()) && ratings.size() < b.MaxRatings(); ++j) {
      const TArticle& a = articles[list[j]];
      const int32_t rating = RateArticle(b.readers[reader], a.topic, random);
      replay.Rate(a.item.id, a.item.link, a.item.title, a.item.description, rating);
      rated[list[j]] = 1;
      ratings.emplace_back(list[j], rating);
      scoresCurrent = false;
      if (ratings.size() != b.ratingCounts[next]) continue;
      replay.Finish();
      ScoreUnrated(b, model, replay, rated, scores);
      scoresCurrent = true;
      results.At(reader, model, next, seed) = MeasureHeldOut(b, b.readers[reader], position, later, scores);
      ++next;
    }
  }
}

void RunSeed(const TBench& b, int32_t seed, TResults& results) {
  const std::vector<size_t>& order = results.orders[static_cast<size_t>(seed - 1)];
  std::vector<size_t> position(order.size());
  for (size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
  for (size_t r = 0; r < b.readers.size(); ++r) {
    const TRatings ratings = b.readers[r].shown ? TRatings{} : RandomRatings(b, order, seed, r);
    for (size_t m = 0; m < b.models.size(); ++m) {
      if (b.readers[r].shown) {
        RunShownReader(b, r, m, seed, position, results);
      } else {
        RunRandomReader(b, r, m, seed, ratings, position, results);
      }
    }
  }
}

// Seeds spread over the cores; every seed has its own learned states and writes only its own slots.
void RunSeeds(const TBench& b, int32_t seeds, TResults& results) {
  std::atomic<int32_t> nextSeed{1};
  auto work = [&] {
    for (int32_t seed = nextSeed++; seed <= seeds; seed = nextSeed++) RunSeed(b, seed, results);
  };
  const unsigned threads =
      std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, static_cast<unsigned>(seeds));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

// Tabs and line breaks would split a record of the export.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

void WriteFileOrFail(const std::string& path, const std::string& content);

void WriteRunLines(std::ostringstream& out, const std::string& prefix, int32_t seed, const TRatings& ratings,
                   const std::vector<size_t>& counts) {
  for (const size_t n : counts) {
    if (n > ratings.size()) break;
    out << prefix << seed << '\t' << n;
    for (size_t k = 0; k < n; ++k) out << '\t' << ratings[k].first << ':' << ratings[k].second;
    out << '\n';
  }
}

// The articles and the random readers' runs, for another learner to train on exactly the same ratings:
// articles.tsv (index, topic, learning text, link), readers.tsv (reader, liked topic, disliked topic, kind),
// orders.tsv (seed, the article indices in the seed's shuffled order), runs.tsv (reader, seed, number of
// ratings, then index:rating per rated article). The held-out articles of a run are all the others.
void ExportRandomRuns(const std::string& dir, const TBench& b, const TResults& results, int32_t seeds) {
  std::ostringstream articles;
  for (size_t i = 0; i < b.texts.size(); ++i) {
    articles << i << '\t' << (*b.articles)[i].topic << '\t' << OneLine(b.texts[i]) << '\t'
             << OneLine((*b.articles)[i].item.link) << '\n';
  }
  WriteFileOrFail(dir + "/articles.tsv", articles.str());
  std::ostringstream readers;
  for (const TReader& r : b.readers) {
    readers << r.name << '\t' << r.liked << '\t' << r.disliked << '\t' << (r.shown ? "shown" : "random")
            << '\n';
  }
  WriteFileOrFail(dir + "/readers.tsv", readers.str());
  std::ostringstream orders, runs;
  for (int32_t seed = 1; seed <= seeds; ++seed) {
    const std::vector<size_t>& order = results.orders[static_cast<size_t>(seed - 1)];
    orders << seed;
    for (const size_t i : order) orders << '\t' << i;
    orders << '\n';
    for (size_t r = 0; r < b.readers.size(); ++r) {
      if (b.readers[r].shown) continue;
      WriteRunLines(runs, b.readers[r].name + '\t', seed, RandomRatings(b, order, seed, r), b.ratingCounts);
    }
  }
  WriteFileOrFail(dir + "/orders.tsv", orders.str());
  WriteFileOrFail(dir + "/runs.tsv", runs.str());
}

// The runs of the readers of what is shown depend on the model that sorted their list: shown_runs.tsv
// (reader, model, seed, number of ratings, then index:rating pairs in the order rated).
void ExportShownRuns(const std::string& dir, const TBench& b, const TResults& results, int32_t seeds) {
  std::ostringstream runs;
  for (size_t r = 0; r < b.readers.size(); ++r) {
    if (!b.readers[r].shown) continue;
    for (size_t m = 0; m < b.models.size(); ++m) {
      const std::string prefix = b.readers[r].name + '\t' + fw::RelevanceModelName(b.models[m]) + '\t';
      for (int32_t seed = 1; seed <= seeds; ++seed) {
        WriteRunLines(runs, prefix, seed,
                      results.shownRuns[r * b.models.size() + m][static_cast<size_t>(seed - 1)],
                      b.ratingCounts);
      }
    }
  }
  WriteFileOrFail(dir + "/shown_runs.tsv", runs.str());
}

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "relevance_quality: " << message << "\n" << kUsage;
  std::exit(2);
}

void WriteFileOrFail(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) Fail("cannot write " + path);
}

// "25,50,100": distinct, ascending after sorting, each at least 1.
std::optional<std::vector<size_t>> ParseCounts(const std::string& text) {
  std::vector<size_t> counts;
  for (const std::string& part : fw::SplitString(text, ",")) {
    const std::optional<int32_t> n = fwbench::ParseInt(part, 1, 1000000);
    if (!n) return std::nullopt;
    counts.push_back(static_cast<size_t>(*n));
  }
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  if (counts.empty()) return std::nullopt;
  return counts;
}

TSummary Summarise(const TResults& results, size_t reader, size_t model, size_t count, int32_t seeds) {
  TSummary s;
  for (int32_t seed = 1; seed <= seeds; ++seed) {
    const TRunFigures& f = results.At(reader, model, count, seed);
    s.auc.Add(f.auc);
    s.topPrecision.Add(f.topPrecision);
    s.likedAdmitted.Add(f.likedAdmitted);
    s.dislikedAdmitted.Add(f.dislikedAdmitted);
    s.cold.Add(f.cold);
  }
  return s;
}

std::string MeanAndWorst(const TStat& stat, bool higherIsBetter, int decimals, bool percent) {
  return FigureText(stat.Mean(), decimals, percent) + " / " +
         FigureText(stat.Worst(higherIsBetter), decimals, percent);
}

void PrintTable(const TBench& b, const TResults& results, int32_t seeds) {
  std::cout << "\n| reader | model | threshold | ratings | ROC AUC | top-" << kTopCount
            << " precision | liked admitted | disliked admitted | scored while learning |\n"
            << "|---|---|---:|---:|---:|---:|---:|---:|---:|\n";
  for (size_t r = 0; r < b.readers.size(); ++r) {
    const TReader& reader = b.readers[r];
    for (size_t m = 0; m < b.models.size(); ++m) {
      for (size_t c = 0; c < b.ratingCounts.size(); ++c) {
        const TSummary s = Summarise(results, r, m, c, seeds);
        std::cout << "| " << reader.name << " (" << reader.liked << " +, " << reader.disliked << " -) | "
                  << fw::RelevanceModelName(b.models[m]) << " | " << b.settings[m].ActiveThreshold() << " | "
                  << b.ratingCounts[c] << " | " << MeanAndWorst(s.auc, true, 3, false) << " | "
                  << MeanAndWorst(s.topPrecision, true, 0, true) << " | "
                  << MeanAndWorst(s.likedAdmitted, true, 0, true) << " | "
                  << MeanAndWorst(s.dislikedAdmitted, false, 0, true) << " | "
                  << FigureText(s.cold.Mean(), 0, true) << " |\n";
      }
    }
  }
}

// A bound the calibrated model should hold for every reader at some numbers of ratings.
struct TFloor {
  std::string text;
  std::vector<size_t> counts;
  TStat TSummary::*stat;
  bool worst;           // the worst seed, else the mean
  bool higherIsBetter;  // a lower bound, else an upper bound
  double bound;
  bool percent;
};

void PrintFloors(const TBench& b, const TResults& results, int32_t seeds) {
  std::cout << "\n## Floors\n\nCalibrated model, every reader (the readers of what is shown included).\n\n";
  const auto model = std::find(b.models.begin(), b.models.end(), fw::TRelevanceModel::Calibrated);
  if (model == b.models.end()) {
    std::cout << "Not measured: the calibrated model was not run.\n";
    return;
  }
  const size_t m = static_cast<size_t>(model - b.models.begin());
  const std::vector<TFloor> floors = {
      {"top-10 precision, worst seed >= 90%",
       {100, 200, 400},
       &TSummary::topPrecision,
       true,
       true,
       0.9,
       true},
      {"top-10 precision, mean >= 95%", {100, 200, 400}, &TSummary::topPrecision, false, true, 0.95, true},
      {"liked admitted, mean >= 60%", {100, 200, 400}, &TSummary::likedAdmitted, false, true, 0.6, true},
      {"disliked admitted, mean <= 5%",
       {100, 200, 400},
       &TSummary::dislikedAdmitted,
       false,
       false,
       0.05,
       true},
      {"disliked admitted, worst seed <= 8%",
       {100, 200, 400},
       &TSummary::dislikedAdmitted,
       true,
       false,
       0.08,
       true},
      {"ROC AUC, mean >= 0.95", {200}, &TSummary::auc, false, true, 0.95, false},
  };
  // Means of shares of ten are sums of tenths: a bound met exactly must not be missed by a rounding.
  constexpr double kSlack = 1e-9;
  for (const TFloor& floor : floors) {
    std::vector<std::string> misses, unmeasured;
    for (const size_t n : floor.counts) {
      const auto at = std::find(b.ratingCounts.begin(), b.ratingCounts.end(), n);
      if (at == b.ratingCounts.end()) {
        unmeasured.push_back(std::to_string(n) + " ratings");
        continue;
      }
      const size_t c = static_cast<size_t>(at - b.ratingCounts.begin());
      for (size_t r = 0; r < b.readers.size(); ++r) {
        const TSummary s = Summarise(results, r, m, c, seeds);
        const TStat& stat = s.*floor.stat;
        const double v = floor.worst ? stat.Worst(floor.higherIsBetter) : stat.Mean();
        const bool met = floor.higherIsBetter ? v >= floor.bound - kSlack : v <= floor.bound + kSlack;
        if (std::isnan(v)) {
          unmeasured.push_back(b.readers[r].name + " at " + std::to_string(n));
        } else if (!met) {
          misses.push_back(b.readers[r].name + " at " + std::to_string(n) + " (" +
                           FigureText(v, floor.percent ? 1 : 3, floor.percent) + ")");
        }
      }
    }
    std::cout << "- " << floor.text << " at " << [&] {
      std::string counts;
      for (const size_t n : floor.counts) counts += (counts.empty() ? "" : ", ") + std::to_string(n);
      return counts;
    }() << " ratings: ";
    if (misses.empty() && unmeasured.empty()) std::cout << "met";
    if (!misses.empty()) {
      std::cout << "missed by";
      for (size_t i = 0; i < misses.size(); ++i) std::cout << (i == 0 ? " " : ", ") << misses[i];
    }
    if (!unmeasured.empty()) {
      std::cout << (misses.empty() ? "" : "; ") << "not measured for";
      for (size_t i = 0; i < unmeasured.size(); ++i) std::cout << (i == 0 ? " " : ", ") << unmeasured[i];
    }
    std::cout << "\n";
  }
}

// A word for /bin/sh: single quotes, and a quote inside closed, escaped and reopened.
std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// The python3 that has scikit-learn: the one on the PATH, else the distribution's (a python3 of a version
// manager often comes first and lacks the distribution's packages). Empty when neither has it.
std::string PythonWithSklearn() {
  for (const std::string python : {"python3", "/usr/bin/python3"}) {
    const std::string probe = python + " -c 'import sklearn' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return "";
}

// The anchor's AUC means by reader at one number of ratings, from the anchor.tsv it writes.
std::map<std::string, double> AnchorAucMeans(const std::string& dir, size_t ratings) {
  std::map<std::string, double> means;
  std::ifstream in(dir + "/anchor.tsv");
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = fw::SplitString(line, "\t");
    if (fields.size() < 3 || fwbench::ParseInt(fields[1], 1, 1000000) != static_cast<int32_t>(ratings))
      continue;
    means[fields[0]] = std::strtod(fields[2].c_str(), nullptr);
  }
  return means;
}

// The anchor to beat, run side by side: a well-known learner (relevance_anchor.py beside this file) trained
// on exactly the same ratings, its table after ours and the ratio of the AUC means at 200 ratings.
void RunAnchor(const TBench& b, const TResults& results, int32_t seeds) {
  std::cout << "\n## Anchor: TF-IDF and logistic regression on the same runs\n\n";
  const std::string python = PythonWithSklearn();
  if (python.empty()) {
    std::cout << "No python3 with scikit-learn (sudo apt-get install python3-sklearn); no anchor.\n";
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "relevance_quality.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::cout << "No temporary folder for the export; no anchor.\n";
    return;
  }
  const std::string dir = pattern;
  ExportRandomRuns(dir, b, results, seeds);
  const std::string command = python + " " +
                              ShellWord(std::string(FEEDWARDEN_SOURCE_DIR) + "/bench/relevance_anchor.py") +
                              " " + ShellWord(dir) + " 2>&1";
  std::cout.flush();
  const int status = std::system(command.c_str());
  if (status != 0) {
    std::cout << "\nThe anchor failed (" << command << " gave status " << status << ").\n";
  } else {
    constexpr size_t kCompared = 200;
    const auto at = std::find(b.ratingCounts.begin(), b.ratingCounts.end(), kCompared);
    const std::map<std::string, double> anchor = AnchorAucMeans(dir, kCompared);
    if (at == b.ratingCounts.end() || anchor.empty()) {
      std::cout << "\nNo ratio: " << kCompared << " ratings were not measured.\n";
    } else {
      const size_t c = static_cast<size_t>(at - b.ratingCounts.begin());
      std::cout << "\nROC AUC means at " << kCompared << " ratings, each model against the anchor:\n\n"
                << "| reader | model | model's AUC | anchor's AUC | ratio |\n|---|---|---:|---:|---:|\n";
      for (size_t r = 0; r < b.readers.size(); ++r) {
        const auto found = anchor.find(b.readers[r].name);
        if (found == anchor.end()) continue;
        for (size_t m = 0; m < b.models.size(); ++m) {
          const double ours = Summarise(results, r, m, c, seeds).auc.Mean();
          std::cout << "| " << b.readers[r].name << " | " << fw::RelevanceModelName(b.models[m]) << " | "
                    << FigureText(ours, 3, false) << " | " << FigureText(found->second, 3, false) << " | "
                    << FigureText(ours / found->second, 3, false) << " |\n";
        }
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace

// Scoring once converted the article's text from HTML and then let word extraction convert it again, while
// learning converted it once: words that only look like markup after the first conversion were learned but
// never scored. Counts what scoring the learned text itself gives back.
void ReportOneText(const std::vector<TArticle>& articles, const fw::TSettings& settings,
                   const std::vector<std::string>& commonWords) {
  fw::TNullFrontend frontend;
  fw::TAppState state(frontend);
  state.config.settings = settings;
  state.data.commonWords.Assign(commonWords);
  size_t silent = 0;
  size_t differing = 0;
  std::set<std::string> learned;
  std::set<std::string> scored;
  for (const TArticle& a : articles) {
    const std::string text = fw::LearningText(a.item);
    const std::vector<std::string> once =
        fw::ExtractWords(text, state.data.commonWords, state.config.settings);
    const std::vector<std::string> twice =
        fw::ExtractWords(fw::HtmlToText(text, false), state.data.commonWords, state.config.settings);
    if (once != twice) ++differing;
    if (twice.empty() && !once.empty()) ++silent;
    learned.insert(once.begin(), once.end());
    scored.insert(twice.begin(), twice.end());
  }
  size_t neverScored = 0;
  for (const std::string& w : learned) neverScored += scored.count(w) == 0 ? 1 : 0;
  std::cout << "\nOne text for learning and scoring: of " << articles.size() << " articles, " << silent
            << " had no word left to score when converted twice (they always scored 0 although learned), "
            << differing << " were scored from other words than they were learned from, and " << neverScored
            << " of " << learned.size() << " learned words (" << std::fixed << std::setprecision(1)
            << 100.0 * static_cast<double>(neverScored) /
                   static_cast<double>(std::max<size_t>(learned.size(), 1))
            << "%) never counted in a score; scoring the learned text itself gives them all back.\n";
}

int main(int argc, char** argv) {
  std::string corpusDir = std::string(FEEDWARDEN_SOURCE_DIR) + "/../shared/corpus/real";
  std::vector<fw::TRelevanceModel> models = {fw::TRelevanceModel::Classic, fw::TRelevanceModel::Calibrated};
  std::optional<int32_t> threshold;
  int32_t seeds = 20;
  std::vector<size_t> ratingCounts = {25, 50, 100, 200, 400};
  std::string exportDir;
  bool anchor = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg.rfind("--", 0) != 0) {
      corpusDir = arg;
      continue;
    }
    if (arg == "--anchor") {
      anchor = true;
      continue;
    }
    if (i + 1 >= argc) Fail("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--model") {
      if (value == "classic") {
        models = {fw::TRelevanceModel::Classic};
      } else if (value == "calibrated") {
        models = {fw::TRelevanceModel::Calibrated};
      } else {
        Fail("--model must be classic or calibrated");
      }
    } else if (arg == "--threshold") {
      threshold = fwbench::ParseInt(value, 0, 100);
      if (!threshold) Fail("--threshold must be an integer 0..100");
    } else if (arg == "--seeds") {
      const std::optional<int32_t> n = fwbench::ParseInt(value, 1, 1000);
      if (!n) Fail("--seeds must be an integer 1..1000");
      seeds = *n;
    } else if (arg == "--ratings") {
      const std::optional<std::vector<size_t>> counts = ParseCounts(value);
      if (!counts) Fail("--ratings must be positive integers separated by commas");
      ratingCounts = *counts;
    } else if (arg == "--export") {
      exportDir = value;
    } else {
      Fail("unknown option " + arg);
    }
  }
  if (!fw::FileExists(corpusDir + "/TOPICS.tsv")) {
    std::cout << "No corpus at " << corpusDir << " (no TOPICS.tsv); nothing to measure.\n";
    return 0;
  }

  fw::TSettings distributed;
  std::vector<std::string> commonWords;
  try {
    distributed = fwbench::ReadDistributedSettings(fwbench::SourceDataDir() + "/feedwarden.conf");
    commonWords = fwbench::ReadCommonWordFile(fwbench::SourceDataDir() + "/commonwords.dat");
  } catch (const std::exception& e) {
    Fail(e.what());
  }

  const auto started = std::chrono::steady_clock::now();
  const TCorpus corpus = LoadCorpus(corpusDir);
  const std::vector<TArticle>& articles = corpus.articles;
  std::map<std::string, size_t> perTopic;
  for (const TArticle& a : articles) ++perTopic[a.topic];

  std::cout << "# Relevance quality\n\n";
  std::cout << "Corpus: " << corpusDir << "\n\n";
  std::cout << articles.size() << " distinct articles (of " << corpus.extracted << " extracted from "
            << corpus.documents - corpus.skipped.size() << " of " << corpus.documents << " documents";
  std::cout << "; duplicates by title or link dropped as admission drops them).\n";
  for (const std::string& s : corpus.skipped) std::cout << "- skipped: " << s << "\n";
  std::cout << "\n| topic | articles |\n|---|---:|\n";
  for (const auto& [topic, n] : perTopic) std::cout << "| " << topic << " | " << n << " |\n";
  std::cout << "\n";
  if (articles.size() <= ratingCounts.back()) {
    std::cout << "Too few articles to hold any out after " << ratingCounts.back()
              << " ratings; nothing to measure.\n";
    return 0;
  }

  TBench bench;
  bench.articles = &articles;
  for (const TArticle& a : articles) bench.texts.push_back(fw::LearningText(a.item));
  bench.commonWords = commonWords;
  bench.readers = {{"A", "tech", "news"}, {"B", "news", "tech"}, {"C", "science", "entertainment"}};
  for (size_t r = 0, random = bench.readers.size(); r < random; ++r) {
    TReader shown = bench.readers[r];
    shown.name += " shown";
    shown.shown = true;
    bench.readers.push_back(shown);
  }
  bench.models = models;
  for (const fw::TRelevanceModel model : models) {
    fw::TSettings settings = distributed;
    settings.relevanceModel = model;
    if (threshold) settings.ActiveThreshold() = *threshold;
    bench.settings.push_back(settings);
  }
  bench.ratingCounts = ratingCounts;

  TResults results(bench.readers.size(), models.size(), ratingCounts.size(), static_cast<size_t>(seeds));
  for (int32_t seed = 1; seed <= seeds; ++seed) {
    results.orders[static_cast<size_t>(seed - 1)] = SeedOrder(articles.size(), seed);
  }
  // The random readers' runs need no model: they are written before the long part, for another learner to
  // start on.
  if (!exportDir.empty()) ExportRandomRuns(exportDir, bench, results, seeds);
  RunSeeds(bench, seeds, results);
  if (!exportDir.empty()) ExportShownRuns(exportDir, bench, results, seeds);

  std::cout
      << "Per run and number of ratings n: a random reader rates the first n articles of the seed's "
         "shuffled order, a reader of what is shown rates, each round, the first "
      << kShownPerRound
      << " unrated articles of the list as the model sorts it then (figure descending, ties in the "
         "shuffled order; a learning pass before each round, as a scan runs one). Learning passes run "
         "every "
      << fwbench::TReplay::kRatingsPerPass
      << " ratings for a random reader and before each round for a reader of what is shown, and one at n. "
         "A reader of what is shown has the first half of the shuffled order in its list, and the second "
         "half is held out and scored; for a random reader every article not rated is. Each cell is the mean "
         "/ the worst of seeds 1.."
      << seeds << " (worst: lowest, highest for disliked admitted).\n";
  for (size_t r = 0; r < bench.readers.size(); ++r) {
    const TReader& reader = bench.readers[r];
    if (reader.shown) continue;
    std::cout << "Reader " << reader.name << " likes " << reader.liked << " (+8..+10), dislikes "
              << reader.disliked << " (-5..-10), rates everything else 0.\n";
  }
  std::cout << "Readers \"A shown\", \"B shown\" and \"C shown\" have the same tastes.\n";
  PrintTable(bench, results, seeds);
  PrintFloors(bench, results, seeds);
  if (anchor) RunAnchor(bench, results, seeds);
  ReportOneText(articles, distributed, commonWords);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "\n" << std::fixed << std::setprecision(1) << seconds << " s\n";
  return 0;
}
