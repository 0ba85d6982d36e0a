/*
 * Tests the two keyed maps: TShortIntMap holds signed 8-bit values, and TCompMap holds values too
 * large for 32 bits. Both keep entries in insertion order and look keys up ignoring case. Get
 * raises on an absent key, Delete and DeleteFirst shift later positions down, and SaveToFile and
 * LoadFromFile use key=value lines with '=' in keys escaped. A seeded random run checks the lookup
 * index against a plain scan after every edit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/comp_map.h"
#include "core/errors.h"
#include "core/short_int_map.h"
#include "helpers/temp_dir.h"

using fw::TCompMap;
using fw::TShortIntMap;

namespace {

// Adds the entries in the given order; each value is cast to int8_t, so callers keep values within
// -128..127.
TShortIntMap MapOf(std::initializer_list<std::pair<const char*, int>> entries) {
  TShortIntMap map;
  for (const auto& [key, value] : entries) map.Add(key, static_cast<int8_t>(value));
  return map;
}

}  // namespace

TEST(ShortIntMap, GetFindsEveryKeyWhateverTheInsertionOrderAndCase) {
  const TShortIntMap map = MapOf({{"EEE", 5}, {"AAA", 1}, {"CCC", 3}, {"BBB", 2}, {"DDD", 4}});
  EXPECT_EQ(map.Get("EEE"), 5);
  EXPECT_EQ(map.Get("AAA"), 1);
  EXPECT_EQ(map.Get("CCC"), 3);
  EXPECT_EQ(map.Get("DDD"), 4);
  EXPECT_EQ(map.Get("bbb"), 2);
  EXPECT_EQ(map.IndexOf("ddd"), 4);
  EXPECT_EQ(map.IndexOf("FFF"), -1);
}

TEST(ShortIntMap, GetOfAnAbsentKeyRaisesNoSuchKey) {
  const TShortIntMap map = MapOf({{"APPLE", 1}});
  try {
    map.Get("pear");
    FAIL() << "no error raised";
  } catch (const fw::EError& e) {
    EXPECT_STREQ(e.what(), "No such key:pear");
  }
}

TEST(ShortIntMap, DuplicateKeysAreKeptAndLookupsFindTheFirst) {
  TShortIntMap map = MapOf({{"word", 1}, {"other", 2}, {"WORD", 3}});
  EXPECT_EQ(map.Count(), 3);
  // Both lookups ignore case and stop at the earliest match, so 'Word' finds position 0, not 2.
  EXPECT_EQ(map.IndexOf("Word"), 0);
  EXPECT_EQ(map.Get("word"), 1);
  // Once the first is gone, the second is found at its shifted position.
  ASSERT_TRUE(map.Delete(0));
  // Deleting position 0 moves 'other' to 0 and 'WORD' to 1.
  EXPECT_EQ(map.IndexOf("word"), 1);
  EXPECT_EQ(map.Get("word"), 3);
}

TEST(ShortIntMap, DeleteShiftsLaterPositionsAndTheIndexFollows) {
  TShortIntMap map = MapOf({{"A", 1}, {"B", 2}, {"C", 3}});
  // 3 equals Count and -1 is negative; both are refused and all three entries stay.
  EXPECT_FALSE(map.Delete(3));
  EXPECT_FALSE(map.Delete(-1));
  EXPECT_EQ(map.Count(), 3);
  ASSERT_TRUE(map.Delete(0));
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.KeyAt(0), "B");
  EXPECT_EQ(map.KeyAt(1), "C");
  EXPECT_EQ(map.IndexOf("B"), 0);
  EXPECT_EQ(map.IndexOf("C"), 1);
  EXPECT_EQ(map.IndexOf("A"), -1);
  // A re-added key goes to the end, position 2, though it was once first.
  map.Add("A", 9);
  EXPECT_EQ(map.IndexOf("a"), 2);
}

TEST(ShortIntMap, SetValueAtRefusesPositionsPastTheEnd) {
  TShortIntMap map = MapOf({{"A", 1}});
  EXPECT_TRUE(map.SetValueAt(0, -7));
  EXPECT_EQ(map.Get("A"), -7);
  // Position 1 equals Count, so nothing is set and nothing is appended.
  EXPECT_FALSE(map.SetValueAt(1, 3));
}

// The index must agree with plain scans (first match in any letter case, any exact match) through any mix
// of adds, deletes, drops of the oldest entries (which reclaim their room now and then), value changes and
// clears, and the positions, values and file text must follow.
TEST(ShortIntMap, IndexAgreesWithALinearScanThroughRandomEdits) {
  // The fixed seed makes every run take the same steps, so a reported step number can be replayed.
  std::mt19937 rng(42);
  TShortIntMap map;
  std::vector<std::pair<std::string, int8_t>> model;
  // Reference lookup: the first model entry whose key matches ignoring case, or -1.
  const auto linear = [&](const std::string& key) -> int32_t {
    for (size_t i = 0; i < model.size(); ++i) {
      if (fw::SameText(model[i].first, key)) return static_cast<int32_t>(i);
    }
    return -1;
  };
  const auto exactWithValue = [&](const std::string& key, int8_t value) {
    return std::any_of(model.begin(), model.end(),
                       [&](const auto& e) { return e.first == key && e.second == value; });
  };
  const auto sameEntries = [&] {
    ASSERT_EQ(map.Count(), static_cast<int32_t>(model.size()));
    std::string text;
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(map.KeyAt(static_cast<int32_t>(i)), model[i].first);
      ASSERT_EQ(map.ValueAt(static_cast<int32_t>(i)), model[i].second);
      text += model[i].first + "=" + std::to_string(model[i].second) + "\r\n";
    }
    ASSERT_EQ(map.ToText(), text);
  };
  // op 0–59 adds, 60–69 deletes one position, 70–75 drops from the front, 76–89 changes a value,
  // and 99 clears one time in ten. On an empty model, ops 60–69 fall through to the front drop,
  // and 76–89 do nothing.
  for (int step = 0; step < 20000; ++step) {
    const int op = static_cast<int>(rng() % 100);
    // Keys come from 300 names and are upper-cased half the time, so keys that are equal apart
    // from case occur often.
    std::string key = "k" + std::to_string(rng() % 300);
    if (rng() % 2) key = fw::UpperCase(key);
    const auto value = static_cast<int8_t>(rng() % 4);
    if (op < 60) {
      map.Add(key, value);
      model.emplace_back(key, value);
    } else if (op < 70 && !model.empty()) {
      const int32_t pos = static_cast<int32_t>(rng() % model.size());
      ASSERT_TRUE(map.Delete(pos));
      model.erase(model.begin() + pos);
    } else if (op < 76) {
      // Usually 0–7 entries, but one time in ten up to size+1, so DeleteFirst must stop at the end
      // the way the model's std::min does.
      const size_t count = rng() % 10 == 0 ? rng() % (model.size() + 2) : rng() % 8;
      map.DeleteFirst(static_cast<int32_t>(count));
      model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(std::min(count, model.size())));
    } else if (op < 90 && !model.empty()) {
      const int32_t pos = static_cast<int32_t>(rng() % model.size());
      ASSERT_TRUE(map.SetValueAt(pos, value));
      model[static_cast<size_t>(pos)].second = value;
    } else if (op == 99 && rng() % 10 == 0) {
      map.Clear();
      model.clear();
    }
    // Runs after every step whatever the op, so keys that were never added or were just removed
    // are probed too.
    ASSERT_EQ(map.IndexOf(key), linear(key)) << "step " << step;
    ASSERT_EQ(map.AnyExact(key, [&](int8_t v) { return v == value; }), exactWithValue(key, value))
        << "step " << step;
    // The full comparison, including the text form of key=value CRLF lines, runs every hundredth
    // step and once more at the end.
    if (step % 100 == 0) sameEntries();
  }
  sameEntries();
  // Probes all 300 names in upper case, including any the random keys never reached.
  for (int i = 0; i < 300; ++i) {
    const std::string key = "K" + std::to_string(i);
    ASSERT_EQ(map.IndexOf(key), linear(key));
  }
  // A count one past the size empties the map without error.
  map.DeleteFirst(map.Count() + 1);
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.IndexOf("k1"), -1);
}

TEST(KeyedMapFile, KeysWithEqualsSignsSurviveASaveAndALoad) {
  fwtest::TTempDir dir;
  // Covers one and two '=' in a key, the int8_t extremes 127 and -128, and the empty key.
  TShortIntMap map = MapOf({{"x=y", 3}, {"a=b=c", -7}, {"plain", 127}, {"", -128}});
  map.SaveToFile(dir.File("w.dat"));
  // Each '=' in a key is written as &equals;, so the one raw '=' on each line is the separator;
  // the empty key's line starts with it.
  EXPECT_EQ(dir.Read("w.dat"), "x&equals;y=3\r\na&equals;b&equals;c=-7\r\nplain=127\r\n=-128\r\n");
  TShortIntMap loaded;
  loaded.LoadFromFile(dir.File("w.dat"));
  ASSERT_EQ(loaded.Count(), 4);
  EXPECT_EQ(loaded.KeyAt(0), "x=y");
  EXPECT_EQ(loaded.KeyAt(1), "a=b=c");
  EXPECT_EQ(loaded.Get("x=y"), 3);
  EXPECT_EQ(loaded.Get(""), -128);
}

struct TLoadCase {
  const char* name;
  const char* file;
  std::vector<std::pair<std::string, int>> entries;
};

// Lets gtest show a failing case by its name.
void PrintTo(const TLoadCase& c, std::ostream* os) {
  *os << c.name;
}

class ShortIntMapLoad : public testing::TestWithParam<TLoadCase> {};

TEST_P(ShortIntMapLoad, ReadsTheLinesItCan) {
  fwtest::TTempDir dir;
  TShortIntMap map;
  map.LoadFromFile(dir.Write("w.dat", GetParam().file));
  ASSERT_EQ(map.Count(), static_cast<int32_t>(GetParam().entries.size()));
  for (size_t i = 0; i < GetParam().entries.size(); ++i) {
    EXPECT_EQ(map.KeyAt(static_cast<int32_t>(i)), GetParam().entries[i].first);
    // Values keep their low eight bits: 200 reads as 200−256 = −56, −129 as −129+256 = 127, and
    // 256 as 0.
    EXPECT_EQ(map.ValueAt(static_cast<int32_t>(i)), GetParam().entries[i].second);
  }
}

// The generator makes each case name the test-name suffix, so the names must stay letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShortIntMapLoad,
    testing::Values(TLoadCase{"LineWithoutEqualsIsSkipped", "noequals\r\nA=1\r\n", {{"A", 1}}},
                    TLoadCase{"LeadingEqualsGivesTheEmptyKey", "=5\r\n", {{"", 5}}},
                    TLoadCase{"OnlyTheFirstEqualsSplits", "a=-3\r\n", {{"a", -3}}},
                    TLoadCase{
                        "EscapeInAnyCase", "x&EQUALS;y=1\r\nx&Equals;z=2\r\n", {{"x=y", 1}, {"x=z", 2}}},
                    TLoadCase{"HandEditedValueKeepsTheLowEightBits",
                              "A=200\r\nB=-129\r\nC=256\r\n",
                              {{"A", -56}, {"B", 127}, {"C", 0}}},
                    TLoadCase{"LineFeedOnlyAndNoFinalLineBreak", "A=1\nB=2", {{"A", 1}, {"B", 2}}},
                    TLoadCase{"EmptyFile", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyedMapFile, AMalformedValueStopsTheLoadAndKeepsWhatCameBefore) {
  fwtest::TTempDir dir;
  TShortIntMap map;
  map.Add("OLD", 1);
  // The load first empties the map, so OLD is gone. It keeps A, then raises on B, so C is never
  // read.
  EXPECT_THROW(map.LoadFromFile(dir.Write("w.dat", "A=1\r\nB=x\r\nC=3\r\n")), fw::EConvertError);
  ASSERT_EQ(map.Count(), 1);
  EXPECT_EQ(map.Get("A"), 1);
  EXPECT_EQ(map.IndexOf("OLD"), -1);

  TCompMap comp;
  // TCompMap stops the same way and keeps the one entry read before the bad value.
  EXPECT_THROW(comp.LoadFromFile(dir.Write("c.dat", "http://a=12\r\nhttp://b=soon\r\n")), fw::EConvertError);
  EXPECT_EQ(comp.Count(), 1);
}

TEST(KeyedMapFile, AMissingFileLoadsEmptyAndAnEmptyMapSavesAnEmptyFile) {
  fwtest::TTempDir dir;
  TShortIntMap map = MapOf({{"A", 1}});
  // A missing file is no error; the map is emptied, not left as it was.
  map.LoadFromFile(dir.File("absent.dat"));
  EXPECT_EQ(map.Count(), 0);
  map.SaveToFile(dir.File("empty.dat"));
  // An empty map writes a zero-byte file, which loads back as empty.
  EXPECT_EQ(dir.Read("empty.dat"), "");
  map.LoadFromFile(dir.File("empty.dat"));
  EXPECT_EQ(map.Count(), 0);
}

TEST(KeyedMapFile, ASaveIntoAMissingFolderRaisesAnInOutError) {
  fwtest::TTempDir dir;
  // The save creates no missing folders, and the failure surfaces as EInOutError.
  EXPECT_THROW(MapOf({{"A", 1}}).SaveToFile(dir.File("no/such/folder/w.dat")), fw::EInOutError);
}

TEST(CompMap, MsTimesAreWrittenAsPlainDigitsAndReadBackExactly) {
  fwtest::TTempDir dir;
  TCompMap map;
  map.Add("http://example.com/a?x=1", 1796650000123);
  map.Add("http://example.com/b", 0);
  map.SaveToFile(dir.File("s.dat"));
  // The '=' inside the URL is escaped, and the value is written as plain whole digits.
  EXPECT_EQ(dir.Read("s.dat"), "http://example.com/a?x&equals;1=1796650000123\r\nhttp://example.com/b=0\r\n");
  TCompMap loaded;
  loaded.LoadFromFile(dir.File("s.dat"));
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.ValueAt(0), 1796650000123);
  // URL keys are matched ignoring case as well.
  EXPECT_EQ(loaded.IndexOf("HTTP://EXAMPLE.COM/A?X=1"), 0);
}

TEST(CompMap, ValuesAreReadAsDecimalNumbersAndRounded) {
  fwtest::TTempDir dir;
  TCompMap map;
  // Each value is read as a decimal number and rounded: 12.4 gives 12, 12.6 gives 13, and 1.5E3
  // gives 1500.
  map.LoadFromFile(dir.Write("s.dat", "a=12.4\r\nb=12.6\r\nc=1.5E3\r\nd=-2\r\n"));
  ASSERT_EQ(map.Count(), 4);
  EXPECT_EQ(map.ValueAt(0), 12);
  EXPECT_EQ(map.ValueAt(1), 13);
  EXPECT_EQ(map.ValueAt(2), 1500);
  EXPECT_EQ(map.ValueAt(3), -2);
}
