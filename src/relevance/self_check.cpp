/*
 * Runs the program's own checks of word maps, word extraction, HTML to text and both relevance
 * models. Check and CheckEqual turn a false condition into an EAssertionFailure carrying the
 * check's description, so the first failure ends the run. The learning checks each build a
 * TScratch, an application state of their own with fixed settings, train it through LearnFromText
 * and compare weights, link strengths and scores with exact figures. The calibrated check works on
 * a bare TCalibratedModel.
 */
#include "relevance/self_check.h"

#include <iterator>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/common_words.h"
#include "core/errors.h"
#include "core/html_to_text.h"
#include "core/short_int_map.h"
#include "relevance/data_check.h"
#include "relevance/learning.h"
#include "relevance/model_words.h"
#include "relevance/relationship_relevance.h"
#include "relevance/simple_relevance.h"
#include "relevance/words.h"

namespace fw {
namespace {

using TWords = std::vector<std::string>;

// Throws instead of returning false, so one failure skips every later check; the description
// follows a colon in the message.
void Check(bool condition, const std::string& what) {
  if (!condition) throw EAssertionFailure(": " + what);
}

// Both arguments must have one type, so callers spell it (CheckEqual<int>) or wrap literals, as
// with std::string(...) or size_t{12}.
template <class T>
void CheckEqual(const T& actual, const T& expected, const std::string& what) {
  Check(actual == expected, what);
}

// Single spaces between words and none at either end, so an expected list can be written as one
// string; an empty list gives an empty string.
std::string Joined(const TWords& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// Entries are added out of order and read back by place: IndexOf("eee") is 0, so the map keeps the
// order of Add and looks keys up without regard to case.
void CheckWordWeightMap() {
  TShortIntMap map;
  map.Add("EEE", 5);
  map.Add("AAA", 1);
  map.Add("CCC", 3);
  map.Add("BBB", 2);
  map.Add("DDD", 4);
  const char* keys[] = {"EEE", "AAA", "CCC", "DDD", "BBB"};
  const int values[] = {5, 1, 3, 4, 2};
  for (int i = 0; i < 5; ++i)
    CheckEqual<int>(map.Get(keys[i]), values[i], std::string("map value of ") + keys[i]);
  CheckEqual(map.IndexOf("eee"), 0, "map look-up ignores case");
  bool raised = false;
  try {
    map.Get("pear");
  } catch (const EError& e) {
    // Only this exact message counts; an EError with any other text leaves raised false and the
    // check fails.
    raised = std::string(e.what()) == "No such key:pear";
  }
  Check(raised, "map Get of a missing key raises \"No such key:pear\"");
  // With EEE gone from place 0, AAA (added second) moves to 0 and four entries remain.
  Check(map.Delete(0) && map.KeyAt(0) == "AAA" && map.Count() == 4, "map Delete(0) moves later entries down");
  Check(!map.Delete(4) && map.Count() == 4, "map Delete past the end changes nothing");
  TShortIntMap escaped;
  escaped.Add("x=y", 3);
  // The file form is key, "=", value and a CR LF line end, with a "=" inside a key escaped so that
  // it cannot be read as the separator.
  CheckEqual(escaped.ToText(), std::string("x&equals;y=3\r\n"), "map file text escapes \"=\" in keys");
}

// Common words match after upper-casing, so AND, HERE (from here's), THE and FOR go, and TO falls
// under the minimum of 3 letters.
void CheckWordOperations() {
  TCommonWords common;
  common.Assign({"AND", "FOR", "HERE", "SAID", "THAT", "THE", "THEN", "WILL", "DOESNT"});
  CheckEqual(
      Joined(ExtractWords("   and  here's to the cook's apples for the monsters' party  ", common, 3, 12)),
      std::string("COOK APPLE MONSTER PARTY"), "word extraction folds possessives and plurals");
  // $$$, parentheses and !!! separate words; doesn't becomes the common word DOESNT; he, if, in,
  // so and it are too short; cross keeps its double S; reads becomes READ.
  TWords words = ExtractWords(
      "in the cook's $$$ (report) he said that if the city's river plan doesn't stop soon every farmer will "
      "get 'really' cross!!!, so thEn everyone everyone reads it the cook's report!",
      common, 3, 12);
  // Leaves EVERYONE, COOK and REPORT once each, in alphabetical order.
  SortUnique(words);
  CheckEqual(Joined(words),
             std::string("CITY COOK CROSS EVERY EVERYONE FARMER GET PLAN READ REALLY REPORT RIVER SOON STOP"),
             "word extraction and SortUnique of a sentence");
  CheckEqual(SplitText("A B", " "), TWords{"A", "B"}, "SplitText on a space");
  // Two leading spaces give two empty pieces before A; only an empty last piece is dropped.
  CheckEqual(SplitText("  A", " "), TWords{"", "", "A"}, "SplitText keeps empty pieces");
  CheckEqual(SplitText("A,B,", ","), TWords{"A", "B"}, "SplitText drops an empty last piece");
  // The lower-case b and the digit become spaces, so the length stays 5.
  CheckEqual(LettersOnly("Ab1 C"), std::string("A   C"), "LettersOnly");
  TCommonWords small;
  small.Assign({"blah", "test", "aaa"});
  Check(IsCommonWord("test", small) && IsCommonWord("AAA", small) && IsCommonWord("blah", small) &&
            !IsCommonWord("xblah", small),
        "IsCommonWord matches whole words without regard to case");
}

void CheckHtmlToText() {
  struct TCase {
    const char* html;
    bool keepLineBreaks;
    const char* text;
  };
  // Each case pairs markup with the exact text expected; "x > y" gives " y", so text before a lone
  // ">" is dropped, and only the last case keeps line breaks.
  const TCase cases[] = {
      {"bar><nobar>", false, ""},
      {"<nobr", false, ""},
      {"nobr><blah", false, ""},
      {"test<br><p><script language=javascript>function x():</script>end&quot;", false, "test  end\""},
      {"a<br/>b", false, "a b"},
      {"M&auml;rz &amp;lt;&#27;", false, "M\xC3\xA4rz &lt;"},
      {"x > y", false, " y"},
      {"a>b<c", false, "b"},
      {"<p>One</p><p>Two</p>", true, "One\r\n\r\nTwo"},
  };
  for (const TCase& c : cases) {
    CheckEqual(HtmlToText(c.html, c.keepLineBreaks), std::string(c.text),
               std::string("HtmlToText of ") + c.html);
  }
}

// A learned state of its own: maxWordWeight 50, no common words, words of 4 to 12 letters, verbose log.
class TScratch {
 public:
  // Fixes the settings the expected figures rely on: with a bound of 50 a weight of 18 is worth 18
  // * 100 / 50 = 36 percent.
  explicit TScratch(TFrontend& frontend) : state(frontend) {
    state.config.settings.verboseOutput = true;
    state.config.settings.maxWordWeight = 50;
    state.config.settings.minWordLength = 4;
    state.config.settings.maxWordLength = 12;
  }
  void Train(int32_t rating, const char* text, int times = 1) {
    for (int i = 0; i < times; ++i)
      LearnFromText(state.data, state.config.settings, state.Logger(), rating, text);
  }
  int32_t Weight(const char* word) {
    const int32_t pos = state.data.wordWeights.IndexOf(word);
    Check(pos >= 0, std::string("a weight is learned for ") + word);
    return state.data.wordWeights.ValueAt(pos);
  }
  // The strength of the link a -> b, and checks that b -> a carries the same.
  int32_t Link(const char* a, const char* b) {
    // FindWordLink gives an index into wordLinks, or a negative value when there is no such link,
    // which fails the check below.
    const int32_t ab =
        FindWordLink(state.data, state.data.wordWeights.IndexOf(a), state.data.wordWeights.IndexOf(b));
    const int32_t ba =
        FindWordLink(state.data, state.data.wordWeights.IndexOf(b), state.data.wordWeights.IndexOf(a));
    Check(ab >= 0 && ba >= 0, std::string("links are learned between ") + a + " and " + b);
    const int32_t s = state.data.wordLinks[static_cast<size_t>(ab)].strength;
    CheckEqual<int32_t>(state.data.wordLinks[static_cast<size_t>(ba)].strength, s,
                        std::string("both links between ") + a + " and " + b + " agree");
    return s;
  }
  TWords Words(const char* text) const {
    return ExtractWords(text, state.data.commonWords, state.config.settings);
  }
  int32_t Simple(const char* text) {
    return SimpleRelevance(state.data, state.config.settings, state.Logger(), Words(text));
  }
  int32_t Relationship(const char* text) {
    TWords words = Words(text);
    return RelationshipRelevance(state.data, state.config.settings, state.Logger(), words);
  }
  int32_t Overall(const char* text) {
    return OverallRelevance(state.data, state.config.settings, state.Logger(), text);
  }

  TAppState state;
};

// With the bound at 50, a hundred repeated ratings must stop weights and links exactly at +50 or
// -50, and the relationship figure then reaches its extremes.
void CheckSaturation(TFrontend& frontend) {
  TScratch s(frontend);
  s.Train(10, "river mountain desert forest", 100);
  const char* words[] = {"RIVER", "MOUNTAIN", "DESERT", "FOREST"};
  for (const char* a : words) {
    CheckEqual(s.Weight(a), 50, std::string("+10 a hundred times holds ") + a + " at 50");
    for (const char* b : words) {
      // a != b compares pointers to the same array entries, so it skips only a word paired with
      // itself.
      if (a != b) CheckEqual(s.Link(a, b), 50, std::string("+10 a hundred times holds links at 50"));
    }
  }
  CheckEqual(s.Relationship("river desert river mountain desert forest"), 100, "saturated links score 100");
  s.Train(-10, "river desert", 100);
  CheckEqual(s.Weight("RIVER"), -50, "-10 a hundred times brings RIVER to -50");
  CheckEqual(s.Weight("DESERT"), -50, "-10 a hundred times brings DESERT to -50");
  CheckEqual(s.Link("RIVER", "DESERT"), -50, "-10 a hundred times brings the RIVER-DESERT links to -50");
  CheckEqual(s.Relationship("river desert desert"), -100, "links at -50 score -100");
}

// Simple figures follow from the trained weights at bound 50 (RIVER 18 gives 36, MOUNTAIN 26 gives
// 52, DESERT -32 gives -64): "river mountain" gives (36 + 52) / 2 = 44, and "river river desert"
// gives (36 + 36 - 64) / 3 = 2, truncated. Plurals and possessives yield the same words, so each
// pair of texts shares its figures.
void CheckTrainingScores(TScratch& s, const std::string& when) {
  struct TScore {
    const char* text;
    int32_t simple;
    int32_t overall;
  };
  const TScore scores[] = {
      {"river mountain", 44, 40},
      {"mountains river", 44, 40},
      {"river forests", 38, 35},
      {"forest river", 38, 35},
      {"river desert", -14, -14},
      {"deserts river", -14, -14},
      {"river desert forest mountain", 16, 10},
      {"mountain desert's forest river", 16, 10},
      {"river river desert", 2, -15},
      {"river unknown", 18, 9},
  };
  for (const TScore& score : scores) {
    CheckEqual(s.Simple(score.text), score.simple, "simple relevance of " + std::string(score.text) + when);
    CheckEqual(s.Overall(score.text), score.overall,
               "overall relevance of " + std::string(score.text) + when);
  }
  CheckEqual(s.Relationship("river desert forest mountain"), 5,
             "relationship relevance of four words" + when);
}

// Two rounds of six ratings, then a zero rating of all four words; the weights and strengths below
// are the exact outcome of this sequence.
void CheckTrainingSequence(TFrontend& frontend) {
  TScratch s(frontend);
  for (int round = 0; round < 2; ++round) {
    s.Train(9, "river mountain");
    s.Train(8, "river forest");
    s.Train(-8, "river's desert");
    s.Train(-5, "desert forests");
    s.Train(-3, "desert mountain");
    s.Train(7, "forest mountain's");
  }
  s.Train(0, "river mountain desert forest");
  const std::pair<const char*, int32_t> weights[] = {
      {"RIVER", 18}, {"MOUNTAIN", 26}, {"FOREST", 20}, {"DESERT", -32}};
  for (const auto& [word, weight] : weights) {
    CheckEqual(s.Weight(word), weight, std::string("trained weight of ") + word);
  }
  struct TLinkCase {
    const char* a;
    const char* b;
    int32_t strength;
  };
  const TLinkCase links[] = {{"RIVER", "MOUNTAIN", 18},  {"RIVER", "FOREST", 16},
                             {"RIVER", "DESERT", -16},   {"DESERT", "FOREST", -10},
                             {"DESERT", "MOUNTAIN", -6}, {"FOREST", "MOUNTAIN", 14}};
  for (const TLinkCase& l : links) {
    CheckEqual(s.Link(l.a, l.b), l.strength, std::string("trained link ") + l.a + "-" + l.b);
  }
  // Four words make six pairs, each stored once per direction.
  CheckEqual(s.state.data.wordLinks.size(), size_t{12}, "training links each pair once in each direction");
  CheckTrainingScores(s, "");
  // The same scores are checked again after CheckData, which must change nothing in trained data
  // of valid words.
  CheckData(s.state.data, s.state.config.settings, *s.state.frontend);
  CheckEqual(s.state.data.wordWeights.Count(), 4, "the data check keeps trained words");
  CheckTrainingScores(s, " after the data check");
}

// IT is shorter than minWordLength 4, so the data check drops it; the three links touching
// position 1 go with it, and the link 0 -> 2 becomes 0 -> 1 as PEAR moves from 2 to 1.
void CheckDataCheckRemovesWords(TFrontend& frontend) {
  TScratch s(frontend);
  s.state.data.wordWeights.Add("APPLE", 5);
  s.state.data.wordWeights.Add("IT", 5);
  s.state.data.wordWeights.Add("PEAR", 5);
  s.state.data.wordLinks = {{0, 1, 5}, {1, 0, 5}, {0, 2, 7}, {2, 1, 5}};
  // wordLinks is assigned directly, so its index is rebuilt to match before any link is looked up.
  s.state.data.wordLinkIndex.Rebuild(s.state.data.wordLinks);
  CheckData(s.state.data, s.state.config.settings, *s.state.frontend);
  CheckEqual(s.state.data.wordWeights.Count(), 2, "the data check removes a short word");
  CheckEqual(s.state.data.wordWeights.KeyAt(1), std::string("PEAR"), "the words after it move down");
  CheckEqual(s.state.data.wordLinks.size(), size_t{1}, "the data check removes the links of a removed word");
  CheckEqual(FindWordLink(s.state.data, 0, 1), 0,
             "a remaining link names the same words by their new positions");
  CheckEqual<int32_t>(s.state.data.wordLinks[0].strength, 7, "a remaining link keeps its strength");
}

void CheckUniformSentence(TFrontend& frontend) {
  TScratch s(frontend);
  const char* sentence = "Seven quick brown foxes jumped over three lazy sleeping dogs";
  s.Train(10, sentence, 5);
  CheckEqual(s.Relationship(sentence), 100, "a uniformly trained sentence has relationship relevance 100");
}

// The calibrated model on a scratch model of its own: cold until it has seen enough of both kinds, then
// liked words raise a figure and disliked ones lower it; a re-rating replaces the earlier one exactly, and
// the file form reads back to the same learning.
void CheckCalibratedModel() {
  TCalibratedModel model;
  const auto words = [](const char* text) { return ExtractModelWords(text); };
  const char* liked[] = {"rover lands near crater on mars", "mars rover drills into crater rock",
                         "orbiter maps mars crater ice",    "rover climbs mars mountain slope",
                         "mars lander hears crater quakes", "rover photographs mars dust storm"};
  const char* disliked[] = {
      "budget vote delayed again in parliament", "parliament argues over budget taxes",
      "taxes rise in new budget plan",           "minister defends budget in parliament",
      "opposition attacks budget taxes",         "parliament budget talks collapse"};
  // Keys 1 to 6 go to the liked texts and 7 to 12 to the disliked ones; the rebuilt model below
  // uses the same keys (i + 1 and i + 7).
  uint64_t key = 1;
  for (const char* text : liked) {
    model.Learn(key++, TTasteLabel::Liked, words(text));
    // Checked after each liked text: with no disliked rating yet, the model stays cold however
    // many liked ones it has.
    Check(model.Cold(), "the calibrated model waits for enough ratings of both kinds");
  }
  for (const char* text : disliked) model.Learn(key++, TTasteLabel::Disliked, words(text));
  Check(!model.Cold(), "the calibrated model judges once it has enough ratings");
  model.Recalibrate();
  const int32_t mars = model.Figure(words("new rover pictures from a mars crater"));
  const int32_t budget = model.Figure(words("parliament passes the budget and taxes"));
  Check(mars > 50 && budget < 50, "liked words raise a calibrated figure and disliked words lower it (" +
                                      std::to_string(mars) + ", " + std::to_string(budget) + ")");

  TCalibratedModel rerated = model;
  // Key 1 is learned again as disliked; the result must equal a model that saw that text as
  // disliked from the start under the same keys.
  rerated.Learn(1, TTasteLabel::Disliked, words(liked[0]));
  TCalibratedModel scratch;
  for (uint64_t i = 0; i < std::size(liked); ++i) {
    scratch.Learn(i + 1, i == 0 ? TTasteLabel::Disliked : TTasteLabel::Liked, words(liked[i]));
  }
  for (uint64_t i = 0; i < std::size(disliked); ++i) {
    scratch.Learn(i + 7, TTasteLabel::Disliked, words(disliked[i]));
  }
  Check(rerated.SameLearning(scratch), "a re-rating un-learns the earlier rating exactly");
  Check(TCalibratedModel::FromText(model.ToText()).SameLearning(model),
        "the calibrated model reads back whole");
  // ForgetWord must report that the model knew crater, and afterwards only one of the two words is
  // left to explain.
  Check(model.ForgetWord("crater") && model.Explain(words("mars crater"), 5).words.size() == 1,
        "a forgotten word no longer counts");
}

}  // namespace

// The groups run in this order, and the first exception ends the run; each learning check makes
// its own TScratch, so none sees another's training.
void RunSelfCheck(TAppState& state) {
  CheckWordWeightMap();
  CheckWordOperations();
  CheckHtmlToText();
  CheckSaturation(*state.frontend);
  CheckTrainingSequence(*state.frontend);
  CheckDataCheckRemovesWords(*state.frontend);
  CheckUniformSentence(*state.frontend);
  CheckCalibratedModel();
}

}  // namespace fw
