/*
 * Checks what AtomicFile::Write does with symbolic links, with targets it cannot replace or
 * create, and with the permission bits of a new file. Each test works in a temporary folder that
 * the fixture makes beforehand and removes afterwards.
 */
#include "engine/io/AtomicFile.h"

#include "support/FileBytes.h"
#include "support/TempPath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST_F(AtomicFileTest, NewFilesFollowTheCreationMask) {
  // The mask belongs to the whole process, so it is put back before the first ASSERT can leave the
  // test.
  const mode_t old = ::umask(027);
  const Result<void> written = AtomicFile::Write(dir / "a.txt", "x");
  ::umask(old);
  ASSERT_TRUE(written.IsValid());
  struct stat info {};
  ASSERT_EQ(::stat((dir / "a.txt").c_str(), &info), 0);
  // 0666 less the bits of the mask 027 is 0640: the group may read, others get nothing.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace sg
