// Starting programs and the desktop opener without a command interpreter.
//
// Each start forks a short-lived middle process that forks the real child and
// exits: the child is adopted by init, so no zombie is left behind, and the
// launcher never waits for what it started. A close-on-exec pipe carries back
// the errno of a failed exec and, for the opener, its exit status within the
// allowed wait.
#include "platform/posix/DesktopOpener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/OpenPlan.h"

namespace brenvale {
namespace {

struct Report {
  // 'E' exec failed (value errno), 'S' exited (value wait status), 'R' still
  // running, 'G' a script has started, 'N' no terminal could run the script
  char kind;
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

// fork() with a close-on-exec pipe from the child to us, which `report` is
// left holding: its write end in the child (0 returned), its read end in the
// parent (the child's pid). -1 with errno where no pipe or no child could be
// made, nothing left open.
pid_t ForkReporting(int& report) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    close(fds[0]);
    close(fds[1]);
    errno = e;
    return -1;
  }
  close(pid == 0 ? fds[0] : fds[1]);
  report = pid == 0 ? fds[1] : fds[0];
  return pid;
}

}  // namespace

int SpawnDetached(const std::string* argv, int argc, bool searchPath, const std::string& workingDir,
                  int waitMs) {
  // Built before fork: the children only make system calls.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
  args.push_back(nullptr);
  const char* wd = workingDir.empty() ? nullptr : workingDir.c_str();

  int report = -1;
  const pid_t middle = ForkReporting(report);
  if (middle < 0) return errno;
  if (middle == 0) {
    const pid_t child = fork();
    if (child < 0) {
      Send(report, 'E', errno);
      _exit(1);
    }
    if (child == 0) RunChild(args.data(), searchPath, wd, report);
    if (waitMs > 0) {
      const long long deadline = NowMs() + waitMs;
      int status = 0;
      while (true) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
          Send(report, 'S', status);
          break;
        }
        if (done < 0 || NowMs() >= deadline) {
          Send(report, 'R', 0);
          break;
        }
        const timespec tick{0, 5 * 1000 * 1000};
        nanosleep(&tick, nullptr);
      }
    }
    _exit(0);
  }

  int execErrno = 0;
  bool exited = false;
  int status = 0;
  Report r{};
  while (true) {
    const ssize_t n = read(report, &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) break;
    if (r.kind == 'E') execErrno = r.value;
    if (r.kind == 'S') exited = true, status = r.value;
  }
  close(report);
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

// A shell script's start: the terminals to try, in order, and the program
// that starts it without one, each as an argument vector ready for exec, built
// before the fork, since the process that works through them only makes
// system calls.
struct ScriptStart {
  std::vector<std::vector<std::string>> terminals;
  std::vector<std::string> direct;
  std::string workingDir;
  // Our own folder (0700) and its sign folder "c", where terminal i's command
  // leaves the sign "c/i"; "x" is the name "c" takes before it goes, with the
  // signs in it. All empty where no folder could be made.
  std::string root, live, gone;
  std::vector<std::string> signs, goneSigns;
  int signMs = 0;
};

std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// A ScriptStart's argument vectors for exec, pointing into its strings, which
// stay where they are while these are used.
struct ScriptArgv {
  explicit ScriptArgv(const ScriptStart& s) : direct(ArgvOf(s.direct)) {
    for (const std::vector<std::string>& t : s.terminals) terms.push_back(ArgvOf(t));
  }
  std::vector<std::vector<char*>> terms;
  std::vector<char*> direct;
};

