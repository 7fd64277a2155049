// Path helpers of the POSIX platform: separators and letter case on disk.
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/posix/Paths.h"

namespace brenvale {
namespace {

TEST(Paths, BackslashCountsAsSeparator) {
  EXPECT_EQ(SlashPath("docs\\Read me.txt"), "docs/Read me.txt");
  EXPECT_EQ(SlashPath("\\\\server\\share"), "//server/share");
}

TEST(Paths, ResolvesLetterCaseComponentByComponent) {
  test::TempFolder dir;
  dir.Write("Docs/Manual.PDF", "x");
  dir.Write("docs2/a.txt", "x");
  dir.Write("Same/File.txt", "upper");
  dir.Write("Same/file.txt", "lower");
  const std::string& root = dir.path();
  struct Case {
    std::string asked, found;
  } cases[] = {
      {root + "Docs/Manual.PDF", root + "Docs/Manual.PDF"},  // exists as written
      {root + "docs/manual.pdf", root + "Docs/Manual.PDF"},
      {root + "DOCS2/A.TXT", root + "docs2/a.txt"},
      {root + "same/file.txt", root + "Same/file.txt"},  // the exact match wins
      {root + "same/FILE.TXT", root + "Same/File.txt"},  // else the first in byte order
      {root + "nowhere/manual.pdf", root + "nowhere/manual.pdf"},
      {root + "docs/missing/MANUAL.PDF", root + "Docs/missing/MANUAL.PDF"},
      {root + "docs/./manual.pdf", root + "Docs/./Manual.PDF"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveCase(c.asked), c.found) << c.asked;
}

}  // namespace
}  // namespace brenvale
