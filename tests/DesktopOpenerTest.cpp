// The desktop opener with real processes, in a temporary program folder, with
// a stand-in for xdg-open first on PATH so that nothing real is opened.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempFolder.h"
#include "platform/posix/DesktopOpener.h"

namespace brenvale {
namespace {

using test::TempFolder;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Children write their record after a fork and an exec: wait for it to appear.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    std::string text = ReadFile(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "<never written>";
}

class Opener : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    // The stand-in records each argument on a line of its own, then exits
    // with the status the test chose.
    bin.Write("xdg-open",
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                  bin.path() +
                  "args.tmp\"\n"
                  "pwd >> \"" +
                  bin.path() +
                  "args.tmp\"\n"
                  "mv \"" +
                  bin.path() + "args.tmp\" \"" + bin.path() +
                  "args\"\n"
                  "exit $(cat \"" +
                  bin.path() + "status\" 2>/dev/null || echo 0)\n",
              0755);
    setenv("PATH", (bin.path() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  std::string OpenerArgs() { return WaitForFile(bin.path() + "args"); }
  int Open(const std::string& link) { return opener.Open(folder.path() + link, folder.path()); }

  TempFolder folder;  // the program folder
  TempFolder bin;
  DesktopOpener opener;
  std::string oldPath_;
};

TEST_F(Opener, ProgramStartsInTheProgramFolderWithoutArgumentsAndIsNotWaitedFor) {
  folder.Write("tools/run.sh",
               "#!/bin/sh\n{ pwd; echo \"args=$#\"; } > \"" + folder.path() + "ran.tmp\"\nmv \"" +
                   folder.path() + "ran.tmp\" \"" + folder.path() + "ran\"\nsleep 3\ntouch \"" +
                   folder.path() + "finished\" 2>/dev/null\n",
               0755);
  EXPECT_EQ(Open("tools/run.sh"), kOpenOk);
  EXPECT_EQ(WaitForFile(folder.path() + "ran"),
            folder.path().substr(0, folder.path().size() - 1) + "\nargs=0\n");
  // Still sleeping: the launcher went on without it.
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "finished"));
}

TEST_F(Opener, MissingFileAndMissingFolder) {
  EXPECT_EQ(Open("missing.txt"), kFileNotFound);
  EXPECT_EQ(Open("nowhere/missing.txt"), kPathNotFound);
}

TEST_F(Opener, LetterCaseAndBackslashesOfTheTargetAreResolved) {
  folder.Write("Docs/Guide.PDF", "%PDF");
  for (const char* link : {"docs/guide.pdf", "docs\\guide.pdf"}) {
    std::filesystem::remove(bin.path() + "args");
    EXPECT_EQ(Open(link), kOpenOk) << link;
    EXPECT_EQ(OpenerArgs(), folder.path() + "Docs/Guide.PDF\n" +
                                folder.path().substr(0, folder.path().size() - 1) + "\n")
        << link;
  }
}

TEST(LocalPath, BackslashCountsAsSeparatorOnlyInALinkPutBehindTheFolder) {
  EXPECT_EQ(LocalPath("/disc/docs\\a.txt", "/disc/"), "/disc/docs/a.txt");
  EXPECT_EQ(LocalPath("C:\\setup.exe", "/disc/"), "C:\\setup.exe");  // held ':'
  EXPECT_EQ(LocalPath("/disc/x\\y:z", "/disc/"), "/disc/x\\y:z");    // held ':'
  EXPECT_EQ(LocalPath("/elsewhere\\a", "/disc/"), "/elsewhere\\a");  // not behind it
  EXPECT_EQ(LocalPath("https://x/a\\b", ""), "https://x/a\\b");
}

TEST_F(Opener, ExecutableThatIsNoProgramGoesToTheOpener) {
  folder.Write("notes.txt", "just text\n", 0755);
  EXPECT_EQ(Open("notes.txt"), kOpenOk);
  EXPECT_EQ(OpenerArgs().substr(0, folder.path().size() + 10), folder.path() + "notes.txt\n");
}

TEST_F(Opener, FolderGoesToTheOpener) {
  folder.MakeDir("Extras");
  EXPECT_EQ(Open("Extras"), kOpenOk);
  EXPECT_EQ(OpenerArgs().rfind(folder.path() + "Extras\n", 0), 0u);
}

TEST_F(Opener, CorruptProgram) {
  folder.Write("broken",
               std::string("\x7f"
                           "ELF\x02\x01\x01garbage",
                           14),
               0755);
  EXPECT_EQ(Open("broken"), kBadFormat);
}

TEST_F(Opener, ScriptWithoutPermissionToRun) {
  // Readable and marked executable for nobody: no program, a document.
  folder.Write("plain.sh", "#!/bin/sh\ntouch \"" + folder.path() + "pwned\"\n", 0644);
  EXPECT_EQ(Open("plain.sh"), kOpenOk);
  OpenerArgs();
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "pwned"));
}

