/*
 * Exercises TJsonReader, a pull reader. The caller peeks at the type of the next value, enters
 * objects and arrays, steps through them with NextMember or NextElement, and reads scalars with
 * ReadString or ReadText or drops them with Skip. Finish is called after the top value. Faults are
 * thrown as fw::EError with a message naming the fault and usually its line. Dump and Read turn
 * any text into one comparable string, so each case is a single pair.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "acquisition/json_reader.h"
#include "core/errors.h"

namespace {

using TType = fw::TJsonReader::TType;

// The value that comes next, written back compactly: strings quoted as read (escapes decoded), numbers as
// written, true and false as "bool".
std::string Dump(fw::TJsonReader& reader) {
  // Every member and element gets a trailing comma, so "[1]" dumps as "[1,]" while empty
  // containers stay "{}" and "[]".
  std::string out;
  switch (reader.Peek()) {
    case TType::Object: {
      reader.EnterObject();
      std::string name;
      out = "{";
      while (reader.NextMember(name)) out += name + ":" + Dump(reader) + ",";
      return out + "}";
    }
    case TType::Array:
      reader.EnterArray();
      out = "[";
      while (reader.NextElement()) out += Dump(reader) + ",";
      return out + "]";
    case TType::String:
      return "\"" + reader.ReadString() + "\"";
    case TType::Number:
      // Numbers come back exactly as written, so "-0.5e+3" is not normalised.
      return reader.ReadText();
    case TType::Bool:
      reader.Skip();
      return "bool";
    case TType::Null:
      reader.Skip();
      return "null";
  }
  // Reached only if Peek returns a value outside the enumeration.
  return out;
}

// The whole text read, or "error: " and the reader's message.
std::string Read(std::string_view text) {
  try {
    fw::TJsonReader reader(text);
    std::string out = Dump(reader);
    // Finish is what rejects text after the top value, as in "[1] 2".
    reader.Finish();
    return out;
  } catch (const fw::EError& e) {
    return std::string("error: ") + e.what();
  }
}

}  // namespace

TEST(JsonReader, ReadsWhatTheGrammarAllows) {
  // Escaped and raw non-ASCII text give identical UTF-8 bytes. A duplicate member name is reported
  // twice in order, with no deduplication.
  const std::pair<std::string, std::string> cases[] = {
      {R"( {"a" : [1, -0.5e+3, 0, 2E7, "x"], "b": {}, "c": [], "d": true, "e": false, "f": null} )",
       R"({a:[1,-0.5e+3,0,2E7,"x",],b:{},c:[],d:bool,e:bool,f:null,})"},
      {"\t\r\n[ [ [] ] ]\n", "[[[],],]"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\"\\/\b\f\n\r\t\""},
      {R"("caf\u00e9 \u20AC caf)"
       "\xC3\xA9\"",
       "\"caf\xC3\xA9 \xE2\x82\xAC caf\xC3\xA9\""},
      // A surrogate pair is one character; one without its partner is U+FFFD.
      {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
      {R"("\ud800x\udc00\ud800\u0041")",
       "\"\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD"
       "A\""},
      {R"({"a":1,"a":2})", "{a:1,a:2,}"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Read(text), expected);
  }
}

TEST(JsonReader, RefusesWhatItDoesNotAllowAndSaysWhereTheFaultLies) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a":1,})", "expected a member name at line 1"},
      {"[1,\n]", "expected a value at line 2"},
      {"[,1]", "expected a value at line 1"},
      {R"({"a" 1})", "expected ':' at line 1"},
      {R"({'a':1})", "expected a member name at line 1"},
      {R"({"a":1 "b":2})", "expected ',' or '}' at line 1"},
      {"[1 2]", "expected ',' or ']' at line 1"},
      {"[01]", "malformed number at line 1"},
      {"[1.]", "malformed number at line 1"},
      {"[-]", "malformed number at line 1"},
      {"[1e]", "malformed number at line 1"},
      {"[.5]", "expected a value at line 1"},
      {"[tru]", "expected a value at line 1"},
      {"[NaN]", "expected a value at line 1"},
      {"\n\n\"abc", "unterminated string at line 3"},
      {"\"a\x01\"", "control character in a string at line 1"},
      {R"("\x")", "unknown escape in a string at line 1"},
      {R"("\u12")", "expected four hexadecimal digits after \\u at line 1"},
      {"[1] 2", "unexpected text after the end at line 1"},
      {R"({"a":1)", "expected ',' or '}' at line 1"},
      {"", "unexpected end of text at line 1"},
      {"[\"\xFF\"]", "not UTF-8 text"},
      {"/* comment */ 1", "expected a value at line 1"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Read(text), "error: " + message);
  }
}

// Hostile nesting is an error long before it could exhaust the stack; the bound itself is allowed.
TEST(JsonReader, NestingIsBounded) {
  const int depth = fw::TJsonReader::kMaxDepth;
  // Exactly kMaxDepth nested arrays still read. One more level throws.
  EXPECT_EQ(Read(std::string(depth, '[') + std::string(depth, ']')).substr(0, 3), "[[[");
  EXPECT_EQ(Read(std::string(depth + 1, '[') + std::string(depth + 1, ']')),
            "error: nested more than " + std::to_string(depth) + " deep at line 1");
  // A megabyte of unclosed brackets fails on depth rather than on the end of text, so the depth
  // check fires while the reader is still descending. Objects count toward the depth as arrays do.
  EXPECT_THAT(Read(std::string(1 << 20, '[')), testing::HasSubstr("nested more than"));
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_THAT(Read(objects), testing::HasSubstr("nested more than"));
}

TEST(JsonReader, ReadTextGivesStringsAndNumbersAndSkipsTheRest) {
  fw::TJsonReader reader(R"(["s", -12.5, {"x": [1, {"y": null}]}, true, "t"])");
  reader.EnterArray();
  std::vector<std::string> texts;
  while (reader.NextElement()) texts.push_back(reader.ReadText());
  reader.Finish();
  // ReadText gives string contents and number text. For an object or a bool it gives "" and skips
  // the value, so the iteration stays in step.
  EXPECT_EQ(texts, (std::vector<std::string>{"s", "-12.5", "", "", "t"}));
}
