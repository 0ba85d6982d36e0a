/*
 * Tests reading memory figures from text laid out like /proc/meminfo and turning them into a use
 * percentage and an alarm flag. ReadMemoryStatus gives no value for a missing file, and
 * ParseMemInfo gives none for unusable text. MemoryUsePercent and MemoryUseAlarming work on the
 * megabyte figures.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/memory_status.h"
#include "helpers/temp_dir.h"

namespace {

constexpr const char* kMemInfo =
    "MemTotal:        8000000 kB\n"
    "MemFree:          123456 kB\n"
    "MemAvailable:     300000 kB\n"
    "Buffers:           10000 kB\n";

}  // namespace

TEST(MemoryStatus, ReadsTotalAndAvailableFromAMemInfoFile) {
  fwtest::TTempDir dir;
  const std::string path = dir.Path() + "/meminfo";
  std::ofstream(path) << kMemInfo;
  const auto status = fw::ReadMemoryStatus(path);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->totalMB, 7813);  // 8000000 kB / 1024, rounded
  // 300000 / 1024 = 292.97, which rounds to 293. In use is (7813 − 293) / 7813 = 96.2%, which
  // gives 96.
  EXPECT_EQ(status->availableMB, 293);
  EXPECT_EQ(fw::MemoryUsePercent(status->totalMB, status->availableMB), 96);
  EXPECT_TRUE(fw::MemoryUseAlarming(96));
  EXPECT_FALSE(fw::ReadMemoryStatus(dir.Path() + "/missing"));
}

TEST(MemoryStatus, UnusableMemInfoGivesNoReadOut) {
  // Each text lacks one of the two lines, has a zero total, holds a non-number, or uses a key that
  // merely starts with MemTotal.
  for (const char* text :
       {"", "MemTotal: 1000 kB\n", "MemAvailable: 10 kB\n", "MemTotal: 0 kB\nMemAvailable: 0 kB\n",
        "MemTotal: many kB\nMemAvailable: 1 kB\n", "MemTotalX: 1000 kB\nMemAvailable: 10 kB\n"}) {
    EXPECT_FALSE(fw::ParseMemInfo(text)) << text;
  }
}

struct TPercentCase {
  int64_t total;
  int64_t available;
  int percent;
  bool alarming;
};

TEST(MemoryStatus, PercentageAndAlarm) {
  // The percentage drops its fraction (959 of 1000 in use gives 95), and the alarm starts at 96.
  const TPercentCase cases[] = {
      {1000, 1000, 0, false}, {1000, 41, 95, false},  // 95.9 rounds down: still grey
      {1000, 40, 96, true},   {1000, 0, 100, true},
      {1000, 2000, 0, false},  // more available than total: nothing in use, never negative
      {0, 0, 0, false},        // no total: no division by zero
  };
  for (const TPercentCase& c : cases) {
    const int percent = fw::MemoryUsePercent(c.total, c.available);
    EXPECT_EQ(percent, c.percent) << c.total << " " << c.available;
    EXPECT_EQ(fw::MemoryUseAlarming(percent), c.alarming) << c.total << " " << c.available;
  }
}
