// brenvale-check's command in-process, with no display: its options and how
// they combine, what each way of running prints, and the exit status of each.
// The window's measures, previews and live window are the window tests'.
#include "checker/CheckCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "brand/HandMadePe.h"

namespace brenvale::test {
namespace {

namespace fs = std::filesystem;

const std::string kGolden = BRENVALE_SOURCE_DIR "/tests/checker/";
const std::string kDemo = BRENVALE_SOURCE_DIR "/examples/demo";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

struct Ran {
  int status;
  std::string out, err;
};

Ran Check(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunCheckCommand(args, out, err);
  return {status, out.str(), err.str()};
}

class CheckCommand : public ::testing::Test {
 protected:
  // The display's absence is what these tests check; none has been opened in
  // this process, since none of them opens one. A terminal and an opener
  // stand in first on PATH, as for the golden files, whatever this machine has.
  void SetUp() override {
    unsetenv("DISPLAY");
    const char* path = std::getenv("PATH");
    path_ = path != nullptr ? path : "";
    for (const char* tool : {"xterm", "xdg-open"})
      standIns_.Write(tool, "#!/bin/sh\nexit 0\n", 0755);
    setenv("PATH", (standIns_.path() + ":" + path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", path_.c_str(), 1); }

  TempFolder standIns_;
  std::string path_;
};

// Words it does not take, and options that do not go together: the usage
// alone on stderr, nothing on stdout, status 2, nothing read.
TEST_F(CheckCommand, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--bogus", "--help"},  // the first word that is wrong ends it
      {"-x", kDemo},
      {kDemo, kDemo},                        // two folders
      {"--section", "setup.ini"},            // FILE without SECTION
      {"--preview"},                         // DIR missing
      {"--scale"},                           // S missing
      {"--scale", "2", kDemo},               // a scale with nothing to draw
      {"--scale", "0.4", "--preview", "p"},  // from 0.5 to 4
      {"--scale", "4.5", "--preview", "p"},
      {"--scale", "1e0", "--preview", "p"},  // a plain number only
      {"--scale", "-1", "--preview", "p"},
      {"--scale", "", "--preview", "p"},
      {"--scale", "1.25.", "--preview", "p"},
      {"--live", "--json"},
      {"--live", "--no-display"},
      {"--live", "--section", "setup.ini", "MainMenu"},
      {"--live", "--preview", "p"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Ran r = Check(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(StartsWith(r.err, "usage: brenvale-check [--json] [--no-display] [FOLDER]\n"))
        << r.err;
    EXPECT_NE(r.err.find("Esc in the window or Ctrl+C ends it.\n"), std::string::npos);
  }
}

// --help and --version answer on stdout wherever they stand, once the words
// before them were right.
TEST_F(CheckCommand, HelpAndVersion) {
  const struct {
    std::vector<std::string> args;
    std::string startsWith;
  } cases[] = {
      {{"--help"}, "usage: brenvale-check"},
      {{"-h", "--bogus"}, "usage: brenvale-check"},
      {{"--json", kDemo, "--help"}, "usage: brenvale-check"},
      {{"--version"}, "brenvale-check " BRENVALE_VERSION "\n"},
      {{"--live", "--version"}, "brenvale-check " BRENVALE_VERSION "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Ran r = Check(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(StartsWith(r.out, c.startsWith)) << r.out;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Check({"--version"}).out, "brenvale-check " BRENVALE_VERSION "\n");
}

// What each way of running prints, against the committed golden files of the
// program's own tests, and its status: 0 clean, 1 findings, 2 the folder
// cannot be read or a display is needed.
TEST_F(CheckCommand, ReportsAndStatus) {
  TempFolder t;
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;  // exactly
    std::string err;  // exactly
  } cases[] = {
      {"findings",
       {"--no-display", kGolden + "fixture"},
       1,
       ReadAll(kGolden + "fixture-no-display.expected"),
       ""},
      {"findings as JSON",
       {"--json", "--no-display", kGolden + "windows"},
       1,
       ReadAll(kGolden + "windows.json"),
       ""},
      {"a section, whatever the folder holds",
       {"--section", "setup.ini", "MainMenu0", kGolden + "fixture"},
       0,
       ReadAll(kGolden + "section.json"),
       ""},
      // Without a display the check leaves the layout out, and says so.
      {"no display",
       {kDemo},
       0,
       "brenvale-check: note: no display: places, sizes and fitting were not checked\n",
       ""},
      {"a folder that is not there",
       {"--no-display", t.path() + "none"},
       2,
       "",
       "brenvale-check: " + t.path() + "none/: cannot read this folder\n"},
      {"previews without a display",
       {"--preview", t.path() + "pictures", kDemo},
       2,
       "",
       "brenvale-check: --preview needs an X display (see README)\n"},
      {"the live window without a display",
       {"--live", kDemo},
       2,
       "",
       "brenvale-check: --live needs an X display\n"},
      {"the live window on no folder",
       {"--live", "--scale", "2", t.path() + "none"},
       2,
       "",
       "brenvale-check: " + t.path() + "none/: cannot read this folder\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran r = Check(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(fs::exists(t.path() + "pictures"));
}

// With no FOLDER, the current one.
TEST_F(CheckCommand, TheCurrentFolderByDefault) {
  const std::string back = fs::current_path();
  ASSERT_EQ(chdir((kGolden + "fixture").c_str()), 0);
  const Ran r = Check({"--no-display"});
  ASSERT_EQ(chdir(back.c_str()), 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, ReadAll(kGolden + "fixture-no-display.expected"));
}

// Notes alone pass: a medium whose script and program start without their
// exec bits (as on a FAT stick) checks clean; a warning fails it.
TEST_F(CheckCommand, NotesAlonePass) {
  TempFolder t;
  t.Write("brenvale", "#!/bin/sh\n", 0755);
  t.Write("brenvale-arm64", "#!/bin/sh\n", 0755);
  const handmade::Bytes exe =
      handmade::MakeImage({false, {{".text", handmade::Bytes(16, 0xC3), 0x60000020}}, {}});
  t.Write("brenvale.exe", std::string(exe.begin(), exe.end()));
  t.Write("install.sh", "#!/bin/sh\necho installed\n", 0644);
  t.Write("setup.ini", "[MainMenu0]\nCaption=Install\nLink=setup.exe\nLinuxLink=install.sh\n");
  t.Write("setup.exe", "MZ");
  const Ran clean = Check({"--no-display", t.path()});
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_TRUE(StartsWith(clean.out, "setup.ini:4: note: [MainMenu0] LinuxLink: ")) << clean.out;
  // The same medium with a damaged exe: Windows will not start it.
  t.Write("brenvale.exe", "MZ but no program");
  const Ran damaged = Check({"--no-display", t.path()});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_TRUE(StartsWith(damaged.out, "brenvale.exe: warning: cannot be read as a Windows program"))
      << damaged.out;
}

// What the author's machine lacks of what the menu needs here is said once
// each, as a note: the medium itself is not at fault.
TEST_F(CheckCommand, WhatTheAuthorsMachineLacks) {
  TempFolder t, empty;
  t.Write("install.sh", "#!/bin/sh\n", 0755);
  t.Write("a.txt", "a");
  t.Write("setup.ini",
          "[MainMenu0]\nCaption=Install\nLink=install.sh\n[MainMenu1]\nCaption=Again\n"
          "Link=install.sh\n[MainMenu2]\nCaption=Read\nLink=a.txt\n[MainMenu3]\nCaption=Web\n"
          "Link=https://example.org/\n");
  setenv("PATH", empty.path().c_str(), 1);
  const Ran r = Check({"--no-display", t.path()});
  EXPECT_EQ(r.status, 1);  // install.sh is a script for Linux that Windows cannot run
  const auto count = [&](const std::string& s) {
    std::size_t n = 0;
    for (std::size_t at = r.out.find(s); at != std::string::npos; at = r.out.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("note: [MainMenu0] Link: \xE2\x80\x9Cinstall.sh\xE2\x80\x9D is a shell script, "
                  "which opens in a terminal window, but this machine has no terminal emulator"),
            1u)
      << r.out;
  EXPECT_EQ(count("note: [MainMenu2] Link: \xE2\x80\x9C"
                  "a.txt\xE2\x80\x9D goes to the desktop's "
                  "opener, but this machine has no xdg-open on PATH"),
            1u)
      << r.out;
  EXPECT_EQ(count("this machine has no"), 2u) << r.out;
  // With them on PATH, nothing is said.
  setenv("PATH", standIns_.path().c_str(), 1);
  EXPECT_EQ(Check({"--no-display", t.path()}).out.find("this machine has no"), std::string::npos);
}

}  // namespace
}  // namespace brenvale::test
