// The article view's line on why an article has its figure: the model, figure and threshold, why the article
// was listed, and the words that raised and lowered it, each a link that offers to forget the word.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "relevance/relevance_model.h"

namespace fw {

// What the line says besides the explanation itself.
struct TExplanationContext {
  int32_t threshold = 0;     // the threshold of the explained model
  std::string reason;        // the article's reason, as the grid shows it
  int32_t listedFigure = 0;  // the article's relevance, as the grid shows it
  // The calibrated model's learned articles, for how far its learning has come.
  int32_t likedCount = 0;
  int32_t notLikedCount = 0;
};

// Every word link of the line is this followed by the word.
inline constexpr const char* kForgetLinkPrefix = "forget:";

// The line as rich text. Whatever came from a feed or the learned data is escaped, so markup in a reason or
// a word never becomes markup of the line.
QString ExplanationHtml(const TExplanation& explanation, const TExplanationContext& context);

// The word a link of the line names, or empty when the link is no forget link of a plain word (letters of
// any script with their combining marks, which is all the learned data holds).
QString ForgetLinkWord(const QString& link);

}  // namespace fw
