#include "engine/io/FileText.h"

#include "support/TempPath.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace sg {
namespace {

TEST(FileText, ReadsUpToTheLimitAndRefusesWhatLiesBeyond) {
  const std::filesystem::path dir = test::FreshTempPath("filetext");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "ten.txt") << "0123456789";
  std::filesystem::create_symlink("ten.txt", dir / "link.txt");
  std::filesystem::create_symlink("loop-b", dir / "loop-a");
  std::filesystem::create_symlink("loop-a", dir / "loop-b");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // read, it would block for ever: no writer
  const struct {
    const char* what;
    std::filesystem::path path;
    std::size_t limit;
    const char* error;  ///< empty: the whole file is read
  } cases[] = {
      {"exactly at the limit", dir / "ten.txt", 10, ""},
      {"one byte over", dir / "ten.txt", 9, "is larger than 9 bytes"},
      {"a link to a file", dir / "link.txt", 10, ""},
      {"an endless device", "/dev/zero", FileText::kMaxBytes, "is not a regular file (a device, a pipe or a socket)"},
      {"a pipe", dir / "fifo", FileText::kMaxBytes, "is not a regular file (a device, a pipe or a socket)"},
      {"a folder", dir, FileText::kMaxBytes, "is a folder, not a file"},
      {"a loop of links", dir / "loop-a", FileText::kMaxBytes, "cannot open: Too many levels of symbolic links"},
      {"missing", dir / "none.txt", FileText::kMaxBytes, "cannot open: No such file or directory"},
  };
  for (const auto& c : cases) {
    const Result<std::string> read = FileText::Read(c.path, c.limit);
    if (*c.error == '\0') {
      ASSERT_TRUE(read.IsValid()) << c.what;
      EXPECT_EQ(read.Get(), "0123456789") << c.what;
    } else {
      ASSERT_TRUE(read.HasError()) << c.what;
      EXPECT_EQ(read.GetError(), c.error) << c.what;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sg
