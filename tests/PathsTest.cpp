// Path helpers of the POSIX platform: separators and letter case on disk,
// and the launcher's own file however it was started.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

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
  dir.Write(
      "Extras/\xC3\x9C"
      "bersicht.pdf",
      "x");                              // UTF-8 on disk, as Windows media show
  dir.Write("Extras/Caf\xE9.txt", "x");  // a name that is not UTF-8 on disk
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
      // A Windows-1252 name finds the file by its bytes first, then by its
      // UTF-8 form, letter case ignored in both.
      {root + "Extras/\xDC"
              "bersicht.pdf",
       root + "Extras/\xC3\x9C"
              "bersicht.pdf"},
      {root + "extras/\xDC"
              "BERSICHT.PDF",
       root + "Extras/\xC3\x9C"
              "bersicht.pdf"},
      {root + "Extras/Caf\xE9.txt", root + "Extras/Caf\xE9.txt"},
      {root + "extras/CAF\xE9.TXT", root + "Extras/Caf\xE9.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveCase(c.asked), c.found) << c.asked;
}

// The probe's three lines (own file, what it opens, program folder), run in
// `dir` as `argv`; "exit N" when it failed.
std::string RunProbe(const std::string& dir, const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (chdir(dir.c_str()) == 0) execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit " + std::to_string(status);
  return text;
}

TEST(OwnFile, TheSameFileWhetherTheKernelOrTheLoaderStartsIt) {
  namespace fs = std::filesystem;
  // A copy without its exec bit, as on a FAT stick, and one with it; the
  // symbolic link lies in another folder, whose name must not count.
  test::TempFolder dir;
  const std::string folder = fs::canonical(dir.MakeDir("medium")).string() + "/";
  const std::string bare = folder + "probe", runnable = folder + "runnable";
  fs::copy_file(OWN_FILE_PROBE, bare);
  fs::permissions(bare, fs::perms(0644));
  fs::copy_file(OWN_FILE_PROBE, runnable);
  fs::permissions(runnable, fs::perms(0755));
  fs::create_directory(dir.path() + "elsewhere");
  fs::create_symlink(runnable, dir.path() + "elsewhere/link");
  // The loader as autorun.sh names it, and as the file that name leads to.
  const std::string loader = "/lib64/ld-linux-x86-64.so.2";
  const std::string loaderFile = fs::canonical(loader).string();
  struct Case {
    const char* how;
    std::string dir;
    std::vector<std::string> argv;
    std::string own;  // the file it must find
    bool kernel;      // the kernel's link is the file
  } cases[] = {
      {"kernel, absolute", "/", {runnable}, runnable, true},
      {"kernel, relative", folder, {"./runnable"}, runnable, true},
      {"kernel, through a symbolic link", dir.path(), {"elsewhere/link"}, runnable, true},
      {"loader, absolute", "/", {loader, bare}, bare, false},
      {"loader, relative", folder, {loader, "./probe"}, bare, false},
      {"loader, relative with ..", folder, {loader, "../medium/probe"}, bare, false},
      {"loader by its own file's name", "/tmp", {loaderFile, bare}, bare, false},
      {"loader, through a symbolic link", dir.path(), {loader, "elsewhere/link"}, runnable, false},
  };
  for (const Case& c : cases) {
    const std::string open = c.kernel ? "/proc/self/exe" : c.own;
    EXPECT_EQ(RunProbe(c.dir, c.argv), c.own + "\n" + open + "\n" + folder + "\n") << c.how;
  }
}

TEST(OwnFile, WithoutProcTheWorkingDirectoryAsBefore) {
  // A mount namespace of its own, with an empty /proc.
  test::TempFolder dir;
  const std::string probe = dir.path() + "probe";
  std::filesystem::copy_file(OWN_FILE_PROBE, probe);
  std::filesystem::permissions(probe, std::filesystem::perms(0755));
  const std::vector<std::string> hidden = {"/usr/bin/unshare",
                                           "-rm",
                                           "/bin/sh",
                                           "-c",
                                           "mount -t tmpfs none /proc && exec \"$0\"",
                                           probe};
  if (RunProbe("/", {"/usr/bin/unshare", "-rm", "/bin/true"}) != "") {
    GTEST_SKIP() << "no mount namespace here (unshare -rm fails)";
  }
  EXPECT_EQ(RunProbe("/", hidden), "\n\n./\n");
}

}  // namespace
}  // namespace brenvale
