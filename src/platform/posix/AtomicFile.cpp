// AtomicFile. The signal handler may only call what is async-signal-safe:
// it reads a fixed table of paths and calls unlink, sigaction and raise.
#include "platform/posix/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace brenvale {
namespace {

namespace fs = std::filesystem;

// Every signal whose default action ends the process. One that is ignored
// when the program starts (SIGHUP under nohup, SIGPIPE for some shells'
// children) stays ignored.
constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                            SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                            SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
// The brand command holds one temporary file for each copy it writes in one go
// (both Linux launchers, the exe and autorun.inf), the others one at a time.
constexpr int kSlots = 8;

struct Slot {
  volatile sig_atomic_t used = 0;
  char path[4096] = {};
};
Slot g_slots[kSlots];
struct sigaction g_old[kSignalCount];
bool g_installed[kSignalCount];
int g_active = 0;  // slots in use; the handlers are installed while it is above 0

bool IsFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
         sig == SIGSYS;
}

void RemoveTemporaries(int sig, siginfo_t* info, void*) {
  for (Slot& s : g_slots) {
    if (s.used) unlink(s.path);
  }
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == sig) sigaction(sig, &g_old[i], nullptr);
  }
  // A fault the processor raised comes again on return, to the handler the
  // program had (a sanitizer's report, or the core dump); any other signal is
  // sent again, and ends the program once this handler returns.
  if (IsFault(sig) && info != nullptr && info->si_code > 0) return;
  raise(sig);
}

void Install() {
  struct sigaction sa {};
  sa.sa_sigaction = RemoveTemporaries;
  sa.sa_flags = SA_SIGINFO;
  sigfillset(&sa.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    g_installed[i] = false;
    if (sigaction(kSignals[i], nullptr, &g_old[i]) != 0) continue;
    if (!(g_old[i].sa_flags & SA_SIGINFO) && g_old[i].sa_handler == SIG_IGN) continue;
    g_installed[i] = sigaction(kSignals[i], &sa, nullptr) == 0;
  }
}

void Uninstall() {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) sigaction(kSignals[i], &g_old[i], nullptr);
    g_installed[i] = false;
  }
}

// Signals held back while the table changes, so that a handler never sees
// a file made but not yet listed. The commands run one thread, so the
// process mask is the thread's; sigprocmask is in libc itself on every glibc
// the release runs on (pthread_sigmask needs libpthread before 2.34).
class Blocked {
 public:
  Blocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~Blocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  Blocked(const Blocked&) = delete;
  Blocked& operator=(const Blocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

std::string FileKindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

std::string NotARegularFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  return FileKindOf(st.st_mode);
}

mode_t NewFileMode(mode_t wanted) {
  const mode_t mask = umask(0);
  umask(mask);
  return wanted & ~mask;
}

AtomicFile::~AtomicFile() {
  Discard();
}

bool AtomicFile::Open(const std::string& target, const std::string& tag, std::string& error) {
  Discard();
  const std::string kind = NotARegularFile(target);
  if (!kind.empty()) {
    error = kind + ", not a file: give the name of a file to write";
    return false;
  }
  const fs::path path(target);
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string temp = (dir / ("." + path.filename().string() + "." + tag + "XXXXXX")).string();
  if (temp.size() >= sizeof g_slots[0].path) {
    error = std::strerror(ENAMETOOLONG);
    return false;
  }
  const Blocked blocked;
  int slot = 0;
  while (slot < kSlots && g_slots[slot].used) ++slot;
  if (slot == kSlots) {
    error = "too many files written at once";
    return false;
  }
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::memcpy(g_slots[slot].path, temp.c_str(), temp.size() + 1);
  g_slots[slot].used = 1;
  if (g_active++ == 0) Install();
  fd_ = fd;
  slot_ = slot;
  target_ = target;
  temp_ = std::move(temp);
  return true;
}

bool AtomicFile::Write(const void* bytes, std::size_t n, std::string& error) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  while (n > 0) {
    const ssize_t w = write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error = std::strerror(w < 0 ? errno : ENOSPC);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool AtomicFile::Commit(mode_t mode, std::string& error) {
  int failed = 0;
  if (fchmod(fd_, mode) != 0) failed = errno;
  if (failed == 0 && fsync(fd_) != 0) failed = errno;
  if (close(fd_) != 0 && failed == 0) failed = errno;
  fd_ = -1;
  if (failed != 0) {
    error = std::strerror(failed);
    Discard();
    return false;
  }
  // The target may have been made into a pipe or a device meanwhile.
  const std::string kind = NotARegularFile(target_);
  if (!kind.empty()) {
    error = kind + ", not a file: give the name of a file to write";
    Discard();
    return false;
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    error = std::strerror(errno);
    Discard();
    return false;
  }
  temp_.clear();
  Discard();
  return true;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (slot_ < 0) return;
  const Blocked blocked;
  if (!temp_.empty()) unlink(temp_.c_str());
  g_slots[slot_].used = 0;
  slot_ = -1;
  if (--g_active == 0) Uninstall();
  temp_.clear();
}

}  // namespace brenvale
