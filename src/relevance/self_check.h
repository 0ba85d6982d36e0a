// The built-in self-check behind the hidden "Unit Tests" button: maps, word rules, HTML to text and learning.
#pragma once

namespace fw {

class TAppState;

// Runs the checks in order: the word-weight map, the word operations, HtmlToText, then learning and scoring
// on a learned state of its own (training sequences, the scores they give, the same scores after the data
// check, the data check removing a short word, and a uniformly trained sentence scoring 100). The user's
// wordWeights, wordLinks and flags are never touched; the checks log through the state's front end, with
// verbose lines. Returns when every check holds; otherwise raises EAssertionFailure, whose message begins
// "Assertion failure" and says which check failed. The caller then shows "All tests passed" or the error.
void RunSelfCheck(TAppState& state);

}  // namespace fw
