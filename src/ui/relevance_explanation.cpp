#include "ui/relevance_explanation.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <string>

#include "core/calibrated_model.h"
#include "ui/qt_frontend.h"

namespace fw {

namespace {

bool PlainWord(const QString& word) {
  if (word.isEmpty()) return false;
  for (const QChar c : word) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

QString Escaped(const std::string& text) {
  return ToQString(text).toHtmlEscaped();
}

// "MARS 31%", or "MARS + ROVER 12%" for a pair, every word a forget link.
QString EntryHtml(const TExplanationEntry& entry) {
  QStringList words;
  for (const std::string& word : entry.words) {
    const QString w = ToQString(word);
    words.append(PlainWord(w) ? QString("<a href=\"%1%2\">%2</a>").arg(kForgetLinkPrefix, w)
                              : w.toHtmlEscaped());
  }
  // Without words there is nothing to forget: the label as the explanation gives it, share and all.
  if (words.isEmpty()) return Escaped(entry.label);
  // A share that rounds to nothing still moved the figure a little.
  const long percent = std::max(1L, std::lround(std::abs(entry.share)));
  return words.join(" + ") + QString("&nbsp;%1%").arg(percent);
}

QString EntriesHtml(const std::vector<TExplanationEntry>& entries) {
  QStringList parts;
  for (const TExplanationEntry& entry : entries) parts.append(EntryHtml(entry));
  return parts.join(", ");
}

// Why the article is in the list when its figure did not put it there.
QString ListedBecause(const std::string& reason) {
  if (reason == "New article") return "Listed because its feed shows all articles. ";
  static const std::string kKeyword = "Keyword: ";
  if (reason.starts_with(kKeyword)) {
    return "Listed for its keywords (" + Escaped(reason.substr(kKeyword.size())) + "). ";
  }
  return {};
}

}  // namespace

QString ExplanationHtml(const TExplanation& explanation, const TExplanationContext& context) {
  const bool calibrated = explanation.model == TRelevanceModel::Calibrated;
  QString html = ListedBecause(context.reason);
  if (explanation.learning) {
    html += QString(
                "The calibrated model is still learning: it has %1 of the %2 liked and %3 of the %4 other "
                "rated articles it needs. Rate articles with the buttons below to teach it.")
                // One kind may be complete already: more of it than needed is not news.
                .arg(std::min(context.likedCount, TCalibratedModel::kWarmLiked))
                .arg(TCalibratedModel::kWarmLiked)
                .arg(std::min(context.notLikedCount, TCalibratedModel::kWarmNotLiked))
                .arg(TCalibratedModel::kWarmNotLiked);
  } else {
    html += QString("Why %1 (%2 model, threshold %3)")
                .arg(explanation.figure)
                .arg(calibrated ? "calibrated" : "classic")
                .arg(context.threshold);
  }
  QStringList moves;
  if (!explanation.raised.empty()) moves.append("raised by " + EntriesHtml(explanation.raised));
  if (!explanation.lowered.empty()) moves.append("lowered by " + EntriesHtml(explanation.lowered));
  if (moves.isEmpty()) {
    if (!explanation.learning) html += ": none of its words has been learned yet.";
    return html;
  }
  html += (explanation.learning ? " Its words so far: " : ": ") + moves.join("; ") + ".";
  html += " <i>Click a word to make it neutral.</i>";
  return html;
}

QString ForgetLinkWord(const QString& link) {
  if (!link.startsWith(kForgetLinkPrefix)) return {};
  const QString word = link.mid(static_cast<int>(std::char_traits<char>::length(kForgetLinkPrefix)));
  return PlainWord(word) ? word : QString();
}

}  // namespace fw
