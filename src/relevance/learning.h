// Learning from ratings: the rating click on one article, the learning pass, and learning a text's words and
// pairs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace fw {

class TAppState;
class TLog;
struct TArticleStore;
struct TDataStore;
struct TSettings;

// Which lock guards what here. A rating click (interface thread) and the learning pass (scan thread, or the
// interface thread at close) both touch an article's rating, previousRating, ratingChanged and saved; the
// pass also writes relevance and reason, which the grid reads. articleList.lock guards these fields of every
// article: the click holds it for its few assignments, the pass for reading and clearing the pending rating
// in one step and again for writing the new score, never while learning or waiting for the main thread.
// So a click can never land between the pass reading a rating and marking it learned: it falls either
// before (and is learned now) or after (and is pending for the next pass). Lock order: data.lock, then
// articleList.lock, never the other way.

// The rating click's effect on the article the grid's current row shows: unless a rating is already
// pending, the rating last learned (rating) becomes previousRating; then rating is set (held to -10..+10)
// and marked pending, and a kept article is marked not saved so that its file is written again.
// The caller holds articleList.lock (the article must not move); taking it again is allowed.
void RecordRating(TArticleStore& articleList, TItem& article, int32_t rating);

// The learning pass, under data.lock: for every article of articles with a pending rating, in order,
// un-learns the rating it was last learned with (WithdrawWords; when not 0 and still learned, which it is
// not after an import that replaced the data it was learned into; logs "Updating relevance for article:
// <title> from <previous> to <rating>", else "Setting relevance for article: <title> to <rating>"), learns
// the new one from title + " " + description, and re-scores it: relevance = OverallRelevance of that same
// text (word extraction converts its markup once), reason = "Article found, relevance=<relevance>%". Runs on
// the thread that appends to articles (the scan thread), or when that thread has ended. Every rating also
// teaches the calibrated model (an explicit 0 as neutral), in its own words (ArticleModelWords); reading an
// article teaches neither model. The model is then refitted; with the calibrated model in use the whole list
// is re-scored and re-sorted, and the result is true: the caller rebuilds the grid once no lock is held.
// Under the classic model the re-scored articles keep their places (articleList.outOfOrder) until the next
// hand-over.
bool ApplyPendingRatings(TAppState& state);

// Rating 0 does nothing. Otherwise logs "Updating relevance" (verbose only); every word of the text (as
// ExtractWords gives it, so a repeated word k times) moves by the rating, clamped to -maxWordWeight..
// +maxWordWeight; a new word starts at the rating, clamped the same way. Then ReinforceWordLinks with the
// text's words. Marks wordWeightsChanged. Holds data.lock.
void LearnFromText(TDataStore& data, const TSettings& settings, const TLog& log, int32_t rating,
                   std::string_view text);
// The same for words already extracted from a text (ExtractWords, repeats kept).
void LearnWords(TDataStore& data, const TSettings& settings, const TLog& log, int32_t rating,
                std::vector<std::string> words);

// Takes back a rating the words were learned with: the weights of the words wordWeights holds and the links
// it holds move by -learnedRating, clamped as above; a word or link it lacks (forgotten since) is not made
// again. Marks wordWeightsChanged. Holds data.lock.
void WithdrawWords(TDataStore& data, const TSettings& settings, const TLog& log, int32_t learnedRating,
                   std::vector<std::string> words);

// Logs "Updating rel table" (verbose only), sorts words and drops repeats (SortUnique; the caller sees it).
// For every ordered pair of distinct known words (both directions), the first link of the pair moves by the
// rating, clamped to -maxWordWeight..+maxWordWeight; a missing link is appended with the rating, clamped the
// same way. Words that wordWeights does not hold are skipped (LearnFromText has added every word first).
// Marks wordWeightsChanged and keeps wordLinkIndex true. Holds data.lock.
void ReinforceWordLinks(TDataStore& data, const TSettings& settings, const TLog& log,
                        std::vector<std::string>& words, int32_t rating);

}  // namespace fw
