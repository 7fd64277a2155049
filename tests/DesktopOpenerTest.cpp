// The desktop opener with real processes, in a temporary program folder, with
// a stand-in for xdg-open first on PATH so that nothing real is opened.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempFolder.h"
#include "platform/posix/DesktopOpener.h"
#include "platform/posix/OpenPlan.h"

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
  // Terminals only from `bin`, which holds none unless a test puts one there.
  DesktopOpener opener{"xdg-open", 2000, bin.path()};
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
  // The error box names what was looked for, with the link's '\\' read as '/'.
  EXPECT_EQ(Open("docs\\Manual.html"), kPathNotFound);
  EXPECT_EQ(opener.AsHanded(folder.path() + "docs\\Manual.html", folder.path()),
            folder.path() + "docs/Manual.html");
  EXPECT_EQ(opener.AsHanded("C:\\docs\\Manual.html", folder.path()), "C:\\docs\\Manual.html");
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

// A folder name that a shell or a terminal splitting its command line would
// take apart or run: blanks, quotes, ';' and a command substitution.
const std::string kOddFolder = "it's \"odd\" $(touch pwned); x";

// A stand-in terminal: records each argument on a line and its working
// directory, then runs the program it was given, found after the terminal's
// own options as the "/bin/sh" that starts it.
std::string StandInTerminal(const std::string& record) {
  return "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; } > \"" + record +
         ".tmp\"\nmv \"" + record + ".tmp\" \"" + record +
         "\"\nwhile [ $# -gt 0 ] && [ \"$1\" != /bin/sh ]; do shift; done\nexec \"$@\"\n";
}

// A script that records where it runs and how many arguments it got.
std::string RecordingScript(const std::string& record) {
  return "#!/bin/sh\n{ pwd; echo \"args=$#\"; } > \"" + record + ".tmp\"\nmv \"" + record +
         ".tmp\" \"" + record + "\"\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(Opener, ShellScriptStartsThroughEachTerminalInTheProgramFolderAsOneArgument) {
  const std::string link = kOddFolder + "/run me.sh";
  const std::string script = folder.Write(link, RecordingScript(folder.path() + "ran"), 0755);
  const std::string here = folder.path().substr(0, folder.path().size() - 1);
  for (const std::string& name : TerminalNames()) {
    SCOPED_TRACE(name);
    TempFolder terminals;
    terminals.Write(name, StandInTerminal(terminals.path() + "args"), 0755);
    std::filesystem::remove(folder.path() + "ran");
    DesktopOpener viaTerminal("xdg-open", 2000, terminals.path());
    EXPECT_EQ(viaTerminal.Open(folder.path() + link, folder.path()), kOpenOk);
    const std::vector<std::string> args = Lines(WaitForFile(terminals.path() + "args"));
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), here);  // the terminal's working directory
    EXPECT_EQ(std::count(args.begin(), args.end(), script), 1);
    // Through the terminal, the script runs in the program folder with no arguments.
    EXPECT_EQ(WaitForFile(folder.path() + "ran"), here + "\nargs=0\n");
  }
  for (const std::string& place : {folder.path(), folder.path() + kOddFolder + "/", bin.path()}) {
    EXPECT_FALSE(std::filesystem::exists(place + "pwned")) << place;
  }
}

