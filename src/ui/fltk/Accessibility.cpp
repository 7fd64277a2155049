#include "ui/fltk/Accessibility.h"

#include <FL/Fl.H>
#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/fltk/AtkBridge.h"

namespace brenvale {
namespace {

// How long the asking child may take before the menu gives up on it: a bus
// that starts its accessibility service on the first question takes a
// moment, a hung one never answers.
constexpr double kGiveUpSeconds = 10;
constexpr int kCallTimeoutMs = 4000;
// The child's own limit for its question, past the menu's: it ends by
// itself even where the menu could not end it.
constexpr unsigned kAskerAlarmSeconds = 12;

// What the child writes before it stays to follow the status: "off for now".
constexpr char kWatching = '-';

// The child's answer: the accessibility bus's address, or nothing for "off".
// No address is longer than this.
constexpr std::size_t kMaxAnswer = 4096;

// GIO's calls, looked up in the child after dlopen.
struct Gio {
  decltype(&::g_dbus_connection_new_for_address_sync) new_for_address;
  decltype(&::g_dbus_connection_call_sync) call;
  decltype(&::g_variant_new) variant_new;
  decltype(&::g_variant_get) variant_get;
  decltype(&::g_variant_lookup) lookup;
  decltype(&::g_variant_unref) variant_unref;
  decltype(&::g_object_unref) object_unref;
  decltype(&::g_error_free) error_free;
  decltype(&::g_free) free;
  decltype(&::g_dbus_connection_signal_subscribe) subscribe;
  decltype(&::g_dbus_connection_set_exit_on_close) exit_on_close;
  decltype(&::g_main_loop_new) loop_new;
  decltype(&::g_main_loop_run) loop_run;
  decltype(&::g_main_loop_quit) loop_quit;
};

bool Load(Gio& g) {
  void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (gio == nullptr) return false;
  bool ok = true;
  auto get = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(gio, name));
    ok = ok && fn != nullptr;
  };
  get(g.new_for_address, "g_dbus_connection_new_for_address_sync");
  get(g.call, "g_dbus_connection_call_sync");
  get(g.variant_new, "g_variant_new");
  get(g.variant_get, "g_variant_get");
  get(g.lookup, "g_variant_lookup");
  get(g.variant_unref, "g_variant_unref");
  get(g.object_unref, "g_object_unref");
  get(g.error_free, "g_error_free");
  get(g.free, "g_free");
  get(g.subscribe, "g_dbus_connection_signal_subscribe");
  get(g.exit_on_close, "g_dbus_connection_set_exit_on_close");
  get(g.loop_new, "g_main_loop_new");
  get(g.loop_run, "g_main_loop_run");
  get(g.loop_quit, "g_main_loop_quit");
  return ok;
}

// An address with every "autolaunch:" entry dropped: that transport starts a
// bus (dbus-launch and a daemon) where none runs, and the menu never starts one.
std::string WithoutAutolaunch(const std::string& address) {
  std::string out;
  std::size_t at = 0;
  while (at <= address.size()) {
    std::size_t end = address.find(';', at);
    if (end == std::string::npos) end = address.size();
    const std::string entry = address.substr(at, end - at);
    if (!entry.empty() && entry.compare(0, 11, "autolaunch:") != 0) {
      if (!out.empty()) out += ';';
      out += entry;
    }
    at = end + 1;
  }
  return out;
}

std::string FromEnvironment(const char* name) {
  const char* a = std::getenv(name);
  return a != nullptr ? WithoutAutolaunch(a) : std::string();
}

// The session bus's address as the desktop gives it, without ever starting
// a bus (GIO and libdbus would launch one where none is set).
std::string SessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a != nullptr && *a != '\0') {
    // Set, even to nothing but autolaunch entries: the desktop said where its
    // bus is, and the runtime folder's socket is not looked for.
    return WithoutAutolaunch(a);
  }
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir == '/') {
    const std::string path = std::string(dir) + "/bus";
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + path;
  }
  return std::string();
}

GDBusConnection* Connect(const Gio& g, const std::string& address) {
  GError* error = nullptr;
  GDBusConnection* c = g.new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (error != nullptr) g.error_free(error);
  return c;
}

GVariant* Call(const Gio& g, GDBusConnection* c, const char* interface, const char* method,
               GVariant* args, const char* replyType) {
  GError* error = nullptr;
  GVariant* reply = g.call(c, "org.a11y.Bus", "/org/a11y/bus", interface, method, args,
                           reinterpret_cast<const GVariantType*>(replyType), G_DBUS_CALL_FLAGS_NONE,
                           kCallTimeoutMs, nullptr, &error);
  if (error != nullptr) g.error_free(error);
  return reply;
}

