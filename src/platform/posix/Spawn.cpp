// Starting programs and the desktop opener without a command interpreter.
//
// Each start forks a short-lived middle process that forks the real child and
// exits: the child is adopted by init, so no zombie is left behind, and the
// launcher never waits for what it started. A close-on-exec pipe carries back
// the errno of a failed exec and, for the opener, its exit status within the
// allowed wait.
#include "platform/posix/Spawn.h"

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

#include "platform/posix/DesktopOpener.h"

namespace brenvale {
namespace spawn {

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

}  // namespace spawn

using namespace spawn;  // SpawnDetached is the opener's, on its helpers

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

}  // namespace brenvale
