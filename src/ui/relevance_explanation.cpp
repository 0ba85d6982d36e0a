#include "ui/relevance_explanation.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <string>

#include "core/calibrated_model.h"
#include "ui/qt_frontend.h"

namespace fw {

namespace {

// The line is part of the main window and is translated in its context.
struct TText {
  Q_DECLARE_TR_FUNCTIONS(fw::TfrmMain)
};

// A word of letters (of any script, with their combining marks), as both models' words are, or a site the
// calibrated model knows an article by.
bool PlainWord(const QString& word) {
  if (word.isEmpty()) return false;
  // A site the article comes from or points to: a host name, which holds a dot.
  if (word.contains(QLatin1Char('.'))) {
    return std::all_of(word.begin(), word.end(), [](QChar c) {
      return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.'));
    });
  }
  for (const char32_t c : word.toUcs4()) {
    if (!QChar::isLetter(c) && !QChar::isMark(c)) return false;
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
    // The link carries the word percent-encoded, so a word of any script reaches the click unchanged.
    words.append(PlainWord(w) ? QString("<a href=\"%1%2\">%3</a>")
                                    .arg(kForgetLinkPrefix, QString::fromLatin1(QUrl::toPercentEncoding(w)),
                                         w.toHtmlEscaped())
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

// Why the article is in the list when its figure did not put it there. The reasons are stored with the
// articles as the admission writes them, in English.
QString ListedBecause(const std::string& reason) {
  const QString stored = ToQString(reason);
  if (stored == QLatin1String("New article")) {
    return TText::tr("Listed because its feed shows all articles. ");
  }
  const auto keyword = QLatin1String("Keyword: ");
  if (stored.startsWith(keyword)) {
    return TText::tr("Listed for its keywords (%1). ").arg(stored.mid(keyword.size()).toHtmlEscaped());
  }
  return {};
}

}  // namespace

QString ExplanationHtml(const TExplanation& explanation, const TExplanationContext& context) {
  const bool calibrated = explanation.model == TRelevanceModel::Calibrated;
  QStringList moves;
  if (!explanation.raised.empty()) {
    moves.append(TText::tr("raised by %1").arg(EntriesHtml(explanation.raised)));
  }
  if (!explanation.lowered.empty()) {
    moves.append(TText::tr("lowered by %1").arg(EntriesHtml(explanation.lowered)));
  }
  if (!moves.isEmpty() && explanation.otherShare > 0) {
    moves.append(TText::tr("other words together %1%").arg(QString::number(explanation.otherShare)));
  }
  const QString words = moves.join("; ");
  QString html = ListedBecause(context.reason);
  if (explanation.learning) {
    html += TText::tr(
                "The calibrated model is still learning: it has %1 of the %2 liked and %3 of the %4 "
                "other rated articles it needs. Rate articles with the buttons below to teach it.")
                // One kind may be complete already: more of it than needed is not news.
                .arg(QString::number(std::min(context.likedCount, TCalibratedModel::kWarmLiked)),
                     QString::number(TCalibratedModel::kWarmLiked),
                     QString::number(std::min(context.notLikedCount, TCalibratedModel::kWarmNotLiked)),
                     QString::number(TCalibratedModel::kWarmNotLiked));
    if (moves.isEmpty()) return html;
    html += TText::tr(" Its words so far: %1.").arg(words);
  } else {
    const QString figure = QString::number(explanation.figure);
    const QString threshold = QString::number(context.threshold);
    if (moves.isEmpty() && !explanation.noneStandsOut) {
      return html + (calibrated ? TText::tr("Why %1 (calibrated model, threshold %2): none of its words "
                                            "has been learned yet.")
                                : TText::tr("Why %1 (classic model, threshold %2): none of its words has "
                                            "been learned yet."))
                        .arg(figure, threshold);
    }
    if (explanation.noneStandsOut) {
      html += TText::tr(
                  "Why %1 (calibrated model, threshold %2): no single word stands out; each of its "
                  "%3 known words moved it a little.")
                  .arg(figure, threshold, QString::number(explanation.countedWords));
    } else {
      html += (calibrated ? TText::tr("Why %1 (calibrated model, threshold %2): %3.")
                          : TText::tr("Why %1 (classic model, threshold %2): %3."))
                  .arg(figure, threshold, words);
    }
    // The list keeps the figure an article was given when it was scored; what was learned since can move
    // it. The words explain today's figure, so the reader is told both.
    if (ToQString(context.reason).startsWith(QLatin1String("Article found, relevance=")) &&
        context.listedFigure != explanation.figure) {
      html += TText::tr(
                  " The list shows %1, the figure it was given before Feedwarden learned more; with "
                  "what it has learned since it is %2.")
                  .arg(QString::number(context.listedFigure), figure);
    }
  }
  // With no word named there is nothing to click.
  if (moves.isEmpty()) return html;
  html += TText::tr(" <i>Click a word to make it neutral.</i>");
  return html;
}

QString ForgetLinkWord(const QString& link) {
  if (!link.startsWith(kForgetLinkPrefix)) return {};
  const QString word = QUrl::fromPercentEncoding(
      link.mid(static_cast<int>(std::char_traits<char>::length(kForgetLinkPrefix))).toUtf8());
  return PlainWord(word) ? word : QString();
}

}  // namespace fw
