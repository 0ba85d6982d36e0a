#include "core/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "helpers/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Without a runtime folder the socket lives in a folder under /tmp, which another user may have made first:
// it is used only when it is a real folder of this user's that nobody else may enter.
TEST(SingleInstance, TheTmpFolderIsUsedOnlyWhenItIsPrivateToThisUser) {
  fwtest::TTempDir dir;
  const std::string home = dir.File("home");
  fs::create_directory(home);
  const auto socketFolder = [&](const std::string& tmpFolder) {
    return fs::path(fw::SingleInstanceSocketPath(nullptr, home.c_str(), tmpFolder)).parent_path().string();
  };
  EXPECT_EQ(fs::path(fw::SingleInstanceSocketPath("/run/user/7", home.c_str(), dir.File("unused")))
                .parent_path()
                .string(),
            "/run/user/7");

  const std::string fresh = dir.File("fresh");
  EXPECT_EQ(socketFolder(fresh), fresh);
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const std::string open = dir.File("open");
  fs::create_directory(open);
  ::chmod(open.c_str(), 0777);
  EXPECT_EQ(socketFolder(open), home + "/.feedwarden-runtime");

  const std::string elsewhere = dir.File("elsewhere");
  fs::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);
  const std::string link = dir.File("link");
  fs::create_directory_symlink(elsewhere, link);
  EXPECT_EQ(socketFolder(link), home + "/.feedwarden-runtime");
  ASSERT_EQ(::stat((home + "/.feedwarden-runtime").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
