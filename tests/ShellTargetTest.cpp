// One table of shell targets run through the desktop opener's plan, the
// opener itself and the checker: what the checker reports must be what the
// launcher will do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TempFolder.h"
#include "checker/Checker.h"
#include "platform/posix/DesktopOpener.h"
#include "platform/posix/OpenPlan.h"

namespace brenvale {
namespace {

using test::TempFolder;
using Kind = OpenPlan::Kind;

struct TargetCase {
  const char* name;
  std::string link;  // as the setup file writes it
  Kind kind;
  int result;           // what the opener returns
  const char* finding;  // what the checker says about the link, "" for nothing
};

class ShellTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    // A stand-in for the desktop's opener that opens nothing and succeeds.
    bin.Write("xdg-open", "#!/bin/sh\nexit 0\n", 0755);
    // A terminal that runs what it is given, as its window would.
    bin.Write("xterm",
              "#!/bin/sh\nwhile [ $# -gt 0 ] && [ \"$1\" != /bin/sh ]; do shift; done\n"
              "exec \"$@\"\n",
              0755);
    setenv("PATH", (bin.path() + ":" + oldPath_).c_str(), 1);

    folder.Write("Docs/Guide.txt", "a guide\n");
    std::filesystem::create_symlink(folder.path() + "nowhere.txt", folder.path() + "gone.txt");
    folder.MakeDir("Extras");
    folder.Write("install.sh", "#!/bin/sh\nexit 0\n", 0644);
    folder.Write("setup.exe", std::string("MZ\x90\0\3\0", 6), 0755);
    folder.Write("tools/run.sh", "#!/bin/sh\nexit 0\n", 0755);
    std::filesystem::copy_file("/bin/true", folder.path() + "tools/true");
    std::filesystem::copy_file("/bin/true", folder.path() + "tools/setup");
    chmod((folder.path() + "tools/setup").c_str(), 0644);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  // The checker's findings on the one item's link, with the folder's own
  // files as they are.
  std::string CheckerSays(const std::string& link) {
    folder.Write("setup.ini", "[MainMenu0]\nCaption=Entry\nLink=" + link + "\n");
    const Report r = CheckFolder(folder.path(), nullptr, {});
    std::string said;
    for (const Finding& f : r.findings) {
      if (f.line == 3) said += f.text;
    }
    return said;
  }

  TempFolder folder, bin;
  std::string oldPath_;
};

TEST_F(ShellTargets, PlanOpenerAndCheckerAgree) {
  const TargetCase cases[] = {
      {"missing", "missing.txt", Kind::Missing, kFileNotFound, "names nothing that exists"},
      {"missing folder", "no/such.txt", Kind::Missing, kPathNotFound, "names nothing that exists"},
      {"letter case only", "docs\\GUIDE.TXT", Kind::Document, kOpenOk,
       "differs only in letter case from \xE2\x80\x9C"
       "Docs/Guide.txt"},
      {"dangling symbolic link", "gone.txt", Kind::Missing, kFileNotFound,
       "names nothing that exists (it is a symbolic link to something that does not exist)"},
      {"folder", "Extras", Kind::Folder, kOpenOk, ""},
      {"drive-letter path", "C:\\setup.exe", Kind::Missing, kFileNotFound,
       "names nothing that exists (a link with ':' is taken as it is)"},
      {"address", "https://example.org/", Kind::Address, kOpenOk, ""},
      {"script without execute bit", "install.sh", Kind::ShellScript, kOpenOk,
       "is a shell script but has no exec bit: the launcher runs it as \xE2\x80\x9C/bin/sh "
       "install.sh\xE2\x80\x9D, in a terminal window where one shows it"},
      {"program without execute bit", "tools/setup", Kind::Program, kOpenOk,
       "is a program but has no exec bit: the launcher starts it through its loader \xE2\x80\x9C/"},
      {"Windows program", "setup.exe", Kind::Document, kOpenOk, "is a Windows program"},
      {"shell script", "tools\\run.sh", Kind::ShellScript, kOpenOk,
       "is a script for Linux: on Windows it gives"},
      {"program", "tools/true", Kind::Program, kOpenOk, "is a program for Linux"},
  };
  // Terminals only from `bin`: a script starts in its stand-in.
  DesktopOpener opener("xdg-open", 2000, bin.path());
  for (const TargetCase& c : cases) {
    // The target exactly as activation hands it to the shell.
    const std::string target =
        c.link.find(':') != std::string::npos ? c.link : folder.path() + c.link;
    const OpenPlan plan = PlanOpen(target, folder.path());
    EXPECT_EQ(plan.kind, c.kind) << c.name;
    EXPECT_FALSE(plan.why.empty()) << c.name;
    EXPECT_EQ(plan.result, c.result) << c.name;
    EXPECT_EQ(opener.Open(target, folder.path()), c.result) << c.name;

    const std::string said = CheckerSays(c.link);
    if (*c.finding == '\0') {
      EXPECT_EQ(said, "") << c.name;
    } else {
      EXPECT_NE(said.find(c.finding), std::string::npos) << c.name << ": " << said;
    }
  }
}

}  // namespace
}  // namespace brenvale
