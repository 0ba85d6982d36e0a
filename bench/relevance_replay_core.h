// Replaying a reader's ratings into a fresh learned state, the way the program learns them, and scoring
// articles against what was learned: shared by relevance_replay and relevance_quality.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "core/null_frontend.h"
#include "relevance/relevance_model.h"

namespace fwbench {

// The settings the program starts with out of the box: the learning-related keys of the distributed
// feedwarden.conf (word lengths, maxWordWeight, both thresholds and the model), read and bounded as the
// configuration load does. EError when the file cannot be read.
fw::TSettings ReadDistributedSettings(const std::string& configPath);

// The lines of a common-word file (commonwords.dat), empty lines dropped. EError when it cannot be read.
std::vector<std::string> ReadCommonWordFile(const std::string& path);

// The source tree's data folder (feedwarden.conf, commonwords.dat), fixed at build time.
std::string SourceDataDir();

// One learned state, fed ratings in order. Learning passes run as the program runs them: one after every
// ratingsPerPass ratings, and one at Finish. No folders are set, so nothing touches the disk.
class TReplay {
 public:
  static constexpr int32_t kRatingsPerPass = 25;

  // expectedRatings only reserves room in the article list. A ratingsPerPass of 0 leaves every pass to
  // Finish, for a caller that runs them where the program would (before a scan scores).
  TReplay(const fw::TSettings& settings, const std::vector<std::string>& commonWords,
          size_t expectedRatings = 0, int32_t ratingsPerPass = kRatingsPerPass);
  TReplay(const TReplay&) = delete;
  TReplay& operator=(const TReplay&) = delete;

  // The rating click on a newly admitted article (title, description, link, id), then a learning pass when
  // this rating completes a batch. The description is cut as admission cuts it.
  void Rate(const std::string& id, const std::string& link, const std::string& title, std::string description,
            int32_t rating);
  // The learning pass for the ratings still pending.
  void Finish();

  // The figure of an article under the given settings' model (the description cut as admission cuts it),
  // and whether admission would take it at that model's threshold.
  struct TScore {
    int32_t figure = 0;
    bool learning = false;
    bool admitted = false;
  };
  TScore Score(const fw::TSettings& settings, const std::string& title, std::string description,
               std::string_view link);
  // The same for an article's learning text (fw::LearningText of the article as admitted, its description cut
  // as admission cuts it) and its link.
  TScore ScoreText(const fw::TSettings& settings, std::string_view text, std::string_view link);

  fw::TAppState& State() { return state_; }

 private:
  fw::TNullFrontend frontend_;
  fw::TAppState state_{frontend_};
  int32_t ratingsPerPass_;
  int32_t sinceLastPass_ = 0;
};

// A decimal integer within [low, high] and nothing else (no blanks, no fraction); nullopt otherwise.
std::optional<int32_t> ParseInt(const std::string& text, int32_t low, int32_t high);

}  // namespace fwbench
