// The two relevance models side by side: which one scores, the text both score and learn, re-scoring the
// list, explanations of a figure and forgetting a word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/learned_transfer.h"
#include "core/records.h"

namespace fw {

class TAppState;
class TLog;
struct TDataStore;
struct TSettings;

// The reason of an article the calibrated model cannot judge yet.
inline constexpr const char* kLearningReason = "Learning: rate articles to teach Feedwarden";

// The text an article is scored and learned from: title, a space and the description, as received (word
// extraction converts the markup once).
std::string LearningText(const TItem& article);
// Identifies an article to the calibrated model across restarts: a hash of its link and title.
uint64_t ArticleKey(const TItem& article);

// An article's figure and reason as the active model gives them.
struct TModelScore {
  int32_t relevance = 0;
  std::string reason;     // "Article found, relevance=<n>%", or kLearningReason
  bool learning = false;  // the calibrated model is too young to judge: admit with the neutral figure
};
// Scores a learning text (LearningText) with the model the settings select; the calibrated model also
// reads the article's link (ArticleModelWords). Reads the learned data: the caller is the thread that
// learns, or holds data.lock.
TModelScore ScoreText(const TDataStore& data, const TSettings& settings, const TLog& log,
                      std::string_view text, std::string_view link);
// ScoreText of an article's learning text and link.
TModelScore ScoreArticle(const TDataStore& data, const TSettings& settings, const TLog& log,
                         const TItem& article);

// Re-scores every article of the list whose figure came from a model (not a show-all or keyword reason)
// with the active model, then sorts the list. Runs on the thread that learns. Returns how many changed.
int32_t RescoreArticles(TAppState& state);

// Why an article has its figure under a model: the words (and, for the classic model, word pairs) that
// raised and lowered it most.
struct TExplanationEntry {
  std::string label;               // "MARS", or "MARS + ROVER" for a pair
  std::vector<std::string> words;  // the word(s) a "forget" applies to
  double share = 0;                // signed percent of the figure's evidence
};
struct TExplanation {
  TRelevanceModel model = TRelevanceModel::Classic;
  int32_t figure = 0;
  bool learning = false;                   // the calibrated model is still cold
  std::string summary;                     // one line, e.g. "Calibrated: 82 of 100 (threshold 75)"
  std::vector<TExplanationEntry> raised;   // strongest first
  std::vector<TExplanationEntry> lowered;  // strongest first
  // The calibrated model's shares are whole percents of all the words that counted, spelt as the article
  // spells them: the named ones, strongest first, and the rest together, so that they add up to 100.
  int32_t otherShare = 0;      // the counted words not named, together
  int32_t otherWords = 0;      // how many they are
  int32_t countedWords = 0;    // the article's distinct words that counted
  bool noneStandsOut = false;  // no word moved the figure much: nothing is named
};
// Holds data.lock.
TExplanation ExplainArticle(TAppState& state, const TItem& article, size_t limit = 6);

// Makes a word neutral in both models: the classic model drops it and every link naming it (the other links
// keep their words), and the calibrated model forgets it. Marks the learned data changed so the next save
// writes it. The caller is the thread that learns (the scan thread, or the main thread when no scan thread
// runs). False when no model knew the word.
bool ForgetWord(TDataStore& data, std::string_view word);

// From another thread (the windows): queues a word to forget; the thread that learns applies the queue in
// its next learning pass, or at once through ApplyLearnedDataRequests. Wakes the scan thread.
void RequestForgetWord(TDataStore& data, std::string word);
// From another thread: queues an import that replaces what is learned (ReplaceLearnedData), applied the
// same way; the log says where the previous data was kept.
void RequestReplaceLearnedData(TDataStore& data, TLearnedData learned, std::string source);
// From another thread: asks for the list to be re-scored (the model or its threshold changed).
void RequestRescore(TDataStore& data);
// Applies the queued requests (forgotten words, a replacement of the learned data, a re-score) on the
// thread that learns; true when anything was applied (the caller then rebuilds the grid).
bool ApplyLearnedDataRequests(TAppState& state);

}  // namespace fw
