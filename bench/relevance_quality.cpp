// relevance_quality: how well each relevance model learns a reader's taste from real feed articles.
//
// The articles are those of the real-world corpus (../shared/corpus/real beside the source tree, or the
// folder given), extracted with the program's own extraction and de-duplicated as admission does, each
// taking the topic its document is listed under in TOPICS.tsv. Simulated readers like one topic and dislike
// another; everything else they rate 0 ("neither"). Per seed the articles are shuffled, the first 200 are
// rated in that order and learned as the program learns them (a pass every 25 ratings), and the rest are held
// out and scored. The figures are means over the seeds.
//
// usage: relevance_quality [corpus dir] [--model classic|calibrated] [--threshold 0..100] [--seeds N]
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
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
#include <vector>

#include "acquisition/admission.h"
#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_parser.h"
#include "core/article_list.h"
#include "core/file_util.h"
#include "core/html_to_text.h"
#include "core/null_frontend.h"
#include "relevance/relevance_model.h"
#include "relevance/words.h"
#include "relevance_replay_core.h"

namespace {

constexpr size_t kRatedArticles = 200;
constexpr size_t kTopCount = 10;

const char* const kUsage =
    "usage: relevance_quality [corpus dir] [--model classic|calibrated] [--threshold 0..100] [--seeds N]\n";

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

struct TReader {
  std::string name;
  std::string liked;
  std::string disliked;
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
  size_t corpusIndex = 0;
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
    return a->figure != b->figure ? a->figure > b->figure : a->corpusIndex < b->corpusIndex;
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

// Mean over the runs that could measure the figure; NaN when none could.
struct TMean {
  double sum = 0;
  int count = 0;
  void Add(double v) {
    if (std::isnan(v)) return;
    sum += v;
    ++count;
  }
  std::string Text(int decimals, bool percent) const {
    if (count == 0) return "n/a";
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << (percent ? 100 * sum / count : sum / count)
        << (percent ? "%" : "");
    return out.str();
  }
};

struct TSummary {
  TMean auc, topPrecision, likedAdmitted, dislikedAdmitted, cold;
  int32_t threshold = 0;
};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "relevance_quality: " << message << "\n" << kUsage;
  std::exit(2);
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
  int32_t seeds = 5;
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
  if (articles.size() <= kRatedArticles) {
    std::cout << "Too few articles to hold any out; nothing to measure.\n";
    return 0;
  }

  const std::vector<TReader> readers = {
      {"A", "tech", "news"}, {"B", "news", "tech"}, {"C", "science", "entertainment"}};
  std::map<std::pair<size_t, fw::TRelevanceModel>, TSummary> summaries;
  for (int32_t seed = 1; seed <= seeds; ++seed) {
    std::mt19937 shuffleRandom(static_cast<uint32_t>(seed));
    std::vector<size_t> order(articles.size());
    std::iota(order.begin(), order.end(), size_t{0});
    Shuffle(order, shuffleRandom);
    for (size_t r = 0; r < readers.size(); ++r) {
      const TReader& reader = readers[r];
      std::mt19937 ratingRandom(static_cast<uint32_t>(seed * 100 + static_cast<int32_t>(r)));
      std::vector<int32_t> ratings(kRatedArticles);
      for (size_t i = 0; i < kRatedArticles; ++i) {
        ratings[i] = RateArticle(reader, articles[order[i]].topic, ratingRandom);
      }
      for (const fw::TRelevanceModel model : models) {
        fw::TSettings settings = distributed;
        settings.relevanceModel = model;
        if (threshold) settings.ActiveThreshold() = *threshold;
        fwbench::TReplay replay(settings, commonWords, kRatedArticles);
        for (size_t i = 0; i < kRatedArticles; ++i) {
          const fw::TItem& item = articles[order[i]].item;
          replay.Rate(item.id, item.link, item.title, item.description, ratings[i]);
        }
        replay.Finish();
        std::vector<TScored> scored;
        for (size_t i = kRatedArticles; i < order.size(); ++i) {
          const TArticle& a = articles[order[i]];
          const fwbench::TReplay::TScore score = replay.Score(settings, a.item.title, a.item.description);
          const int32_t kind = a.topic == reader.liked ? 1 : a.topic == reader.disliked ? -1 : 0;
          scored.push_back(TScored{order[i], score.figure, score.admitted, score.learning, kind});
        }
        const TRunFigures f = Measure(scored);
        TSummary& s = summaries[{r, model}];
        s.threshold = settings.ActiveThreshold();
        s.auc.Add(f.auc);
        s.topPrecision.Add(f.topPrecision);
        s.likedAdmitted.Add(f.likedAdmitted);
        s.dislikedAdmitted.Add(f.dislikedAdmitted);
        s.cold.Add(f.cold);
      }
    }
  }

  std::cout << "Per run: the articles shuffled, the first " << kRatedArticles
            << " rated in that order (a learning pass every " << fwbench::TReplay::kRatingsPerPass
            << " ratings and one at the end), the other " << articles.size() - kRatedArticles
            << " held out and scored. Means over seeds 1.." << seeds << ".\n";
  for (const TReader& reader : readers) {
    std::cout << "Reader " << reader.name << " likes " << reader.liked << " (+8..+10), dislikes "
              << reader.disliked << " (-5..-10), rates everything else 0.\n";
  }
  std::cout << "\n| reader | model | threshold | ROC AUC | top-" << kTopCount
            << " precision | liked admitted | disliked admitted | scored while learning |\n"
            << "|---|---|---:|---:|---:|---:|---:|---:|\n";
  for (size_t r = 0; r < readers.size(); ++r) {
    for (const fw::TRelevanceModel model : models) {
      const TSummary& s = summaries[{r, model}];
      std::cout << "| " << readers[r].name << " (" << readers[r].liked << " +, " << readers[r].disliked
                << " -) | " << fw::RelevanceModelName(model) << " | " << s.threshold << " | "
                << s.auc.Text(3, false) << " | " << s.topPrecision.Text(0, true) << " | "
                << s.likedAdmitted.Text(0, true) << " | " << s.dislikedAdmitted.Text(0, true) << " | "
                << s.cold.Text(0, true) << " |\n";
    }
  }
  ReportOneText(articles, distributed, commonWords);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "\n" << std::fixed << std::setprecision(1) << seconds << " s\n";
  return 0;
}
