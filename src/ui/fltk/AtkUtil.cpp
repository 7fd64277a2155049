#include "ui/fltk/AtkUtil.h"

#include <X11/Xutil.h>

#include <map>
#include <string>

namespace brenvale::atk {
namespace {

AtkObject* g_root = nullptr;

// --- The bridge's event listeners ---------------------------------------------

struct Listener {
  guint signal;
  gulong hook;
};
std::map<guint, Listener> g_listeners;
guint g_nextListener = 1;

// "Toolkit:Type:signal[:detail]", as the bridge names what it listens to;
// the old two-part "window:activate" form is refused, so that it takes the
// AtkWindow signals.
guint AddGlobalListener(GSignalEmissionHook listener, const gchar* eventType) {
  const std::string e = eventType ? eventType : "";
  const std::size_t a = e.find(':');
  const std::size_t b = a == std::string::npos ? a : e.find(':', a + 1);
  if (b == std::string::npos) return 0;
  const std::string typeName = e.substr(a + 1, b - a - 1);
  std::string signal = e.substr(b + 1);
  signal = signal.substr(0, signal.find(':'));
  const GType type = api.g_type_from_name(typeName.c_str());
  if (type == 0) return 0;
  const guint id = api.g_signal_lookup(signal.c_str(), type);
  if (id == 0) return 0;
  const gulong hook = api.g_signal_add_emission_hook(id, 0, listener, nullptr, nullptr);
  const guint key = g_nextListener++;
  g_listeners[key] = {id, hook};
  return key;
}

void RemoveGlobalListener(guint key) {
  auto it = g_listeners.find(key);
  if (it == g_listeners.end()) return;
  api.g_signal_remove_emission_hook(it->second.signal, it->second.hook);
  g_listeners.erase(it);
}

// --- The readers' key listeners -------------------------------------------------

// The bridge registers one, which asks the registry, and through it the
// screen reader, whether it takes the key.
struct KeyListener {
  AtkKeySnoopFunc listener;
  gpointer data;
};
std::map<guint, KeyListener> g_keyListeners;
guint g_nextKeyListener = 1;

guint AddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  if (listener == nullptr) return 0;
  const guint key = g_nextKeyListener++;
  g_keyListeners[key] = {listener, data};
  return key;
}

void RemoveKeyListener(guint key) {
  g_keyListeners.erase(key);
}

// The key as GTK hands it: its text where it types a visible character (or
// with Control), else the key's name; `text` holds the string.
AtkKeyEventStruct KeyEventOf(const XKeyEvent& key, std::string& text) {
  char typed[32] = {};
  KeySym sym = NoSymbol;
  XKeyEvent copy = key;
  const int length = XLookupString(&copy, typed, sizeof typed - 1, &sym, nullptr);
  const unsigned char first = static_cast<unsigned char>(typed[0]);
  const bool visible = length > 0 && ((first > ' ' && first != 0x7f) || (key.state & ControlMask));
  const char* name = XKeysymToString(sym);
  text = visible ? std::string(typed, static_cast<std::size_t>(length))
                 : std::string(name != nullptr ? name : "");
  AtkKeyEventStruct e{};
  e.type = key.type == KeyPress ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  e.state = key.state;
  e.keyval = static_cast<guint>(sym);
  e.length = length;
  e.string = text.data();
  e.keycode = static_cast<guint16>(key.keycode);
  e.timestamp = static_cast<guint32>(key.time);
  return e;
}

// --- The toolkit ------------------------------------------------------------------

AtkObject* Root() {
  return g_root;
}
const gchar* ToolkitName() {
  return "FLTK";
}
const gchar* ToolkitVersion() {
  return "1.3";
}

}  // namespace

void ServeUtil(AtkObject* root) {
  g_root = root;
  auto* util = static_cast<AtkUtilClass*>(api.g_type_class_ref(api.atk_util_get_type()));
  util->add_global_event_listener = AddGlobalListener;
  util->remove_global_event_listener = RemoveGlobalListener;
  util->add_key_event_listener = AddKeyListener;
  util->remove_key_event_listener = RemoveKeyListener;
  util->get_root = Root;
  util->get_toolkit_name = ToolkitName;
  util->get_toolkit_version = ToolkitVersion;
}

void StopUtil() {
  g_keyListeners.clear();
  g_root = nullptr;
}

bool OfferKey(const XKeyEvent& key) {
  if (g_keyListeners.empty()) return false;
  std::string text;
  AtkKeyEventStruct e = KeyEventOf(key, text);
  // A copy: a listener may remove itself.
  const std::map<guint, KeyListener> listeners = g_keyListeners;
  bool taken = false;
  for (const auto& [id, l] : listeners) {
    if (l.listener(&e, l.data)) taken = true;
  }
  return taken;
}

}  // namespace brenvale::atk