// Starts `argv` as its own session in `workingDir`; its pid, or -1 with the
// exec's errno in `err`.
pid_t StartChild(char* const* argv, const char* workingDir, int& err) {
  int report = -1;
  const pid_t pid = ForkReporting(report);
  if (pid == 0) RunChild(argv, false, workingDir, report);
  if (pid < 0) {
    err = errno;
    return -1;
  }
  err = 0;
  Report r{};
  ssize_t n = 0;
  while ((n = read(report, &r, sizeof r)) < 0 && errno == EINTR) {
  }
  close(report);
  if (n == static_cast<ssize_t>(sizeof r) && r.kind == 'E') {
    err = r.value;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

// Sends a report; false where the launcher no longer reads them.
bool Told(int fd, char kind) {
  const Report r{kind, 0};
  ssize_t n = 0;
  while ((n = write(fd, &r, sizeof r)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof r);
}

// Gives a terminal up by leaving its sign ourselves: false when its command
// left it first, and so has started the script.
bool GiveUp(const char* sign) {
  if (*sign == '\0') return false;  // no sign to tell by: taken as started
  const int fd = open(sign, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  return fd >= 0 || errno != EEXIST;
}

// Works through the terminals and reports 'G' (one started the script) or
// 'N' (none could) on `report`, which the launcher may have stopped reading.
[[noreturn]] void RunScriptStart(const ScriptStart& s, const ScriptArgv& argv, int report) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGCHLD, SIG_DFL);  // its terminals are waited for
  // The launcher's descriptors, its X connection among them, are not kept
  // open while terminals are tried.
  CloseDescriptorsExcept(report);
  const char* wd = s.workingDir.empty() ? nullptr : s.workingDir.c_str();
  Send(report, 'R', 0);
  bool started = false;
  for (std::size_t i = 0; i < argv.terms.size() && !started; ++i) {
    const char* sign = i < s.signs.size() ? s.signs[i].c_str() : "";
    int err = 0;
    const pid_t pid = StartChild(argv.terms[i].data(), wd, err);
    if (pid < 0) continue;  // one that cannot be started is no terminal
    const long long deadline = NowMs() + s.signMs;
    bool running = true;
    while (true) {
      if (*sign == '\0' || access(sign, F_OK) == 0) {
        started = true;
        break;
      }
      int status = 0;
      if (running && waitpid(pid, &status, WNOHANG) == pid) {
        running = false;
        // Ended in failure before the script started: it cannot show it. One
        // that ends well may have handed the command to a server of its own
        // (gnome-terminal's client does), so its sign may still come.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          started = !GiveUp(sign);
          break;
        }
      }
      if (NowMs() >= deadline) {
        started = !GiveUp(sign);
        break;
      }
      const timespec tick{0, 10 * 1000 * 1000};
      nanosleep(&tick, nullptr);
    }
  }
  if (started) {
    Send(report, 'G', 0);
  } else if (!Told(report, 'N')) {
    // No terminal, and the launcher no longer waits to say so (it gave up
    // waiting while one was undecided): started directly as the last way of
    // not losing it, since no box can tell the recipient any more.
    int err = 0;
    StartChild(argv.direct.data(), wd, err);
  }
  // Out of every command's reach first: once "c" is renamed, a terminal's
  // late command finds no sign folder and leaves no sign.
  if (!s.root.empty() && rename(s.live.c_str(), s.gone.c_str()) == 0) {
    for (const std::string& sign : s.goneSigns) unlink(sign.c_str());
    rmdir(s.gone.c_str());
    rmdir(s.root.c_str());
  }
  _exit(0);
}

// A folder that no one but us can change: a folder itself (not a link to
// one), ours, and open to us alone.
bool PrivateFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 07777) == 0700;
}

// A folder of our own made in `parent`, checked to be ours alone; "" where
// none can be made.
std::string MakePrivateFolder(const std::string& parent) {
  std::string name = parent + "/brenvale-terminal-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) return {};
  if (!PrivateFolder(name)) {
    rmdir(name.c_str());
    return {};
  }
  return name;
}

// A folder of our own for the signs, where no other user can replace it or
// its sign folder: under $XDG_RUNTIME_DIR only where that is a private folder
// of ours (a value left over by su or sudo -E names another user's, or none),
// else under /tmp, which only its owner or ours may rename in where it is
// sticky. The paths stay empty where none can be made.
void MakeSignFolder(ScriptStart& s) {
  std::string root;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && PrivateFolder(runtime)) {
    root = MakePrivateFolder(runtime);
  }
  struct stat tmp {};
  if (root.empty() && stat("/tmp", &tmp) == 0 && S_ISDIR(tmp.st_mode) &&
      ((tmp.st_mode & S_ISVTX) != 0 || (tmp.st_mode & (S_IWGRP | S_IWOTH)) == 0)) {
    root = MakePrivateFolder("/tmp");
  }
  if (root.empty()) return;
  if (mkdir((root + "/c").c_str(), 0700) != 0) {
    rmdir(root.c_str());
    return;
  }
  s.root = root;
  s.live = root + "/c";
  s.gone = root + "/x";
}

