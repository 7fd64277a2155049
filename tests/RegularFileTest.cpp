// Files the programs read, opened without blocking: what is not a regular
// file at the moment of the open (a named pipe among them, also one put in
// place of a file that was looked at a moment before) is refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "TempFolder.h"
#include "platform/posix/BrandFile.h"
#include "platform/posix/Paths.h"
#include "platform/posix/RegularFile.h"
#include "platform/posix/SetupFiles.h"

namespace brenvale {
namespace {

using test::TempFolder;

// Each case makes something at a path; whether it is opened, and the errno otherwise.
TEST(RegularFile, OnlyARegularFileIsOpenedAndNothingBlocks) {
  TempFolder dir;
  const std::string file = dir.Write("file", "bytes");
  mkfifo((dir.path() + "fifo").c_str(), 0644);  // no writer: a plain open waits for good
  dir.MakeDir("folder");
  symlink(file.c_str(), (dir.path() + "to-file").c_str());
  symlink((dir.path() + "fifo").c_str(), (dir.path() + "to-fifo").c_str());
  const struct {
    std::string path;
    int err;  // 0: opened
  } cases[] = {
      {file, 0},
      {dir.path() + "to-file", 0},
      {dir.path() + "fifo", ENODEV},
      {dir.path() + "to-fifo", ENODEV},
      {dir.path() + "folder", ENODEV},
      {"/dev/null", ENODEV},
      {"/dev/tty", -1},  // refused, or no terminal to open at all
      {dir.path() + "missing", ENOENT},
  };
  for (const auto& c : cases) {
    errno = 0;
    const int fd = OpenRegularFile(c.path);
    if (c.err == 0) {
      ASSERT_GE(fd, 0) << c.path;
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.path;  // reads as usual
      char buf[8];
      EXPECT_EQ(read(fd, buf, sizeof buf), 5) << c.path;
      close(fd);
    } else {
      EXPECT_EQ(fd, -1) << c.path;
      if (c.err > 0) {
        EXPECT_EQ(errno, c.err) << c.path;
      }
    }
  }
  std::FILE* f = OpenRegularFileStream(file);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(OpenRegularFileStream(dir.path() + "fifo"), nullptr);
}

// A setup file and a launcher that were files when looked at, and are named
// pipes by the time they are read: read as missing, at once.
TEST(RegularFile, AFilePutInPlaceOfALookedAtFileIsNotRead) {
  TempFolder dir;
  const std::string setup = dir.Write("setup.ini", "[MainMenu0]\nCaption=A\n");
  const std::string launcher = dir.Write("brenvale", "not branded");
  ASSERT_TRUE(IsRegularFile(setup));
  ASSERT_TRUE(IsRegularFile(launcher));
  for (const std::string& path : {setup, launcher}) {
    const std::string pipe = path + ".fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(rename(pipe.c_str(), path.c_str()), 0);
  }
  EXPECT_EQ(ReadSetupFile(setup), nullptr);
  EXPECT_FALSE(ReadBrandFile(launcher));
}

}  // namespace
}  // namespace brenvale
