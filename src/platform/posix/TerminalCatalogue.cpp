// The terminals a shell script may start in, and how each is told to run a
// program: TerminalNames and TerminalCommands.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/DesktopOpener.h"

namespace brenvale {

namespace {

// How each terminal is told to run a program with its arguments, each its own
// entry of the argument vector. Only forms documented to take the rest of the
// command line as the program and its arguments are used; a terminal whose
// only form is one command string that it splits itself is left out.
struct TerminalForm {
  const char* name;
  std::vector<const char*> before;  // the arguments before the program
  const char* workdirOption;        // given the working directory as the next argument, or null
};

const std::vector<TerminalForm>& Forms() {
  static const std::vector<TerminalForm> forms = {
      // The desktop's chosen terminal, by the freedesktop proposal: it runs
      // "xdg-terminal-exec COMMAND ARGS..." and hands them on as they are.
      {"xdg-terminal-exec", {}, nullptr},
      // Debian's and Ubuntu's alternative: policy 11.8.3 makes "-e" take the
      // rest of the command line as the program and its arguments.
      {"x-terminal-emulator", {"-e"}, nullptr},
      // GNOME: "--" ends its options and the rest is the command (its -e and
      // -x are deprecated, and -e takes one string).
      {"gnome-terminal", {"--"}, nullptr},
      // GNOME's newer terminal (Fedora, Ubuntu): "[-- PROGRAM ARGUMENTS]"; one
      // process serves every window, so the folder is said, not inherited.
      {"ptyxis", {"--new-window", "--"}, "--working-directory"},
      // GNOME Console: "[-e|-- COMMAND [ARGUMENT...]]" (its --help); a lone
      // argument after -e is one command string, so "--".
      {"kgx", {"--"}, nullptr},
      // KDE: "-e" catches all following arguments. One process may serve
      // every window and then ignores the caller's folder: --workdir says it.
      {"konsole", {"-e"}, "--workdir"},
      // Xfce and MATE: "-x" executes the remainder of the command line (their
      // -e takes one string).
      {"xfce4-terminal", {"-x"}, nullptr},
      {"mate-terminal", {"-x"}, nullptr},
      // LXQt: "-e" takes the program and its arguments as xterm does.
      {"qterminal", {"-e"}, nullptr},
      // COSMIC: "-e", "--command" or "--" ends its options; what follows is
      // the program and its arguments.
      {"cosmic-term", {"-e"}, nullptr},
      // elementary: "-x" runs the remainder of the line as the command (its
      // -e takes one string); one process serves every window: -w says the folder.
      {"io.elementary.terminal", {"-x"}, "-w"},
      // Deepin: "-e" takes the arguments after it, up to an option of its
      // own, the first one split at blanks unless it names a file (/bin/sh
      // does); one process serves every window: -w says the folder.
      {"deepin-terminal", {"-e"}, "-w"},
      // "-x" runs the rest of the command line (its -e takes one string).
      {"terminator", {"-x"}, nullptr},
      // The program and its arguments follow the options.
      {"kitty", {}, nullptr},
      {"alacritty", {"-e"}, nullptr},
      {"foot", {}, nullptr},
      {"wezterm", {"start", "--"}, nullptr},
      // rxvt-unicode: "-e command [arguments]", the last option.
      {"urxvt", {"-e"}, nullptr},
      {"xterm", {"-e"}, nullptr},
      // Left out: lxterminal (-e and --command take one string, which older
      // versions split and newer ones do not: no form means the same on
      // both), tilix (-e takes "all text after" it as one command line),
      // sakura (joins and re-splits -e's arguments), terminology (-e takes one
      // string), st (a name other programs share).
  };
  return forms;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

const std::vector<std::string>& TerminalNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const TerminalForm& f : Forms()) out.emplace_back(f.name);
    return out;
  }();
  return names;
}

std::vector<std::vector<std::string>> TerminalCommands(const std::vector<std::string>& program,
                                                       const std::string& signFolder,
                                                       const std::string& searchPath,
                                                       const std::string& workingDir) {
  // Only absolute folders: the terminal starts in the program folder, where a
  // relative one would name another place, on the medium itself.
  std::vector<std::string> folders;
  for (std::size_t at = 0; at <= searchPath.size();) {
    std::size_t end = searchPath.find(':', at);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = searchPath.substr(at, end - at);
    if (!folder.empty() && folder[0] == '/') {
      if (folder.back() != '/') folder += '/';
      folders.push_back(std::move(folder));
    }
    at = end + 1;
  }
  std::vector<std::vector<std::string>> commands;
  for (const TerminalForm& form : Forms()) {
    for (const std::string& folder : folders) {
      const std::string terminal = folder + form.name;
      if (!IsExecutableFile(terminal)) continue;
      std::vector<std::string> argv{terminal};
      if (form.workdirOption != nullptr && !workingDir.empty()) {
        argv.emplace_back(form.workdirOption);
        argv.push_back(workingDir);
      }
      argv.insert(argv.end(), form.before.begin(), form.before.end());
      // The terminal runs a fixed command text that first leaves its sign,
      // creating the file named by its first argument, which must not exist
      // yet (none: no sign), and then executes the rest, the program and the
      // script. A sign already there means the launcher gave this terminal up
      // and started the script another way: the command then ends quietly.
      // The script's path is thus never the lone argument that xterm (and an
      // x-terminal-emulator or xdg-terminal-exec that leads to it) hands to
      // "$SHELL -c" when it cannot run it, nor the lone argument that konsole
      // splits at blanks when it finds no such program.
      argv.insert(
          argv.end(),
          {"/bin/sh", "-c",
           "[ -z \"$1\" ] || { set -C && : > \"$1\"; } 2>/dev/null || exit 0; shift; "
           "exec \"$@\"",
           "sh", signFolder.empty() ? signFolder : signFolder + std::to_string(commands.size())});
      argv.insert(argv.end(), program.begin(), program.end());
      commands.push_back(std::move(argv));
      break;  // one of each terminal: the first on the search path
    }
  }
  return commands;
}

}  // namespace brenvale
