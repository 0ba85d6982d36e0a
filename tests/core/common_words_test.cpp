/*
 * Checks that the common-word list ignores case: it sorts without case, holds one spelling per
 * word, and finds a word in any case.
 */
#include <gtest/gtest.h>

#include "core/common_words.h"

TEST(CommonWords, SortedWithoutCaseAndWithoutDuplicates) {
  fw::TCommonWords words;
  words.Assign({"THE", "and", "AND", "about", "Zebra"});
  EXPECT_EQ(words.Words(), (std::vector<std::string>{"about", "and", "THE", "Zebra"}));
  words.Add("the");
  words.Add("BETWEEN");
  EXPECT_EQ(words.Count(), 5);
  EXPECT_TRUE(words.Contains("between"));
  EXPECT_TRUE(words.Contains("ZEBRA"));
  EXPECT_FALSE(words.Contains("zebras"));
  EXPECT_FALSE(fw::TCommonWords().Contains("a"));
}