// The accessibility bus's address when it answers, else nothing.
std::string Answering(const Gio& g, const std::string& address) {
  if (address.empty()) return std::string();
  GDBusConnection* bus = Connect(g, address);
  if (bus == nullptr) return std::string();
  g.object_unref(bus);
  return address;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Is assistive technology on, as the session bus's status says?
bool StatusOn(const Gio& g, GDBusConnection* session) {
  GVariant* all = Call(g, session, "org.freedesktop.DBus.Properties", "GetAll",
                       g.variant_new("(s)", "org.a11y.Status"), "(a{sv})");
  if (all == nullptr) return false;
  GVariant* props = nullptr;
  g.variant_get(all, "(@a{sv})", &props);
  gboolean enabled = FALSE, reader = FALSE;
  g.lookup(props, "IsEnabled", "b", &enabled);
  g.lookup(props, "ScreenReaderEnabled", "b", &reader);
  g.variant_unref(props);
  g.variant_unref(all);
  return enabled || reader;
}

// The accessibility bus's address, where it answers.
std::string AccessibilityBus(const Gio& g, GDBusConnection* session) {
  std::string answer;
  GVariant* reply = Call(g, session, "org.a11y.Bus", "GetAddress", nullptr, "(s)");
  if (reply != nullptr) {
    gchar* a11y = nullptr;
    g.variant_get(reply, "(s)", &a11y);
    if (a11y != nullptr) answer = Answering(g, WithoutAutolaunch(a11y));
    g.free(a11y);
    g.variant_unref(reply);
  }
  return answer;
}

// The child that follows the status while assistive technology is off: a
// change of it on the session bus is asked about again, and the first "on"
// with an accessibility bus that answers ends the watch.
struct Watch {
  const Gio* g;
  GDBusConnection* session;
  GMainLoop* loop;
  std::string answer;
};

void OnStatusChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant*, gpointer data) {
  auto* w = static_cast<Watch*>(data);
  // Each question has its own time limit: a bus that stops answering ends
  // the child rather than leave it waiting.
  alarm(kAskerAlarmSeconds);
  if (StatusOn(*w->g, w->session)) w->answer = AccessibilityBus(*w->g, w->session);
  alarm(0);
  if (!w->answer.empty()) w->g->loop_quit(w->loop);
}

std::string WatchStatus(const Gio& g, GDBusConnection* session) {
  Watch w{&g, session, g.loop_new(nullptr, FALSE), std::string()};
  // A bus that goes away ends the child with it.
  g.exit_on_close(session, TRUE);
  g.subscribe(session, "org.a11y.Bus", "org.freedesktop.DBus.Properties", "PropertiesChanged",
              "/org/a11y/bus", "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE, OnStatusChanged, &w,
              nullptr);
  g.loop_run(w.loop);
  return w.answer;
}

// In the child: is assistive technology on (or `forced` on), and does the
// accessibility bus that the bridge would join answer? Its address when both,
// written to `out`, which the bridge is then given, so that it never asks the
// session bus itself: the child may hang on a bus, the menu never. While it
// is off, the child says so and stays to follow the status (never when
// forced: the environment's word is final).
void Ask(bool forced, int out) {
  Gio g{};
  if (!Load(g)) return;
  if (forced) {
    const std::string given = FromEnvironment("AT_SPI_BUS_ADDRESS");
    if (!given.empty()) {
      WriteAll(out, Answering(g, given));
      return;
    }
  }
  const std::string address = SessionBusAddress();
  if (address.empty()) return;
  GDBusConnection* session = Connect(g, address);
  if (session == nullptr) return;
  const bool on = forced || StatusOn(g, session);
  std::string answer = on ? AccessibilityBus(g, session) : std::string();
  if (answer.empty() && !forced) {
    alarm(0);  // the question is answered; the watch waits as long as the menu runs
    if (WriteAll(out, std::string(1, kWatching))) answer = WatchStatus(g, session);
  }
  if (answer.size() > kMaxAnswer) answer.clear();  // no such bus: not followed cut short
  WriteAll(out, answer);
  g.object_unref(session);
}

// The child keeps nothing of the launcher's but its standard streams and the
// pipe, moved to descriptor 3: above all not the X connection, which would
// keep a dead menu's window on the screen.
int KeepOnlyPipe(int fd) {
  if (fd != 3) {
    if (dup2(fd, 3) < 0) return -1;
    fd = 3;
  }
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 4u, ~0u, 0u) == 0) return fd;
#endif
  const long max = sysconf(_SC_OPEN_MAX);
  for (long i = 4; i < (max > 0 && max < 65536 ? max : 65536); ++i) close(static_cast<int>(i));
  return fd;
}

}  // namespace