// The terminals on `searchPath` that may start `program`, each with its
// sign, and the direct start after them.
ScriptStart PlanScriptStart(const std::vector<std::string>& program, const std::string& workingDir,
                            const std::string& searchPath, int signMs) {
  ScriptStart s;
  s.workingDir = workingDir;
  s.direct = program;
  s.signMs = signMs;
  MakeSignFolder(s);
  s.terminals = TerminalCommands(program, s.root.empty() ? std::string() : s.live + "/",
                                 searchPath, workingDir);
  for (std::size_t i = 0; i < s.terminals.size() && !s.root.empty(); ++i) {
    s.signs.push_back(s.live + "/" + std::to_string(i));
    s.goneSigns.push_back(s.gone + "/" + std::to_string(i));
  }
  return s;
}

// Starts the worker that runs `s`, adopted by init: no zombie of ours,
// whatever it starts. The pipe it reports on, or -1 with the errno in `err`.
int StartWorker(const ScriptStart& s, const ScriptArgv& argv, int& err) {
  int report = -1;
  const pid_t middle = ForkReporting(report);
  if (middle == 0) {
    const pid_t worker = fork();
    if (worker == 0) RunScriptStart(s, argv, report);
    _exit(worker < 0 ? 1 : 0);
  }
  if (middle < 0) {
    err = errno;
    return -1;
  }
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  return report;
}

// The worker's answer, awaited `waitMs` at most, as the menu takes no input
// meanwhile: a terminal still undecided then is left to the worker, which
// goes on to the next one by itself. `heard`: the worker runs. Closes `report`.
int AwaitWorker(int report, int waitMs, bool& heard) {
  heard = false;
  int result = kOpenOk;
  const long long deadline = NowMs() + waitMs;
  while (true) {
    const long long left = deadline - NowMs();
    pollfd p{report, POLLIN, 0};
    // Past the deadline, what the worker has already said is still read.
    const int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    Report r{};
    const ssize_t n = read(report, &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) {
      if (!heard) result = kOutOfMemory;  // no worker could be made
      break;
    }
    heard = true;
    if (r.kind == 'G') break;
    if (r.kind == 'N') {
      result = kNoTerminal;
      break;
    }
  }
  close(report);
  return result;
}

}  // namespace

int DesktopOpener::StartScript(const std::vector<std::string>& program,
                               const std::string& workingDir) const {
  const char* path = getenv("PATH");
  const ScriptStart s =
      PlanScriptStart(program, workingDir,
                      terminalPath_ ? *terminalPath_ : std::string(path != nullptr ? path : ""),
                      signWaitMs_);
  if (s.root.empty() || s.terminals.empty()) {
    // No terminal to run it in, or no way to tell that one ran it: it is not
    // run unseen, with its input at its end and its output lost; the box says why.
    if (!s.root.empty()) {
      rmdir(s.live.c_str());
      rmdir(s.root.c_str());
    }
    return kNoTerminal;
  }
  const ScriptArgv argv(s);
  int err = 0;
  const int report = StartWorker(s, argv, err);
  bool heard = false;
  const int result = report < 0 ? StartResult(err) : AwaitWorker(report, decideWaitMs_, heard);
  // No worker is left to remove the sign folder.
  if (!heard && result != kOpenOk && !s.root.empty()) {
    rmdir(s.live.c_str());
    rmdir(s.root.c_str());
  }
  return result;
}

std::string DesktopOpener::AsHanded(const std::string& target,
                                    const std::string& workingDir) const {
  return LocalPath(target, workingDir);
}

int DesktopOpener::Open(const std::string& target, const std::string& workingDir) {
  const OpenPlan plan = PlanOpen(target, workingDir);
  // A file that cannot run itself is given to its runner.
  std::vector<std::string> program;
  if (!plan.runner.empty()) program.push_back(plan.runner);
  program.push_back(plan.path);
  switch (plan.kind) {
    case OpenPlan::Kind::Missing:
      return plan.result;
    case OpenPlan::Kind::ShellScript:
      return StartScript(program, workingDir);
    case OpenPlan::Kind::Program:
      return StartResult(
          SpawnDetached(program.data(), static_cast<int>(program.size()), false, workingDir, 0));
    default:
      break;
  }
  const std::string argv[] = {opener_, plan.path};
  const int r = SpawnDetached(argv, 2, true, workingDir, openerWaitMs_);
  if (r == 0) return kOpenOk;
  if (r == -(2 + 1)) return kFileNotFound;  // the opener's own "no such file"
  return kNoAssociation;                    // no opener on the machine, or it failed
}

bool GiveUpTerminal(const std::string& sign) {
  return GiveUp(sign.c_str());
}

}  // namespace brenvale
