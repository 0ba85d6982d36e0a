// A learned state for relevance tests: a recording front end, verbose log, maxWordWeight 50, no common words.
#pragma once

#include <string>
#include <vector>

#include "core/app_state.h"
#include "helpers/recording_frontend.h"
#include "relevance/learning.h"
#include "relevance/relationship_relevance.h"

namespace fwtest {

class TLearnedState {
 public:
  TLearnedState() {
    state.config.settings.verboseOutput = true;
    state.config.settings.maxWordWeight = 50;
  }

  void Train(int32_t rating, const char* text, int times = 1) {
    for (int i = 0; i < times; ++i)
      fw::LearnFromText(state.data, state.config.settings, state.Logger(), rating, text);
  }

  // The training sequence, applied twice: RIVER 18, MOUNTAIN 26, FOREST 20, DESERT -32, and links in both
  // directions RIVER-MOUNTAIN 18, RIVER-FOREST 16, RIVER-DESERT -16, DESERT-FOREST -10, DESERT-MOUNTAIN -6,
  // FOREST-MOUNTAIN 14.
  void TrainSequence() {
    for (int round = 0; round < 2; ++round) {
      Train(9, "river mountain");
      Train(8, "river forest");
      Train(-8, "river's desert");
      Train(-5, "desert forests");
      Train(-3, "desert mountain");
      Train(7, "forest mountain's");
    }
  }

  int32_t Position(const std::string& word) const { return state.data.wordWeights.IndexOf(word); }
  // The weight of a word; -1000 when it is not known.
  int32_t Weight(const std::string& word) const {
    const int32_t pos = Position(word);
    return pos < 0 ? -1000 : state.data.wordWeights.ValueAt(pos);
  }
  // The strength of the first link a -> b; -1000 when there is none.
  int32_t Strength(const std::string& a, const std::string& b) const {
    const int32_t link = fw::FindWordLink(state.data, Position(a), Position(b));
    return link < 0 ? -1000 : state.data.wordLinks[static_cast<size_t>(link)].strength;
  }

  TRecordingFrontend frontend;
  fw::TAppState state{frontend};
};

}  // namespace fwtest
