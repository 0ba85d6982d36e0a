#include "relevance/diagnostics.h"

#include <mutex>

#include "core/app_state.h"
#include "core/html_to_text.h"
#include "relevance/relationship_relevance.h"
#include "relevance/simple_relevance.h"
#include "relevance/words.h"

namespace fw {

TRelevanceFigures RelevanceFigures(TAppState& state, std::string_view text) {
  TLock lock(state.data.lock);
  std::vector<std::string> words = ExtractWords(text, state);
  TRelevanceFigures figures;
  figures.simple = SimpleRelevance(state, words);
  figures.relationship = RelationshipRelevance(state, words);
  figures.overall = OverallRelevance(state, text);
  figures.calibratedLearning = state.data.calibratedModel.Cold();
  figures.calibrated = state.data.calibratedModel.Figure(words);
  return figures;
}

TRelevanceFigures ArticleRelevanceFigures(TAppState& state, std::string_view title,
                                          std::string_view contents) {
  std::string text(title);
  text += ' ';
  text += contents;
  return RelevanceFigures(state, HtmlToText(text, false));
}

std::string RelevanceFiguresMessage(const TRelevanceFigures& figures) {
  return "Simple relevance=" + std::to_string(figures.simple) +
         "%, Relationship relevance=" + std::to_string(figures.relationship) +
         "%, Overall relevance=" + std::to_string(figures.overall) + "%, Calibrated relevance=" +
         (figures.calibratedLearning ? std::string("still learning")
                                     : std::to_string(figures.calibrated) + "%");
}

}  // namespace fw
