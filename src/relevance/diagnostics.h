// The relevance figures of a text side by side, for the "Show relevance" and "Check Rel" buttons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/records.h"

namespace fw {

class TLog;
struct TDataStore;
struct TSettings;

struct TRelevanceFigures {
  int32_t simple = 0;
  int32_t relationship = 0;  // computed whatever the sign of simple
  int32_t overall = 0;
  int32_t calibrated = 0;                            // the calibrated model's figure of the same text
  bool calibratedLearning = false;                   // the calibrated model cannot judge yet
  TRelevanceModel model = TRelevanceModel::Classic;  // the model in use when they were taken
};

// "Check Rel": the figures of the words the user typed, taken as they are; link, when the text is an
// article's, gives the calibrated model its sites. Holds data.lock.
TRelevanceFigures RelevanceFigures(TDataStore& data, const TSettings& settings, const TLog& log,
                                   std::string_view text, std::string_view link = {});
// "Show relevance": the figures of the current article, its title + " " + the contents shown, converted
// by HtmlToText (line breaks off) first, and its link. Holds data.lock.
TRelevanceFigures ArticleRelevanceFigures(TDataStore& data, const TSettings& settings, const TLog& log,
                                          std::string_view title, std::string_view contents,
                                          std::string_view link);

// "Simple relevance=<S>%, Relationship relevance=<R>%, Overall relevance=<O>%", the message both buttons
// show; under the calibrated model followed by ", Calibrated relevance=<C>%" (or "=still learning").
std::string RelevanceFiguresMessage(const TRelevanceFigures& figures);

}  // namespace fw
