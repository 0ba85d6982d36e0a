/*
 * Checks that THomeLock lets one holder have a home folder at a time, creates the folder, and
 * frees it on Release.
 */
#include "core/home_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/temp_dir.h"

namespace {

TEST(HomeLock, OneProgramAtATimeOnAHomeFolderAndTheNextOneOnceItLetsGo) {
  fwtest::TTempDir dir;
  const std::string home = dir.File("home");  // made by the first lock
  fw::THomeLock first;
  ASSERT_TRUE(first.Acquire(home, 0));
  EXPECT_TRUE(std::filesystem::is_directory(home));
  fw::THomeLock second;
  // Fails after waiting up to 150 while the first lock is held.
  EXPECT_FALSE(second.Acquire(home, 150));
  fw::THomeLock elsewhere;
  EXPECT_TRUE(elsewhere.Acquire(dir.File("other"), 0)) << "another home folder is free";
  first.Release();
  EXPECT_TRUE(second.Acquire(home, 0));
  {
    fw::THomeLock third;
    // Fails at once, because second now holds the folder.
    EXPECT_FALSE(third.Acquire(home, 0));
  }
  EXPECT_NE(fw::HomeFolderBusyMessage(home).find(home), std::string::npos);
}

}  // namespace
