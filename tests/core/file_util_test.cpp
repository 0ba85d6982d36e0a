#include "core/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/errors.h"
#include "helpers/temp_dir.h"

namespace {

// The permission bits come from the mode asked for, cut by the umask, and the umask itself is never
// touched: other threads create files at the same time.
TEST(WriteFileAtomically, GivesTheModeCutByTheUmaskWithoutChangingTheUmask) {
  fwtest::TTempDir dir;
  const mode_t before = ::umask(027);
  struct TCase {
    unsigned mode;
    unsigned expected;
  };
  for (const TCase c : {TCase{0644, 0640}, TCase{0600, 0600}, TCase{0666, 0640}}) {
    const std::string path = dir.File("file" + std::to_string(c.mode));
    fw::WriteFileAtomically(path, "text", c.mode);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.expected) << std::oct << c.mode;
    EXPECT_EQ(dir.Read("file" + std::to_string(c.mode)), "text");
  }
  EXPECT_EQ(::umask(before), 027u);
  // Only the files written are left: no temporary of the writes remains.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 3u);
  EXPECT_THROW(fw::WriteFileAtomically(dir.File("missing/folder/file"), "text"), fw::EInOutError);
}

}  // namespace