AtOverride AtOverrideFromEnvironment() {
  auto is = [](const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v != nullptr && std::strcmp(v, value) == 0;
  };
  if (is("NO_AT_BRIDGE", "1")) return AtOverride::ForceOff;
  if (is("GNOME_ACCESSIBILITY", "1")) return AtOverride::ForceOn;
  if (is("GNOME_ACCESSIBILITY", "0")) return AtOverride::ForceOff;
  return AtOverride::Ask;
}

Accessibility::Accessibility(TMainForm& form, FltkForm& surface) : form_(form), surface_(surface) {}

Accessibility::~Accessibility() {
  surface_.Observe(nullptr);
  if (asker_ > 0) {
    kill(asker_, SIGKILL);
  }
  EndQuestion();
  bridge_.reset();
}

void Accessibility::Start() {
  const AtOverride mode = AtOverrideFromEnvironment();
  if (mode == AtOverride::ForceOff) return;
  // Forced on or not, the bus is asked by a child: the bridge's own start
  // would wait on the session bus with no time limit, and could start one.
  const bool forced = mode == AtOverride::ForceOn;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    // The child ends with the menu, whenever and however the menu ends, and
    // by itself if its question takes too long; it runs no exit handlers and
    // flushes nothing of the launcher's.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(0);
    signal(SIGALRM, SIG_DFL);  // whatever the launcher was started with
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    alarm(kAskerAlarmSeconds);
    const int out = KeepOnlyPipe(fds[1]);
    if (out >= 0) Ask(forced, out);
    _exit(0);
  }
  close(fds[1]);
  asker_ = pid;
  answerFd_ = fds[0];
  answer_.clear();
  Fl::add_fd(answerFd_, FL_READ, OnAnswer, this);
  Fl::add_timeout(kGiveUpSeconds, OnNoAnswer, this);
}

void Accessibility::OnAnswer(int fd, void* self) {
  auto* a = static_cast<Accessibility*>(self);
  char buffer[512];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n > 0 && a->answer_.size() + static_cast<std::size_t>(n) <= kMaxAnswer + 1) {
    a->answer_.append(buffer, static_cast<std::size_t>(n));
    if (a->answer_[0] == kWatching) {
      // Off for now: the child follows the status for as long as the menu
      // runs, on a time limit of its own for each question.
      a->answer_.erase(0, 1);
      Fl::remove_timeout(OnNoAnswer, a);
    }
    return;  // the end of the pipe follows as the child exits
  }
  const bool whole = n == 0;
  a->EndQuestion();
  if (whole && !a->answer_.empty()) a->StartBridge(a->answer_);
  a->answer_.clear();
}

void Accessibility::OnNoAnswer(void* self) {
  auto* a = static_cast<Accessibility*>(self);
  if (a->asker_ > 0) kill(a->asker_, SIGKILL);
  a->answer_.clear();
  a->EndQuestion();
}

void Accessibility::EndQuestion() {
  Fl::remove_timeout(OnNoAnswer, this);
  if (answerFd_ >= 0) {
    Fl::remove_fd(answerFd_);
    close(answerFd_);
    answerFd_ = -1;
  }
  if (asker_ > 0) {
    // It has closed the pipe (exited) or been killed: this returns at once.
    while (waitpid(asker_, nullptr, 0) < 0 && errno == EINTR) {
    }
    asker_ = -1;
  }
}

void Accessibility::StartBridge(const std::string& busAddress) {
  if (bridge_) return;
  // The bridge takes the accessibility bus from this variable before it would
  // look on the session bus; what it held is given back for the programs the
  // menu starts.
  const char* before = std::getenv("AT_SPI_BUS_ADDRESS");
  const std::string kept = before != nullptr ? before : "";
  setenv("AT_SPI_BUS_ADDRESS", busAddress.c_str(), 1);
  bridge_ = AtkBridge::Create(form_, surface_);
  if (before != nullptr) {
    setenv("AT_SPI_BUS_ADDRESS", kept.c_str(), 1);
  } else {
    unsetenv("AT_SPI_BUS_ADDRESS");
  }
  if (bridge_) surface_.Observe(this);
}

void Accessibility::LabelsChanged() {
  if (bridge_) bridge_->MarkChanged();
}

void Accessibility::HighlightMayHaveChanged() {
  if (bridge_) bridge_->MarkChanged();
}

void Accessibility::BoxOpened(const std::string& caption, const std::string& text,
                              const std::string& button) {
  if (bridge_) bridge_->BoxOpened(caption, text, button);
}

void Accessibility::BoxClosed() {
  if (bridge_) bridge_->BoxClosed();
}

}  // namespace brenvale
