// The desktop opener with real processes, in a temporary program folder, with
// a stand-in for xdg-open first on PATH so that nothing real is opened.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FileReads.h"
#include "TempFolder.h"
#include "platform/posix/DesktopOpener.h"
#include "platform/posix/OpenPlan.h"

namespace brenvale {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WaitForFile;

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
    terms.Write("xterm",
                "#!/bin/sh\nwhile [ $# -gt 0 ] && [ \"$1\" != /bin/sh ]; do shift; done\n"
                "exec \"$@\"\n",
                0755);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  std::string OpenerArgs() { return WaitForFile(bin.path() + "args"); }
  int Open(const std::string& link) { return opener.Open(folder.path() + link, folder.path()); }

  TempFolder folder;  // the program folder
  TempFolder bin;
  // Terminals only from `terms`: one that runs what it is given, as a
  // terminal window would (SetUp writes it).
  TempFolder terms;
  DesktopOpener opener{"xdg-open", 2000, terms.path()};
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

TEST_F(Opener, WithoutATerminalThatStartsAShellScriptItIsNotRunAndTheBoxSaysWhy) {
  folder.Write("run.sh", RecordingScript(folder.path() + "ran"), 0755);
  // None at all; then one that is a file but no program, which cannot start.
  TempFolder broken;
  broken.Write("xdg-terminal-exec", "not a program\n", 0755);
  for (const std::string& terminals : {bin.path(), broken.path()}) {
    SCOPED_TRACE(terminals);
    DesktopOpener o("xdg-open", 2000, terminals);
    EXPECT_EQ(o.Open(folder.path() + "run.sh", folder.path()), kNoTerminal);
    // Not run unseen, with its input at its end and its output lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "ran"));
  }
}

// The terminals' names, in the order in which they are tried.
std::vector<std::string> Names(const std::vector<std::vector<std::string>>& commands) {
  std::vector<std::string> names;
  for (const std::vector<std::string>& argv : commands) {
    names.push_back(std::filesystem::path(argv[0]).filename());
  }
  return names;
}

TEST(TerminalCommands, PreferenceAndWhereTerminalsAreLookedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> first, second;  // executables in the two PATH folders
    std::vector<std::string> tried;          // in this order
  } cases[] = {
      {"the desktop's choice first",
       {"xterm", "x-terminal-emulator"},
       {"xdg-terminal-exec"},
       {"xdg-terminal-exec", "x-terminal-emulator", "xterm"}},
      {"then the system's alternative",
       {"xterm"},
       {"x-terminal-emulator", "konsole"},
       {"x-terminal-emulator", "konsole", "xterm"}},
      {"the list's order, not PATH's", {"xterm"}, {"gnome-terminal"}, {"gnome-terminal", "xterm"}},
      {"one of each name, the first on PATH", {"xterm"}, {"xterm"}, {"xterm"}},
      {"no terminal", {"xdg-open", "sh"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder one, two;
    for (const std::string& n : c.first) one.Write(n, "#!/bin/sh\n", 0755);
    for (const std::string& n : c.second) two.Write(n, "#!/bin/sh\n", 0755);
    const auto commands =
        TerminalCommands({"/disc/run.sh"}, "/run/signs/", one.path() + ":" + two.path(), "/disc/");
    EXPECT_EQ(Names(commands), c.tried);
    for (std::size_t i = 0; i < commands.size(); ++i) {
      EXPECT_EQ(commands[i].back(), "/disc/run.sh");
      // Each terminal leaves a sign of its own.
      EXPECT_EQ(
          std::count(commands[i].begin(), commands[i].end(), "/run/signs/" + std::to_string(i)), 1);
    }
    if (!c.first.empty() && c.first[0] == "xterm" && c.second.size() == 1 &&
        c.second[0] == "xterm") {
      EXPECT_EQ(commands[0][0], one.path() + "xterm");
    }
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
  const auto commands =
      TerminalCommands({"/bin/sh", "/disc/run.sh"}, "",
                       relative + "::" + skipped.path() + ":" + real.path(), "/disc/");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0][0], real.path() + "xterm");
  // A runner comes before the script; no sign folder: an empty sign.
  const std::vector<std::string> tail(commands[0].end() - 4, commands[0].end());
  EXPECT_EQ(tail, (std::vector<std::string>{"sh", "", "/bin/sh", "/disc/run.sh"}));
}

// An ELF header (64-bit, little endian) with one program header: PT_INTERP
// naming `loader` where `loader` is not empty, else PT_LOAD (a static program).
std::string ElfNaming(const std::string& loader, bool bigEndian = false, bool wide = true) {
  std::string f(4096, '\0');
  auto put = [&](std::size_t at, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) {
      f[at + (bigEndian ? size - 1 - i : i)] = static_cast<char>(v >> (8 * i) & 0xff);
    }
  };
  f.replace(0, 4, "\177ELF");
  f[4] = wide ? 2 : 1;
  f[5] = bigEndian ? 2 : 1;
  f[6] = 1;
  const std::size_t table = wide ? 64 : 52, entry = wide ? 56 : 32, name = 512;
  put(wide ? 32 : 28, table, wide ? 8 : 4);  // e_phoff
  put(wide ? 54 : 42, entry, 2);             // e_phentsize
  put(wide ? 56 : 44, 1, 2);                 // e_phnum
  put(table, loader.empty() ? 1 : 3, 4);     // p_type
  put(table + (wide ? 8 : 4), name, wide ? 8 : 4);
  put(table + (wide ? 32 : 16), loader.size() + 1, wide ? 8 : 4);
  f.replace(name, loader.size(), loader);
  return f;
}

