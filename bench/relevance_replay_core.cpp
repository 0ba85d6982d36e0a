/*
 * Implements the helpers declared in relevance_replay_core.h: reading the learning keys of a
 * distributed configuration, reading a common-word list, parsing bounded integers, and TReplay,
 * which owns one fw::TAppState. Rate appends each rated article to that state's article list and
 * records the rating, and every ratingsPerPass_ ratings it runs a learning pass through Finish.
 * Score and ScoreText then read the learned data through fw::ScoreText. A caller calls Finish
 * after its last Rate so that an incomplete batch is also learned before scoring.
 */
#include "relevance_replay_core.h"

#include <algorithm>
#include <charconv>

#include "acquisition/admission.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/ini_profile.h"
#include "core/text.h"
#include "relevance/learning.h"

namespace fwbench {
namespace {

constexpr const char* kMain = "main";

// A key of [main] read as the configuration load reads numbers: a missing or unreadable value gives the
// fallback.
int32_t IntegerKey(const fw::TIniProfile& profile, const char* key, int32_t fallback) {
  if (!profile.HasKey(kMain, key)) return fallback;
  // An unreadable value such as "abc" gives the fallback through StrToIntDef.
  return fw::StrToIntDef(profile.ReadString(kMain, key, ""), fallback);
}

}  // namespace

fw::TSettings ReadDistributedSettings(const std::string& configPath) {
  std::string text;
  if (!fw::ReadFileToString(configPath, text)) throw fw::EError("cannot read " + configPath);
  fw::TIniProfile profile;
  profile.SetText(text);
  fw::TSettings s;
  s.minWordLength = IntegerKey(profile, "minWordLength", s.minWordLength);
  s.maxWordLength = IntegerKey(profile, "maxWordLength", s.maxWordLength);
  // The same bounds the configuration load puts on these (weights are signed bytes; thresholds percent).
  s.maxWordWeight = std::clamp(IntegerKey(profile, "maxWordWeight", 300), 1, 127);
  s.showRelevance = std::clamp(IntegerKey(profile, "showRelevance", s.showRelevance), 0, 100);
  s.calibratedShowRelevance =
      std::clamp(IntegerKey(profile, "calibratedShowRelevance", s.calibratedShowRelevance), 0, 100);
  // Only a key that is present replaces the model, so otherwise the TSettings default stands.
  if (profile.HasKey(kMain, "relevanceModel")) {
    s.relevanceModel = fw::ParseRelevanceModel(profile.ReadString(kMain, "relevanceModel", ""));
  }
  return s;
}

std::vector<std::string> ReadCommonWordFile(const std::string& path) {
  std::string content;
  if (!fw::ReadFileToString(path, content)) throw fw::EError("cannot read " + path);
  std::vector<std::string> words;
  for (std::string& line : fw::SplitString(content, "\n")) {
    // This handles files saved with CR LF line ends: "news\r" becomes "news", and a line holding
    // only "\r" becomes empty and is dropped below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) words.push_back(std::move(line));
  }
  return words;
}

std::string SourceDataDir() {
  return std::string(FEEDWARDEN_SOURCE_DIR) + "/data";
}

std::optional<int32_t> ParseInt(const std::string& text, int32_t low, int32_t high) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // from_chars takes a leading minus but no plus sign or blanks, and ptr != end rejects trailing
  // text, so "5x" fails although 5 was parsed. With low -10 and high 10, "-3" gives -3 and "11"
  // gives nullopt.
  if (text.empty() || error != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
  return value;
}

TReplay::TReplay(const fw::TSettings& settings, const std::vector<std::string>& commonWords,
                 size_t expectedRatings, int32_t ratingsPerPass)
    : ratingsPerPass_(ratingsPerPass) {
  state_.config.settings = settings;
  state_.data.commonWords.Assign(commonWords);
  // Appends up to expectedRatings then do not reallocate the list.
  state_.articleList.articles.reserve(expectedRatings);
}

void TReplay::Rate(const std::string& id, const std::string& link, const std::string& title,
                   std::string description, int32_t rating) {
  fw::TItem item;
  item.id = id;
  item.link = link;
  item.title = title;
  fw::CutDescription(description);
  item.description = std::move(description);
  state_.articleList.articles.push_back(std::move(item));
  // The reference lives only for this call; a later append may move the list.
  fw::RecordRating(state_.articleList, state_.articleList.articles.back(), rating);
  // The count starts at 1 after the increment, so a ratingsPerPass_ of 0 never matches and every
  // pass waits for Finish. With 25, the 25th, 50th and later ratings each run a pass.
  if (++sinceLastPass_ == ratingsPerPass_) Finish();
}

void TReplay::Finish() {
  fw::ApplyPendingRatings(state_);
  // The reset happens whether Rate or the caller ran the pass, so the next batch counts from zero.
  sinceLastPass_ = 0;
}

TReplay::TScore TReplay::Score(const fw::TSettings& settings, const std::string& title,
                               std::string description, std::string_view link) {
  fw::TItem item;
  item.title = title;
  fw::CutDescription(description);
  item.description = std::move(description);
  return ScoreText(settings, fw::LearningText(item), link);
}

TReplay::TScore TReplay::ScoreText(const fw::TSettings& settings, std::string_view text,
                                   std::string_view link) {
  const fw::TModelScore score = fw::ScoreText(state_.data, settings, state_.Logger(), text, link);
  TScore result;
  result.figure = score.relevance;
  result.learning = score.learning;
  // An article flagged as learning is admitted whatever its figure. Otherwise a figure of 50
  // against a threshold of 50 is admitted, and 49 is not.
  result.admitted = score.learning || score.relevance >= settings.ActiveThreshold();
  return result;
}

}  // namespace fwbench
