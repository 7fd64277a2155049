#include "ui/fltk/Accessibility.h"

#include <FL/Fl.H>
#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/stat.h>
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

// The answers the child writes.
constexpr char kOn = '1';
constexpr char kOff = '0';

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
  return ok;
}

// The session bus's address as the desktop gives it, without ever starting
// a bus (GIO and libdbus would launch one where none is set).
std::string SessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a != nullptr && *a != '\0') {
    return a;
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

// In the child: is assistive technology on, and does the accessibility bus
// that the bridge would join answer? Both, or the bridge is not started.
char Ask() {
  Gio g{};
  if (!Load(g)) return kOff;
  const std::string address = SessionBusAddress();
  if (address.empty()) return kOff;
  GDBusConnection* session = Connect(g, address);
  if (session == nullptr) return kOff;
  char answer = kOff;
  GVariant* all = Call(g, session, "org.freedesktop.DBus.Properties", "GetAll",
                       g.variant_new("(s)", "org.a11y.Status"), "(a{sv})");
  if (all != nullptr) {
    GVariant* props = nullptr;
    g.variant_get(all, "(@a{sv})", &props);
    gboolean enabled = FALSE, reader = FALSE;
    g.lookup(props, "IsEnabled", "b", &enabled);
    g.lookup(props, "ScreenReaderEnabled", "b", &reader);
    g.variant_unref(props);
    g.variant_unref(all);
    if (enabled || reader) {
      GVariant* reply = Call(g, session, "org.a11y.Bus", "GetAddress", nullptr, "(s)");
      if (reply != nullptr) {
        gchar* a11y = nullptr;
        g.variant_get(reply, "(s)", &a11y);
        if (a11y != nullptr && *a11y != '\0') {
          if (GDBusConnection* bus = Connect(g, a11y)) {
            answer = kOn;
            g.object_unref(bus);
          }
        }
        g.free(a11y);
        g.variant_unref(reply);
      }
    }
  }
  g.object_unref(session);
  return answer;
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
  switch (AtOverrideFromEnvironment()) {
    case AtOverride::ForceOff:
      return;
    case AtOverride::ForceOn:
      StartBridge();
      return;
    case AtOverride::Ask:
      break;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    // The child shares the window's X connection and must not touch it; it
    // runs no exit handlers and flushes nothing of the launcher's.
    close(fds[0]);
    const char answer = Ask();
    ssize_t written;
    do {
      written = write(fds[1], &answer, 1);
    } while (written < 0 && errno == EINTR);
    _exit(0);
  }
  close(fds[1]);
  asker_ = pid;
  answerFd_ = fds[0];
  Fl::add_fd(answerFd_, FL_READ, OnAnswer, this);
  Fl::add_timeout(kGiveUpSeconds, OnNoAnswer, this);
}

void Accessibility::OnAnswer(int fd, void* self) {
  auto* a = static_cast<Accessibility*>(self);
  char c;
  const ssize_t n = read(fd, &c, 1);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n == 1) {
    a->answer_ = c;
    return;  // the end of the pipe follows as the child exits
  }
  a->EndQuestion();
  if (a->answer_ == kOn) a->StartBridge();
}

void Accessibility::OnNoAnswer(void* self) {
  auto* a = static_cast<Accessibility*>(self);
  if (a->asker_ > 0) kill(a->asker_, SIGKILL);
  a->answer_ = 0;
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

void Accessibility::StartBridge() {
  if (bridge_) return;
  bridge_ = AtkBridge::Create(form_, surface_);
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