TEST_F(Opener, ShellMetacharactersRunNothing) {
  for (const std::string link :
       {"x; touch pwned", "$(touch pwned)", "`touch pwned`", "a | touch pwned", "-e touch pwned"}) {
    EXPECT_EQ(Open(link), kFileNotFound) << link;
  }
  // Such a name that exists reaches the opener whole, as one argument.
  folder.Write("$(touch pwned); x.txt", "doc");
  EXPECT_EQ(Open("$(touch pwned); x.txt"), kOpenOk);
  EXPECT_EQ(OpenerArgs().rfind(folder.path() + "$(touch pwned); x.txt\n", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "pwned"));
  EXPECT_FALSE(std::filesystem::exists(bin.path() + "pwned"));
}

TEST_F(Opener, UrlReachesTheOpenerAsOneArgument) {
  const std::string url = "https://example.org/a b?x=1&y=$(id);z";
  EXPECT_EQ(opener.Open(url, folder.path()), kOpenOk);
  EXPECT_EQ(OpenerArgs(), url + "\n" + folder.path().substr(0, folder.path().size() - 1) + "\n");
}

TEST_F(Opener, OpenerFailuresMapToResults) {
  struct Case {
    const char* status;
    int result;
  } cases[] = {{"0", kOpenOk}, {"1", kNoAssociation}, {"2", kFileNotFound}, {"4", kNoAssociation}};
  for (const Case& c : cases) {
    bin.Write("status", c.status);
    EXPECT_EQ(opener.Open("mailto:someone@example.org", folder.path()), c.result) << c.status;
  }
  DesktopOpener none("no-such-opener-anywhere");
  EXPECT_EQ(none.Open("https://example.org/", folder.path()), kNoAssociation);
}

// Children of this process that have exited but were never reaped.
int CountZombieChildren() {
  int zombies = 0;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    std::ifstream status(std::string("/proc/") + e->d_name + "/status");
    std::string line, state;
    int ppid = -1;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0) state = line;
      if (line.rfind("PPid:", 0) == 0) ppid = std::stoi(line.substr(5));
    }
    if (ppid == getpid() && state.find('Z') != std::string::npos) ++zombies;
  }
  closedir(proc);
  return zombies;
}

TEST_F(Opener, NoZombieAfterTenStarts) {
  folder.Write("quick.sh", "#!/bin/sh\nexit 0\n", 0755);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Open("quick.sh"), kOpenOk);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(opener.Open("https://example.org/", ""), kOpenOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(CountZombieChildren(), 0);
}

TEST_F(Opener, NoDescriptorIsPassedOn) {
  // Opened without close-on-exec, as a careless library might.
  const std::string marker = folder.Write("marker-descriptor", "x");
  const int fd = open(marker.c_str(), O_RDONLY);
  ASSERT_GE(fd, 3);
  folder.Write("fds.sh",
               "#!/bin/sh\nls -l /proc/$$/fd/ > \"" + folder.path() + "fds.tmp\"\nmv \"" +
                   folder.path() + "fds.tmp\" \"" + folder.path() + "fds\"\n",
               0755);
  EXPECT_EQ(Open("fds.sh"), kOpenOk);
  const std::string fds = WaitForFile(folder.path() + "fds");
  close(fd);
  EXPECT_NE(fds.find("fds.sh"), std::string::npos) << fds;  // the listing is real
  EXPECT_EQ(fds.find("marker-descriptor"), std::string::npos) << fds;
}

}  // namespace
}  // namespace brenvale
