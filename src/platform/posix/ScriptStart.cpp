// A shell script's start in a terminal window: a worker process tries the
// terminals in order, each of which leaves a sign in a private folder as it
// starts the script, and gives a terminal up by leaving its sign first.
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
#include <string>
#include <vector>

#include "platform/posix/DesktopOpener.h"
#include "platform/posix/Spawn.h"

namespace brenvale {
namespace {

using spawn::CloseDescriptorsExcept;
using spawn::ForkReporting;
using spawn::NowMs;
using spawn::Report;
using spawn::RunChild;
using spawn::Send;
using spawn::StartResult;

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

bool GiveUpTerminal(const std::string& sign) {
  return GiveUp(sign.c_str());
}

}  // namespace brenvale
