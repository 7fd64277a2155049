// Starting programs and the desktop opener without a command interpreter.
//
// Each start forks a short-lived middle process that forks the real child and
// exits: the child is adopted by init, so no zombie is left behind, and the
// launcher never waits for what it started. A close-on-exec pipe carries back
// the errno of a failed exec and, for the opener, its exit status within the
// allowed wait.
#include "platform/posix/DesktopOpener.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/OpenPlan.h"

namespace brenvale {
namespace {

struct Report {
  char kind;  // 'E' exec failed (value errno), 'S' exited (value wait status), 'R' still running
  int value;
};

void Send(int fd, char kind, int value) {
  const Report r{kind, value};
  // Nothing can be done about a failed write in a child; the parent then sees a start.
  [[maybe_unused]] ssize_t n = write(fd, &r, sizeof r);
}

long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Everything but stdin, stdout, stderr and `keep` is closed before exec.
void CloseDescriptorsExcept(int keep) {
  const long max = sysconf(_SC_OPEN_MAX);
  const int limit = max > 0 && max < (1 << 20) ? static_cast<int>(max) : (1 << 16);
  for (int fd = 3; fd < limit; ++fd) {
    if (fd != keep) close(fd);
  }
}

[[noreturn]] void RunChild(char* const* argv, bool searchPath, const char* workingDir, int report) {
  setsid();  // its own session: our terminal's signals do not reach it
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  if (workingDir != nullptr && chdir(workingDir) != 0) {
    Send(report, 'E', errno);
    _exit(127);
  }
  CloseDescriptorsExcept(report);
  if (searchPath) {
    execvp(argv[0], argv);
  } else {
    execv(argv[0], argv);
  }
  Send(report, 'E', errno);
  _exit(127);
}

}  // namespace

int SpawnDetached(const std::string* argv, int argc, bool searchPath, const std::string& workingDir,
                  int waitMs) {
  // Built before fork: the children only make system calls.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
  args.push_back(nullptr);
  const char* wd = workingDir.empty() ? nullptr : workingDir.c_str();

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
  const pid_t middle = fork();
  if (middle < 0) {
    const int e = errno;
    close(pipeFds[0]);
    close(pipeFds[1]);
    return e;
  }
  if (middle == 0) {
    close(pipeFds[0]);
    const pid_t child = fork();
    if (child < 0) {
      Send(pipeFds[1], 'E', errno);
      _exit(1);
    }
    if (child == 0) RunChild(args.data(), searchPath, wd, pipeFds[1]);
    if (waitMs > 0) {
      const long long deadline = NowMs() + waitMs;
      int status = 0;
      while (true) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
          Send(pipeFds[1], 'S', status);
          break;
        }
        if (done < 0 || NowMs() >= deadline) {
          Send(pipeFds[1], 'R', 0);
          break;
        }
        const timespec tick{0, 5 * 1000 * 1000};
        nanosleep(&tick, nullptr);
      }
    }
    _exit(0);
  }

  close(pipeFds[1]);
  int execErrno = 0;
  bool exited = false;
  int status = 0;
  Report r{};
  while (true) {
    const ssize_t n = read(pipeFds[0], &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) break;
    if (r.kind == 'E') execErrno = r.value;
    if (r.kind == 'S') exited = true, status = r.value;
  }
  close(pipeFds[0]);
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }

  if (execErrno != 0) return execErrno;
  if (exited) {
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? 0 : -(WEXITSTATUS(status) + 1);
    return -(128 + WTERMSIG(status) + 1);
  }
  return 0;
}

DesktopOpener::DesktopOpener(std::string opener, int openerWaitMs,
                             std::optional<std::string> terminalPath)
    : opener_(std::move(opener)),
      openerWaitMs_(openerWaitMs),
      terminalPath_(std::move(terminalPath)) {}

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
      // KDE: "-e" catches all following arguments. One process may serve
      // every window and then ignores the caller's folder: --workdir says it.
      {"konsole", {"-e"}, "--workdir"},
      // Xfce and MATE: "-x" executes the remainder of the command line (their
      // -e takes one string).
      {"xfce4-terminal", {"-x"}, nullptr},
      {"mate-terminal", {"-x"}, nullptr},
      // LXQt: "-e" takes the program and its arguments as xterm does.
      {"qterminal", {"-e"}, nullptr},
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

std::vector<std::string> TerminalCommand(const std::string& script, const std::string& searchPath,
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
      // The terminal runs a fixed command text that executes its first
      // argument, the script: so the script's path is never the lone argument
      // that xterm (and an x-terminal-emulator or xdg-terminal-exec that
      // leads to it) hands to "$SHELL -c" when it cannot run it, nor the lone
      // argument that konsole splits at blanks when it finds no such program.
      argv.insert(argv.end(), {"/bin/sh", "-c", "exec \"$1\"", "sh", script});
      return argv;
    }
  }
  return {};
}

namespace {

int StartResult(int err) {
  switch (err) {
    case 0:
      return kOpenOk;
    case ENOEXEC:
      return kBadFormat;
    case EACCES:
      return kAccessDenied;
    case ENOENT:
      return kFileNotFound;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kNoAssociation;
  }
}

}  // namespace

std::string DesktopOpener::AsHanded(const std::string& target,
                                    const std::string& workingDir) const {
  return LocalPath(target, workingDir);
}

int DesktopOpener::Open(const std::string& target, const std::string& workingDir) {
  const OpenPlan plan = PlanOpen(target, workingDir);
  switch (plan.kind) {
    case OpenPlan::Kind::Missing:
      return plan.result;
    case OpenPlan::Kind::ShellScript: {
      const char* path = getenv("PATH");
      const std::vector<std::string> argv = TerminalCommand(
          plan.path, terminalPath_ ? *terminalPath_ : std::string(path != nullptr ? path : ""),
          workingDir);
      // Not waited for, as a program is not: the terminal lives as long as the
      // script. One that cannot be started is no terminal: the script then
      // starts as it does where there is none.
      if (!argv.empty() &&
          SpawnDetached(argv.data(), static_cast<int>(argv.size()), false, workingDir, 0) == 0) {
        return kOpenOk;
      }
      [[fallthrough]];
    }
    case OpenPlan::Kind::Program: {
      const std::string argv[] = {plan.path};
      return StartResult(SpawnDetached(argv, 1, false, workingDir, 0));
    }
    default:
      break;
  }
  const std::string argv[] = {opener_, plan.path};
  const int r = SpawnDetached(argv, 2, true, workingDir, openerWaitMs_);
  if (r == 0) return kOpenOk;
  if (r == -(2 + 1)) return kFileNotFound;  // the opener's own "no such file"
  return kNoAssociation;                    // no opener on the machine, or it failed
}

}  // namespace brenvale
