// Saves the data files, the configuration and a few kept articles over and over, each round stamped with its
// number, until it is killed. Used by the durability test.
#include <cstdlib>
#include <string>

#include "core/article_files.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"

// Takes the home folder and the first round number, and returns 2 unless exactly both are given;
// otherwise it never returns, because the loop below has no exit.
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.folders = fw::PrepareHomeFolder(argv[1], "");
  fw::TConfigView view;
  // Three feeds give the configuration three lastRefresh values, and the test requires all three
  // to be equal.
  state.config.feeds.resize(3);
  // 200 words, the count the test expects from any nonempty weights file.
  for (int i = 0; i < 200; ++i) state.data.wordWeights.Add("WORD" + std::to_string(i), 0);
  for (int i = 0; i < 4; ++i) {
    fw::TItem a;
    a.id = "10" + std::to_string(i);
    a.kept = true;
    state.articleList.articles.push_back(a);
  }
  // Starts at the round given on the command line, and each pass writes every file once more.
  for (long round = std::atol(argv[2]);; ++round) {
    // Weights hold the round modulo 100 so it fits int8_t; round 1057 gives 57. Links hold one
    // more than that, so at most 100.
    const auto stamp = static_cast<int8_t>(round % 100);
    for (int i = 0; i < state.data.wordWeights.Count(); ++i) state.data.wordWeights.SetValueAt(i, stamp);
    state.data.wordLinks.clear();
    // 199 links run from word 0 to words 1 to 199, the count the test checks.
    for (int i = 1; i < 200; ++i) state.data.wordLinks.push_back({0, i, static_cast<int8_t>(stamp + 1)});
    state.data.shownUrls.Clear();
    // The 50 URLs carry the full round, so the test compares them exactly.
    for (int i = 0; i < 50; ++i) state.data.shownUrls.Add("http://example.com/" + std::to_string(i), round);
    for (fw::TFeed& f : state.config.feeds) f.lastRefresh = round;
    for (fw::TItem& a : state.articleList.articles) {
      a.relevance = static_cast<int32_t>(round);
      a.description = std::string(5000, 'x');
      a.saved = false;
    }
    state.data.wordWeightsChanged = state.data.shownUrlsChanged = true;
    state.data.quietSave = true;
    fw::SaveData(state);
    fw::SaveConfiguration(state, view);
    fw::SaveArticles(state);
    // Clears what the frontend recorded during the saves, so it does not pile up over the endless
    // loop.
    frontend.ClearEvents();
  }
}