TEST_F(Opener, WhichWayAShellScriptAndAProgramStart) {
  struct Case {
    const char* name;
    const char* file;   // written into the program folder, executable
    const char* bytes;  // its content; "ELF" is a copy of a real ELF program
    bool terminal;      // with a terminal at hand, started in it
  } cases[] = {
      {"#!/bin/sh", "tools/a", "#!/bin/sh\n", true},
      {"#! /bin/bash -e", "tools/b", "#! /bin/bash -e\n", true},
      {"env bash", "tools/c", "#!/usr/bin/env bash\n", true},
      {"env -S with a variable", "tools/d", "#!/usr/bin/env -S LANG=C dash -e\n", true},
      {"ksh", "tools/e", "#!/bin/ksh\n", true},
      {"zsh", "tools/f", "#!/usr/bin/zsh\n", true},
      {"another interpreter", "tools/g.py", "#!/bin/true\n", false},
      {"another interpreter named .sh", "tools/h.SH", "#!/bin/true -x\n", true},
      {"a shell's name inside another", "tools/i", "#!/usr/bin/env bashful\n", false},
      {"ELF", "tools/j", "ELF", false},
      {"ELF named .sh", "tools/k.sh", "ELF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(c.bytes) == "ELF"
                                 ? folder.Write(c.file, ReadFile("/bin/true"), 0755)
                                 : folder.Write(c.file, std::string(c.bytes) + "exit 0\n", 0755);
    const OpenPlan plan = PlanOpen(path, folder.path());
    EXPECT_EQ(plan.kind, c.terminal ? OpenPlan::Kind::ShellScript : OpenPlan::Kind::Program);
    if (!c.terminal) {
      // Started directly: a terminal at hand is never asked.
      TempFolder terminals;
      terminals.Write("xterm", StandInTerminal(terminals.path() + "args"), 0755);
      DesktopOpener viaTerminal("xdg-open", 2000, terminals.path());
      EXPECT_EQ(viaTerminal.Open(path, folder.path()), kOpenOk);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_FALSE(std::filesystem::exists(terminals.path() + "args"));
    }
  }
}

TEST_F(Opener, WithoutATerminalThatStartsAShellScriptStartsDirectly) {
  folder.Write("run.sh", RecordingScript(folder.path() + "ran"), 0755);
  const std::string here = folder.path().substr(0, folder.path().size() - 1);
  // None at all; then one that is a file but no program, which cannot start.
  TempFolder broken;
  broken.Write("xdg-terminal-exec", "not a program\n", 0755);
  for (const std::string& terminals : {bin.path(), broken.path()}) {
    SCOPED_TRACE(terminals);
    std::filesystem::remove(folder.path() + "ran");
    DesktopOpener o("xdg-open", 2000, terminals);
    EXPECT_EQ(o.Open(folder.path() + "run.sh", folder.path()), kOpenOk);
    EXPECT_EQ(WaitForFile(folder.path() + "ran"), here + "\nargs=0\n");
  }
}

TEST(TerminalCommand, PreferenceAndWhereTerminalsAreLookedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> first, second;  // executables in the two PATH folders
    const char* chosen;                      // "" for none
  } cases[] = {
      {"the desktop's choice first",
       {"xterm", "x-terminal-emulator"},
       {"xdg-terminal-exec"},
       "xdg-terminal-exec"},
      {"then the system's alternative",
       {"xterm"},
       {"x-terminal-emulator", "konsole"},
       "x-terminal-emulator"},
      {"then the list's order, not PATH's", {"xterm"}, {"gnome-terminal"}, "gnome-terminal"},
      {"the last of the list", {}, {"xterm"}, "xterm"},
      {"no terminal", {"xdg-open", "sh"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder one, two;
    for (const std::string& n : c.first) one.Write(n, "#!/bin/sh\n", 0755);
    for (const std::string& n : c.second) two.Write(n, "#!/bin/sh\n", 0755);
    const std::vector<std::string> argv =
        TerminalCommand("/disc/run.sh", one.path() + ":" + two.path(), "/disc/");
    if (*c.chosen == '\0') {
      EXPECT_TRUE(argv.empty());
      continue;
    }
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(std::filesystem::path(argv[0]).filename(), c.chosen);
    EXPECT_EQ(argv.back(), "/disc/run.sh");
  }

  // What is not an executable file, and what a relative PATH folder holds, do not count.
  TempFolder skipped, real;
  skipped.Write("xdg-terminal-exec", "#!/bin/sh\n", 0644);
  skipped.MakeDir("x-terminal-emulator");
  real.Write("xterm", "#!/bin/sh\n", 0755);
  real.Write("rel/gnome-terminal", "#!/bin/sh\n", 0755);
  const std::string relative =
      std::filesystem::relative(real.path() + "rel", std::filesystem::current_path()).string();
  ASSERT_NE(relative[0], '/');
  const std::vector<std::string> argv = TerminalCommand(
      "/disc/run.sh", relative + "::" + skipped.path() + ":" + real.path(), "/disc/");
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(argv[0], real.path() + "xterm");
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
