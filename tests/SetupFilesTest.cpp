// Setup files from the disk: what counts as missing, the letter-case and
// separator fallback, and a fresh read every time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"
#include "platform/posix/SetupFiles.h"

namespace brenvale {
namespace {

using test::TempFolder;

TEST(SetupFiles, AnythingButAReadableRegularFileIsMissing) {
  TempFolder dir;
  dir.MakeDir("folder.ini");
  const std::string locked = dir.Write("locked.ini", "[S]\nKey=v\n", 0000);
  mkfifo((dir.path() + "fifo.ini").c_str(), 0644);  // opening it would block forever
  for (const std::string& path : {dir.path() + "missing.ini", dir.path() + "folder.ini",
                                  dir.path() + "fifo.ini", locked, std::string("/dev/zero")}) {
    if (path == locked && geteuid() == 0) continue;  // root reads it anyway
    EXPECT_EQ(ReadSetupFile(path), nullptr) << path;
  }
  // A regular file whose read fails (EIO at offset 0), for root as well.
  EXPECT_EQ(ReadSetupFile("/proc/self/mem"), nullptr);
  // An empty file is a file.
  ASSERT_NE(ReadSetupFile(dir.Write("empty.ini", "")), nullptr);
}

TEST(SetupFiles, NamesAreFoundBehindTheProgramFolderIgnoringCaseAndBackslashes) {
  TempFolder dir;
  dir.Write("Lang/DE.INI", "[S]\nKey=de\n");
  DiskSetupSource source(dir.path());
  for (const char* name : {"Lang/DE.INI", "lang\\de.ini", "LANG/de.Ini"}) {
    const auto file = source.Read(name);
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(file->ReadString("S", "Key"), "de") << name;
  }
  EXPECT_EQ(source.PathOf("lang\\de.ini"), dir.path() + "Lang/DE.INI");
  // A full path of its own is still put behind the program folder.
  EXPECT_EQ(source.Read(dir.path() + "Lang/DE.INI"), nullptr);
  EXPECT_EQ(source.Read(""), nullptr);  // the program folder itself
}

TEST(SetupFiles, EveryReadReadsTheFileAfresh) {
  TempFolder dir;
  dir.Write("setup.ini", "[S]\nKey=one\n");
  DiskSetupSource source(dir.path());
  EXPECT_EQ(source.Read("setup.ini")->ReadString("S", "Key"), "one");
  dir.Write("setup.ini", "[S]\nKey=two\n");
  EXPECT_EQ(source.Read("setup.ini")->ReadString("S", "Key"), "two");
}

}  // namespace
}  // namespace brenvale
