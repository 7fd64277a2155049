// The terminals a shell script may start in, each told the program and its
// arguments in the form its own documentation gives, and the folder their
// signs are left in, which no other user can replace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FileReads.h"
#include "TempFolder.h"
#include "platform/posix/DesktopOpener.h"

namespace brenvale {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WaitForFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each terminal's arguments before the command, as its documentation gives
// them (where each is documented: the comments in DesktopOpener.cpp).
TEST(TerminalForms, EachTerminalIsToldTheProgramAndItsArgumentsItsOwnWay) {
  const std::map<std::string, std::vector<std::string>> forms = {
      {"xdg-terminal-exec", {}},
      {"x-terminal-emulator", {"-e"}},
      {"gnome-terminal", {"--"}},
      {"ptyxis", {"--working-directory", "/disc/", "--new-window", "--"}},
      {"kgx", {"--"}},
      {"konsole", {"--workdir", "/disc/", "-e"}},
      {"xfce4-terminal", {"-x"}},
      {"mate-terminal", {"-x"}},
      {"qterminal", {"-e"}},
      {"cosmic-term", {"-e"}},
      {"io.elementary.terminal", {"-w", "/disc/", "-x"}},
      {"deepin-terminal", {"-w", "/disc/", "-e"}},
      {"terminator", {"-x"}},
      {"kitty", {}},
      {"alacritty", {"-e"}},
      {"foot", {}},
      {"wezterm", {"start", "--"}},
      {"urxvt", {"-e"}},
      {"xterm", {"-e"}},
  };
  // Every terminal tried is in the table, and every one in the table is tried.
  std::vector<std::string> tried = TerminalNames();
  ASSERT_EQ(tried.size(), forms.size());
  for (const std::string& name : tried) {
    SCOPED_TRACE(name);
    const auto form = forms.find(name);
    ASSERT_NE(form, forms.end());
    TempFolder dir;
    dir.Write(name, "#!/bin/sh\n", 0755);
    const auto commands = TerminalCommands({"/disc/run.sh"}, "/run/signs/", dir.path(), "/disc/");
    ASSERT_EQ(commands.size(), 1u);
    const std::vector<std::string>& argv = commands[0];
    EXPECT_EQ(argv[0], dir.path() + name);
    ASSERT_GT(argv.size(), form->second.size() + 2);
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.begin() + 1 + form->second.size()),
              form->second);
    // Then the program, as separate arguments, the script last.
    EXPECT_EQ(argv[1 + form->second.size()], "/bin/sh");
    EXPECT_EQ(argv.back(), "/disc/run.sh");
  }
}

// A stand-in terminal that records its arguments, then runs the command as
// a terminal window would.
std::string RecordingTerminal(const std::string& record) {
  return "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + record +
         ".tmp\"\nmv \"" + record + ".tmp\" \"" + record +
         "\"\nwhile [ $# -gt 0 ] && [ \"$1\" != /bin/sh ]; do shift; done\nexec \"$@\"\n";
}

class SignFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* had = getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = had != nullptr;
    if (had != nullptr) savedRuntime_ = had;
    terminals.Write("xterm", RecordingTerminal(terminals.path() + "args"), 0755);
    script = folder.Write("install.sh",
                          "#!/bin/sh\necho ran >> \"" + folder.path() + "runs\"\n", 0644);
  }
  void TearDown() override {
    if (hadRuntime_) {
      setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

  // Opens the script through the stand-in; the sign the terminal was given.
  std::string SignGiven() {
    std::filesystem::remove(terminals.path() + "args");
    std::filesystem::remove(folder.path() + "runs");
    DesktopOpener o("xdg-open", 2000, terminals.path());
    EXPECT_EQ(o.Open(script, folder.path()), kOpenOk);
    EXPECT_EQ(WaitForFile(folder.path() + "runs"), "ran\n");
    const std::vector<std::string> args = Lines(WaitForFile(terminals.path() + "args"));
    // The sign follows the fixed command's "sh".
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "sh") return args[i + 1];
    }
    return "<no sign>";
  }

  TempFolder folder, terminals;
  std::string script;
  bool hadRuntime_ = false;
  std::string savedRuntime_;
};

bool Under(const std::string& path, const std::string& folder) {
  return path.rfind(folder + "brenvale-terminal-", 0) == 0;
}

TEST_F(SignFolder, IsMadeInTheRuntimeFolderOnlyWhereItIsPrivateAndOurs) {
  TempFolder place;
  const std::string good = place.MakeDir("good");
  chmod(good.c_str(), 0700);
  const std::string open = place.MakeDir("open");
  chmod(open.c_str(), 0777);
  const std::string group = place.MakeDir("group");
  chmod(group.c_str(), 0750);
  const std::string file = place.Write("file", "x", 0700);
  std::filesystem::create_directory_symlink(good, place.path() + "link");
  struct Case {
    const char* name;
    std::string runtime;  // empty: unset
    bool used;
  } cases[] = {
      {"a private folder of ours", good, true},
      {"unset", "", false},
      {"relative", "good", false},
      {"missing", place.path() + "missing", false},
      {"open to everyone", open, false},
      {"open to the group", group, false},
      {"a file", file, false},
      {"a link to a private folder", place.path() + "link", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.runtime.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
    }
    const std::string sign = SignGiven();
    if (c.used) {
      EXPECT_TRUE(Under(sign, c.runtime + "/")) << sign;
    } else {
      // A private folder of its own under /tmp instead; nothing left in the refused one.
      EXPECT_TRUE(Under(sign, "/tmp/")) << sign;
      if (std::filesystem::is_directory(c.runtime) && !std::filesystem::is_symlink(c.runtime)) {
        EXPECT_TRUE(std::filesystem::is_empty(c.runtime));
      }
    }
    // The terminal ran the script once and the sign's folder is gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(sign).parent_path().parent_path()))
        << sign;
    EXPECT_TRUE(std::filesystem::is_empty(good));
  }
}

TEST_F(SignFolder, AnotherUsersRuntimeFolderIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  TempFolder place;
  const std::string theirs = place.MakeDir("theirs");
  // A folder of this test's own, not a link: given to nobody.
  ASSERT_EQ(fchownat(AT_FDCWD, theirs.c_str(), 65534, 65534, AT_SYMLINK_NOFOLLOW), 0);
  chmod(theirs.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", theirs.c_str(), 1);
  EXPECT_TRUE(Under(SignGiven(), "/tmp/"));
  EXPECT_TRUE(std::filesystem::is_empty(theirs));
}

}  // namespace
}  // namespace brenvale