// A 64-bit file whose PT_INTERP entry comes second, after a PT_LOAD, with
// `count` entries said.
std::string SecondEntry(const std::string& loader, int count) {
  std::string f = ElfNaming(loader);
  // The first entry (at 64) moves to second (at 120); a PT_LOAD takes its place.
  f.replace(120, 56, f.substr(64, 56));
  f.replace(64, 56, std::string(56, '\0'));
  f[64] = 1;
  f[56] = static_cast<char>(count);
  return f;
}

// Which of the launcher and a terminal's command takes a terminal's sign
// first decides who starts the script, once: the steps each takes, driven one
// after the other in each order, with no terminal and no waiting.
TEST(TerminalSign, WhoeverLeavesItFirstDecides) {
  test::TempFolder t;
  const std::string signs = t.MakeDir("c") + "/";
  t.Write("bin/xterm", "#!/bin/sh\n", 0755);
  const std::string ran = t.path() + "ran";
  const std::vector<std::string> program{"/bin/sh", "-c", "echo ran >> \"$0\"", ran};
  const auto commands = TerminalCommands(program, signs, t.path() + "bin", "");
  ASSERT_EQ(commands.size(), 1u);
  // The terminal's part: its command from the shell it is given on.
  const auto shell = std::find(commands[0].begin(), commands[0].end(), "/bin/sh");
  ASSERT_NE(shell, commands[0].end());
  const std::vector<std::string> command(shell, commands[0].end());
  const std::string sign = signs + "0";
  // Whether it ran the program, and what it printed on standard error.
  const std::string said = t.path() + "said";
  auto runCommand = [&] {
    std::string line;
    for (const std::string& a : command) line += "'" + a + "' ";  // none holds a "'"
    std::system((line + "2>'" + said + "'").c_str());
    std::ifstream in(said);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto timesRan = [&] {
    std::ifstream in(ran);
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
  };

  // The command first: it leaves the sign and runs the program; the launcher,
  // giving up after, finds the sign taken and starts nothing else.
  EXPECT_EQ(runCommand(), "");
  EXPECT_EQ(timesRan(), 1);
  EXPECT_TRUE(std::filesystem::exists(sign));
  EXPECT_FALSE(GiveUpTerminal(sign));
  EXPECT_TRUE(std::filesystem::exists(sign));

  // The launcher first: it takes the sign; the command, starting late, ends
  // quietly without running the program.
  std::filesystem::remove(sign);
  EXPECT_TRUE(GiveUpTerminal(sign));
  EXPECT_TRUE(std::filesystem::exists(sign));
  EXPECT_EQ(runCommand(), "");
  EXPECT_EQ(timesRan(), 1);

  // No sign to tell by: the terminal counts as started. The sign folder gone
  // (the launcher has finished): given up, and nothing is left there.
  EXPECT_FALSE(GiveUpTerminal(""));
  EXPECT_TRUE(GiveUpTerminal(t.path() + "gone/0"));
  EXPECT_FALSE(std::filesystem::exists(t.path() + "gone"));
}

TEST(ElfInterpreter, TheLoaderAProgramNames) {
  const std::string ld = "/lib/ld-test.so.1";
  struct Case {
    const char* name;
    std::string bytes;
    std::string loader;
  } cases[] = {
      {"64-bit little endian", ElfNaming(ld), ld},
      {"64-bit big endian", ElfNaming(ld, true), ld},
      {"32-bit little endian", ElfNaming(ld, false, false), ld},
      {"32-bit big endian", ElfNaming(ld, true, false), ld},
      {"static: no PT_INTERP", ElfNaming(""), ""},
      {"the name beyond what was read", ElfNaming(ld).substr(0, 515), ""},
      {"the header cut short", ElfNaming(ld).substr(0, 60), ""},
      {"not ELF", "#!/bin/sh\n" + ElfNaming(ld).substr(10), ""},
      {"relative loader", ElfNaming("lib/ld.so"), ""},
      {"unknown width",
       [&] {
         std::string b = ElfNaming(ld);
         b[4] = 3;
         return b;
       }(),
       ""},
      {"no terminating zero",
       [&] {
         std::string b = ElfNaming(ld);
         b[64 + 32] = static_cast<char>(ld.size());  // p_filesz without the zero
         return b;
       }(),
       ""},
      // The name's zero the last byte read, and one byte less read.
      {"the name ending where the bytes do", ElfNaming(ld).substr(0, 512 + ld.size() + 1), ld},
      {"the name's zero not read", ElfNaming(ld).substr(0, 512 + ld.size()), ""},
      // The entry the last of e_phnum, and one past it.
      {"the loader's entry the last of two", SecondEntry(ld, 2), ld},
      {"the loader's entry past e_phnum", SecondEntry(ld, 1), ""},
      {"program headers past the end",
       [&] {
         std::string b = ElfNaming(ld);
         b[32] = '\xf0';
         b[33] = '\xff';
         return b;
       }(),
       ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ElfInterpreter(c.bytes), c.loader) << c.name;
  // This machine's own programs name the loader that runs them.
  const std::string own = ElfInterpreter(ReadFile("/bin/true").substr(0, 4096));
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(access(own.c_str(), X_OK), 0) << own;
}

// A script that appends where it runs, under which name and with how many
// arguments, to `record`: one line for each run.
std::string CountingScript(const std::string& record, const char* firstLine = "#!/bin/sh\n") {
  return std::string(firstLine) + "echo \"$(pwd) $0 $#\" >> \"" + record + "\"\n";
}

TEST_F(Opener, FilesWithoutTheirExecBitRunAsAutorunShStartsTheLauncher) {
  const std::string loader = ElfInterpreter(ReadFile("/bin/true").substr(0, 4096));
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    unsigned mode;
    OpenPlan::Kind kind;
    std::string runner;
  } cases[] = {
      {"#!/bin/sh named .sh", "a.sh", "#!/bin/sh\n", 0644, OpenPlan::Kind::ShellScript, "/bin/sh"},
      {"#!/bin/bash", "tools/install", "#!/bin/bash\n", 0444, OpenPlan::Kind::ShellScript,
       "/bin/sh"},
      {"named .sh without a #! line", "b.sh", "", 0644, OpenPlan::Kind::ShellScript, "/bin/sh"},
      {"the same with its bit", "c.sh", "", 0755, OpenPlan::Kind::ShellScript, "/bin/sh"},
      {"with its bit and a #! line", "d.sh", "#!/bin/sh\n", 0755, OpenPlan::Kind::ShellScript, ""},
      {"another interpreter's script", "e.py", "#!/usr/bin/python3\n", 0644,
       OpenPlan::Kind::Document, ""},
      {"a dynamic program", "setup", ReadFile("/bin/true"), 0644, OpenPlan::Kind::Program, loader},
      {"one whose loader is missing", "f", ElfNaming("/no/such/ld.so"), 0644,
       OpenPlan::Kind::Document, ""},
      {"a static program", "g", ElfNaming(""), 0644, OpenPlan::Kind::Document, ""},
      {"plain text", "h.txt", "text\n", 0644, OpenPlan::Kind::Document, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Write(c.file, c.bytes, c.mode);
    const OpenPlan plan = PlanOpen(path, folder.path());
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.runner, c.runner);
    // As on a medium that gives no file its bit.
    const OpenPlan bare = PlanOpen(path, folder.path(), false);
    EXPECT_EQ(bare.kind, c.kind);
    if (c.kind == OpenPlan::Kind::ShellScript) {
      EXPECT_EQ(bare.runner, "/bin/sh");
    }
  }

  // Scripts run, through /bin/sh, in the program folder, named by their path
  // and without arguments, in the terminal at hand.
  const std::string here = folder.path().substr(0, folder.path().size() - 1);
  for (const char* firstLine : {"#!/bin/sh\n", "#!/bin/bash\n", ""}) {
    SCOPED_TRACE(firstLine);
    std::filesystem::remove(folder.path() + "runs");
    const std::string script =
        folder.Write("tools/run me.sh", CountingScript(folder.path() + "runs", firstLine), 0644);
    EXPECT_EQ(Open("tools/run me.sh"), kOpenOk);
    EXPECT_EQ(WaitForFile(folder.path() + "runs"), here + " " + script + " 0\n");
  }

  // A program runs through its loader, and knows its own file and folder.
  std::filesystem::copy_file(OWN_FILE_PROBE, folder.path() + "tools/probe");
  chmod((folder.path() + "tools/probe").c_str(), 0644);
  const std::string out = folder.path() + "probe.out";
  const int saved = dup(1);
  const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(to, 0);
  fflush(stdout);
  dup2(to, 1);
  const int r = Open("tools/probe");
  dup2(saved, 1);
  close(saved);
  close(to);
  EXPECT_EQ(r, kOpenOk);
  const std::vector<std::string> lines = [&] {
    for (int i = 0; i < 500; ++i) {
      std::stringstream in(ReadFile(out));
      std::vector<std::string> l;
      for (std::string line; std::getline(in, line);) l.push_back(line);
      if (l.size() >= 3) return l;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::vector<std::string>{};
  }();
  ASSERT_EQ(lines.size(), 3u) << ReadFile(out);
  EXPECT_EQ(lines[0], folder.path() + "tools/probe");
  EXPECT_EQ(lines[2], folder.path() + "tools/");

  // What stays a document goes to the opener.
  EXPECT_EQ(Open("f"), kOpenOk);
  EXPECT_EQ(OpenerArgs().rfind(folder.path() + "f\n", 0), 0u);
}

// Stand-in terminals, each as its real kind behaves towards the command it is
// given (found after its own options as the "/bin/sh" that starts it).
const char* const kSkipOptions = "while [ $# -gt 0 ] && [ \"$1\" != /bin/sh ]; do shift; done\n";
// Ends at once, as zutty does on a display without its font.
const std::string kEndsAtOnce =
    "#!/bin/sh\necho \"No suitable files for '9x18' found!\" >&2\nexit 1\n";
// Hands the command on and returns at once, as gnome-terminal's client does;
// the command runs after `delay` seconds.
std::string ReturnsAtOnce(const char* delay) {
  return std::string("#!/bin/sh\n") + kSkipOptions + "( sleep " + delay +
         "; exec \"$@\" ) >/dev/null 2>&1 &\nexit 0\n";
}
// Shows no window and never runs the command.
const std::string kNeverRuns = "#!/bin/sh\nexec sleep 2\n";

TEST_F(Opener, ATerminalThatFailsNeverLosesTheScript) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> terminals;  // name, stand-in
    int signWaitMs;
    const char* ranIn;  // the terminal whose record shows it ran the script, "" for none
  } cases[] = {
      {"one that ends at once, then one that works",
       {{"xdg-terminal-exec", kEndsAtOnce}, {"xterm", ""}},
       3000,
       "xterm"},
      {"a client that returns at once, its server runs the command",
       {{"gnome-terminal", ReturnsAtOnce("0.3")}, {"xterm", ""}},
       3000,
       ""},
      {"a server too late: the next one runs it, the late command does not",
       {{"gnome-terminal", ReturnsAtOnce("1")}, {"xterm", ""}},
       300,
       "xterm"},
      {"none shows a window within the menu's wait: started directly",
       {{"xdg-terminal-exec", kEndsAtOnce}, {"konsole", kNeverRuns}},
       300,
       ""},
  };
  const std::string here = folder.path().substr(0, folder.path().size() - 1);
  TempFolder runtime;  // where the signs are left
  const char* oldRuntime = getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = oldRuntime != nullptr ? oldRuntime : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder terminals;
    for (const auto& [name, standIn] : c.terminals) {
      terminals.Write(
          name, standIn.empty() ? StandInTerminal(terminals.path() + name + ".args") : standIn,
          0755);
    }
    const std::string script =
        folder.Write("install.sh", CountingScript(folder.path() + "runs"), 0644);
    std::filesystem::remove(folder.path() + "runs");
    DesktopOpener o("xdg-open", 2000, terminals.path());
    o.SetScriptWaits(200, c.signWaitMs);
    EXPECT_EQ(o.Open(folder.path() + "install.sh", folder.path()), kOpenOk);
    EXPECT_EQ(WaitForFile(folder.path() + "runs"), here + " " + script + " 0\n");
    // Once only, even after the latest command has come.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(ReadFile(folder.path() + "runs"), here + " " + script + " 0\n");
    for (const auto& [name, standIn] : c.terminals) {
      if (!standIn.empty()) continue;
      EXPECT_EQ(std::filesystem::exists(terminals.path() + name + ".args"), name == c.ranIn)
          << name;
    }
    // The signs' folder is gone.
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
  }
  // Open returned before the terminals were through: the menu waits a moment only.
  {
    TempFolder terminals;
    terminals.Write("konsole", kNeverRuns, 0755);
    folder.Write("install.sh", CountingScript(folder.path() + "runs"), 0644);
    std::filesystem::remove(folder.path() + "runs");
    DesktopOpener o("xdg-open", 2000, terminals.path());
    o.SetScriptWaits(100, 1000);
    EXPECT_EQ(o.Open(folder.path() + "install.sh", folder.path()), kOpenOk);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "runs"));
    EXPECT_NE(WaitForFile(folder.path() + "runs"), "<never written>");
  }
  // Where no terminal starts it within the menu's wait, the error box says so.
  {
    TempFolder terminals;
    terminals.Write("xdg-terminal-exec", kEndsAtOnce, 0755);
    folder.Write("broken.sh", "#!/no/such/interpreter\n", 0755);
    DesktopOpener o("xdg-open", 2000, terminals.path());
    o.SetScriptWaits(2000, 300);
    EXPECT_EQ(o.Open(folder.path() + "broken.sh", folder.path()), kNoTerminal);
  }
  if (oldRuntime != nullptr) {
    setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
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
