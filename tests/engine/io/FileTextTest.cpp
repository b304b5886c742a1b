/*
 * Checks that FileText::Read returns a whole file up to a byte limit and gives a plain error for
 * anything larger, for folders and for missing files.
 */
#include "engine/io/FileText.h"

#include "support/TempPath.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sg {
namespace {

TEST(FileText, ReadsUpToTheLimitAndRefusesWhatLiesBeyond) {
  const std::filesystem::path dir = test::FreshTempPath("filetext");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "ten.txt") << "0123456789";
  const struct {
    const char* what;
    std::filesystem::path path;
    std::size_t limit;
    const char* error;  ///< empty: the whole file is read
  } cases[] = {
      {"exactly at the limit", dir / "ten.txt", 10, ""},
      {"one byte over", dir / "ten.txt", 9, "is larger than 9 bytes"},
      {"an endless device", "/dev/zero", FileText::kMaxBytes, "is larger than 67108864 bytes"},
      {"a folder", dir, FileText::kMaxBytes, "is a folder, not a file"},
      {"missing", dir / "none.txt", FileText::kMaxBytes, "cannot open: No such file or directory"},
  };
  for (const auto& c : cases) {
    // The limit is inclusive: the ten bytes pass with 10 and fail with 9. The device never ends,
    // so the reader has to stop by counting what it has read.
    const Result<std::string> read = FileText::Read(c.path, c.limit);
    if (*c.error == '\0') {
      ASSERT_TRUE(read.IsValid()) << c.what;
      EXPECT_EQ(read.Get(), "0123456789") << c.what;
    } else {
      ASSERT_TRUE(read.HasError()) << c.what;
      // Compared whole, so the error must not contain the path; a caller that wants it has to add
      // it.
      EXPECT_EQ(read.GetError(), c.error) << c.what;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sg
