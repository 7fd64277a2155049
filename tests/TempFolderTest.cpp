// The temporary folders' clean-up removes what the test made there and
// nothing a link in it points to.
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace brenvale {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, CleanUpLeavesWhatItsLinksPointToAlone) {
  test::TempFolder outside;
  const std::string file = outside.Write("kept.txt", "kept\n", 0444);
  const std::string folder = outside.MakeDir("kept");
  const std::string inner = outside.Write("kept/inner.txt", "inner\n", 0400);
  chmod(folder.c_str(), 0555);
  std::string made;
  {
    test::TempFolder t;
    made = t.path();
    // Links in a read-only folder, as the image tests make them, so that the
    // clean-up has to change modes to remove them.
    fs::create_directory(t.path() + "locked");
    fs::create_symlink(file, t.path() + "locked/file");
    fs::create_symlink(folder, t.path() + "locked/folder");
    fs::create_symlink(file, t.path() + "file");
    t.Write("locked/own.txt", "own\n", 0400);
    chmod((t.path() + "locked").c_str(), 0500);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(made))) << made;
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0555u);
  ASSERT_EQ(stat(inner.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0400u);
}

TEST(TempFolder, WriteSetsTheModeOfTheFileItMade) {
  test::TempFolder t;
  struct stat st;
  ASSERT_EQ(stat(t.Write("a.txt", "a", 0751).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

}  // namespace
}  // namespace brenvale
