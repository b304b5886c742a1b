#include "engine/io/AtomicFile.h"

#include "support/FileBytes.h"
#include "support/TempPath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace sg {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  const fs::path dir = test::FreshTempPath("atomicfile");
};

TEST_F(AtomicFileTest, LinksAreWrittenThroughAndOnlyRegularFilesReplaced) {
  fs::create_directories(dir / "real");
  fs::create_symlink("real/a.txt", dir / "link.txt");     // dangling: the write creates its target
  fs::create_symlink("link.txt", dir / "link2.txt");      // a chain of links
  fs::create_directories(dir / "folder.txt");
  // link2.txt leads to link.txt and that to real/a.txt, so the text must land there; replacing the
  // path as given would turn a link into a plain file.
  ASSERT_TRUE(AtomicFile::Write(dir / "link2.txt", "new").IsValid());
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_TRUE(fs::is_symlink(dir / "link2.txt"));
  EXPECT_EQ(test::FileBytes(dir / "real" / "a.txt"), "new");

  const Result<void> folder = AtomicFile::Write(dir / "folder.txt", "x");
  ASSERT_TRUE(folder.HasError());
  EXPECT_NE(folder.GetError().find("not a regular file, refusing to replace it"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir / "folder.txt"));
  const Result<void> missing = AtomicFile::Write(dir / "none" / "a.txt", "x");
  ASSERT_TRUE(missing.HasError());
  EXPECT_NE(missing.GetError().find("none/a.txt: cannot create the output file"), std::string::npos);
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeAndANewOneFollowsTheMask) {
  const struct {
    const char* what;
    int existing;  ///< mode of the file written over, -1 for none
    mode_t mask;
    mode_t expected;
  } cases[] = {
      {"new, mask 027", -1, 027, 0640},
      {"new, mask 022", -1, 022, 0644},
      {"private file, mask 022", 0600, 022, 0600},
      {"shared file, mask 077", 0664, 077, 0664},
  };
  for (const auto& c : cases) {
    const fs::path file = dir / "a.txt";
    fs::remove(file);
    if (c.existing >= 0) {
      std::ofstream(file) << "old";
      fs::permissions(file, static_cast<fs::perms>(c.existing));
    }
    const mode_t old = ::umask(c.mask);
    const Result<void> written = AtomicFile::Write(file, "x");
    ::umask(old);
    ASSERT_TRUE(written.IsValid()) << c.what;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.expected) << c.what;
  }
}

// The temporary name is longer than the target's: a target name near the 255-byte limit still
// gets a temporary, and a stale one of it is swept.
TEST_F(AtomicFileTest, ALongNameIsWrittenAndItsTemporariesSwept) {
  const fs::path file = dir / (std::string(250, 'n') + ".json");
  ASSERT_TRUE(AtomicFile::Write(file, "x").IsValid());
  EXPECT_EQ(test::FileBytes(file), "x");
  const fs::path stale = dir / ("." + std::string(243, 'n') + ".tmp.abcdef");
  std::ofstream(stale) << "{";
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  AtomicFile::SweepStaleTemporaries(file);
  EXPECT_FALSE(fs::exists(stale));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace sg
