/*
 * Gathers the relevance figures of one text under a single hold of data.lock and formats them as
 * the buttons' message. ArticleRelevanceFigures joins title and contents and converts them with
 * HtmlToText before passing them on. RelevanceFigures extracts the classic words once for the
 * simple and relationship figures, while the overall and calibrated figures start again from the
 * text itself.
 */
#include "relevance/diagnostics.h"

#include <mutex>

#include "core/app_state.h"
#include "core/html_to_text.h"
#include "relevance/model_words.h"
#include "relevance/relationship_relevance.h"
#include "relevance/simple_relevance.h"
#include "relevance/words.h"

namespace fw {

TRelevanceFigures RelevanceFigures(TDataStore& data, const TSettings& settings, const TLog& log,
                                   std::string_view text, std::string_view link) {
  TLock lock(data.lock);
  std::vector<std::string> words = ExtractWords(text, data.commonWords, settings);
  TRelevanceFigures figures;
  // Simple and relationship relevance read the same extracted word list, so both judge identical
  // tokens.
  figures.simple = SimpleRelevance(data, settings, log, words);
  figures.relationship = RelationshipRelevance(data, settings, log, words);
  figures.overall = OverallRelevance(data, settings, log, text);
  // Cold is kept beside the figure so that the message can print "still learning" in place of a
  // number the model cannot yet give.
  figures.calibratedLearning = data.calibratedModel.Cold();
  figures.calibrated = data.calibratedModel.Figure(ArticleModelWords(text, link));
  figures.model = settings.relevanceModel;
  return figures;
}

TRelevanceFigures ArticleRelevanceFigures(TDataStore& data, const TSettings& settings, const TLog& log,
                                          std::string_view title, std::string_view contents,
                                          std::string_view link) {
  std::string text(title);
  text += ' ';
  text += contents;
  return RelevanceFigures(data, settings, log, HtmlToText(text, false), link);
}

std::string RelevanceFiguresMessage(const TRelevanceFigures& figures) {
  std::string message = "Simple relevance=" + std::to_string(figures.simple) +
                        "%, Relationship relevance=" + std::to_string(figures.relationship) +
                        "%, Overall relevance=" + std::to_string(figures.overall) + "%";
  // A reader of the classic model knows its three figures only; a fourth would be a figure the list never
  // shows them.
  if (figures.model == TRelevanceModel::Calibrated) {
    // For example, simple 12, relationship -3, overall 5 and a calibrated 40 under the calibrated
    // model give "Simple relevance=12%, Relationship relevance=-3%, Overall relevance=5%,
    // Calibrated relevance=40%".
    message +=
        ", Calibrated relevance=" + (figures.calibratedLearning ? std::string("still learning")
                                                                : std::to_string(figures.calibrated) + "%");
  }
  return message;
}

}  // namespace fw
