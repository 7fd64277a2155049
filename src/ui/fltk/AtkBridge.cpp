#include "ui/fltk/AtkBridge.h"

// Deprecated in ATK but still what the bridge's "focus:" event comes from.
#define ATK_DISABLE_DEPRECATION_WARNINGS
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <dlfcn.h>
#include <poll.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "menu/Accessible.h"
#include "menu/Text.h"
#include "ui/fltk/MessageBox.h"

namespace brenvale {
namespace {

// Every GLib, ATK and bridge function the objects call, found with dlsym:
// the program has no link-time need of these libraries.
#define BRENVALE_ATK_CALLS(X)       \
  X(g_type_register_static)         \
  X(g_type_add_interface_static)    \
  X(g_type_class_ref)               \
  X(g_type_from_name)               \
  X(g_signal_lookup)                \
  X(g_signal_add_emission_hook)     \
  X(g_signal_remove_emission_hook)  \
  X(g_signal_emit_by_name)          \
  X(g_object_new)                   \
  X(g_object_ref)                   \
  X(g_object_unref)                 \
  X(g_main_context_default)         \
  X(g_main_context_acquire)         \
  X(g_main_context_prepare)         \
  X(g_main_context_query)           \
  X(g_main_context_check)           \
  X(g_main_context_dispatch)        \
  X(atk_object_get_type)            \
  X(atk_component_get_type)         \
  X(atk_action_get_type)            \
  X(atk_window_get_type)            \
  X(atk_util_get_type)              \
  X(atk_object_set_name)            \
  X(atk_object_set_description)     \
  X(atk_object_set_role)            \
  X(atk_object_set_parent)          \
  X(atk_object_notify_state_change) \
  X(atk_focus_tracker_notify)       \
  X(atk_state_set_new)              \
  X(atk_state_set_add_state)        \
  X(atk_bridge_adaptor_init)        \
  X(atk_bridge_adaptor_cleanup)

struct Api {
#define BRENVALE_DECLARE(name) decltype(&::name) name = nullptr;
  BRENVALE_ATK_CALLS(BRENVALE_DECLARE)
#undef BRENVALE_DECLARE
};
Api api;

// The bridge brings GLib, GObject and ATK with it; the others are named so
// that each call is found in its own library.
bool LoadApi() {
  static int loaded = 0;  // 0 not tried, 1 loaded, -1 failed
  if (loaded != 0) return loaded > 0;
  loaded = -1;
  const char* names[] = {"libatk-bridge-2.0.so.0", "libatk-1.0.so.0", "libgobject-2.0.so.0",
                         "libglib-2.0.so.0"};
  std::vector<void*> libs;
  for (const char* n : names) {
    void* h = dlopen(n, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) return false;
    libs.push_back(h);  // never closed: GLib's types cannot be unloaded
  }
  auto find = [&](const char* name) -> void* {
    for (void* h : libs) {
      if (void* f = dlsym(h, name)) return f;
    }
    return nullptr;
  };
  bool ok = true;
#define BRENVALE_FIND(name)                                    \
  api.name = reinterpret_cast<decltype(&::name)>(find(#name)); \
  ok = ok && api.name != nullptr;
  BRENVALE_ATK_CALLS(BRENVALE_FIND)
#undef BRENVALE_FIND
  if (ok) loaded = 1;
  return ok;
}

class Bridge;

// One accessible object's place in the tree.
struct Node {
  enum class Kind { Application, Frame, Menu, Entry, Dialog, DialogText, DialogButton };
  Bridge* bridge = nullptr;
  Kind kind = Kind::Application;
  LabelId label = 0;  // Entry
  int index = 0;      // among its parent's children
  AtkObject* object = nullptr;
};

// The instance: an AtkObject with a pointer back to its node, cleared when
// the node goes while the bridge may still hold a reference.
struct Accessible {
  AtkObject parent;
  Node* node;
};

Node* NodeOf(gpointer object) {
  return object == nullptr ? nullptr : static_cast<Accessible*>(object)->node;
}

// The four types: the application, windows (frame and dialog), plain texts
// and containers (the menu, a title label, the box's text) and buttons
// (entries and OK).
enum class TypeKind { Application, Window, Text, Button };

class Bridge : public AtkBridge {
 public:
  Bridge(TMainForm& form, FltkForm& surface);
  ~Bridge() override;
  bool Start();

  void MarkChanged() override { dirty_ = true; }
  void BoxOpened(const std::string& caption, const std::string& text,
                 const std::string& button) override;
  void BoxClosed() override;

  // What the objects answer.
  int ChildCount(const Node& n) const;
  AtkObject* Child(const Node& n, int i) const;
  AtkStateSet* States(const Node& n) const;
  bool Extents(const Node& n, AtkCoordType coords, int& x, int& y, int& w, int& h) const;
  bool Focus(const Node& n);
  bool Click(const Node& n);

  AtkObject* root() const { return app_.object; }
  // A client asked a question of the tree.
  void Asked();
  // A key event of one of the launcher's windows, offered to the readers'
  // listeners; true when one of them took it.
  bool OfferKey(const XKeyEvent& key);

 private:
  AtkObject* Make(TypeKind type, Node& n, Node* parent, AtkRole role, const std::string& name,
                  const std::string& description);
  static void Release(Node& n);
  // The tree brought to what the model says now, with the events it tells.
  void Sync();
  void Tell(const accessible::Event& e);
  void LoadEntries();
  void OpenDialog();
  void CloseDialog();
  AtkObject* FocusObject(LabelId id) const;
  const accessible::Item* ItemOf(const Node& n) const;
  bool WindowHoldsFocus() const;
  static int OnXEvent(void* event, void* self);
  Fl_Widget* WidgetOf(const Node& n) const;
  static void RunClick(void* self);
  static void TellStart(void* self);

  // The GLib context, run by FLTK's loop: each time round, before FLTK
  // waits, the last iteration is checked and dispatched and the next one
  // prepared, and its descriptors and timeout are handed to FLTK.
  static void Iterate(void* self);
  static void Wake(int fd, void* self);
  static void WakeTimeout(void* self);
  void Poll();

  TMainForm& form_;
  FltkForm& surface_;
  Node app_, frame_, menu_;
  std::vector<std::unique_ptr<Node>> entries_;
  std::unique_ptr<Node> dialog_, dialogText_, dialogButton_;
  std::optional<accessible::Box> box_;  // the box open now, as the observer said
  accessible::Menu told_;               // what the reader was last told
  AtkObject* focused_ = nullptr;        // what it was told has the focus
  bool dirty_ = true;
  bool served_ = false;  // the bridge is up
  bool syncing_ = false;
  bool asked_ = false;  // some client has asked a question of the tree

  LabelId pendingClick_ = 0;
  bool pendingBoxClose_ = false;

  GMainContext* context_ = nullptr;
  bool prepared_ = false;
  bool inIteration_ = false;
  gint priority_ = 0;
  std::vector<GPollFD> fds_;
  std::map<int, int> watched_;  // descriptor -> FLTK's event mask
};

Bridge* g_bridge = nullptr;

// How long after a client's first question the start is told again: its
// registration's round trips done.
constexpr double kStartRetold = 0.2;

// --- GObject types ----------------------------------------------------------

gint NChildren(AtkObject* o) {
  const Node* n = NodeOf(o);
  if (n != nullptr) n->bridge->Asked();
  return n ? n->bridge->ChildCount(*n) : 0;
}
AtkObject* RefChild(AtkObject* o, gint i) {
  const Node* n = NodeOf(o);
  AtkObject* c = n ? n->bridge->Child(*n, i) : nullptr;
  return c ? static_cast<AtkObject*>((api.g_object_ref)(c)) : nullptr;
}
gint IndexInParent(AtkObject* o) {
  const Node* n = NodeOf(o);
  return n && n->kind != Node::Kind::Application ? n->index : -1;
}
AtkStateSet* RefStates(AtkObject* o) {
  const Node* n = NodeOf(o);
  if (n != nullptr) n->bridge->Asked();
  if (n != nullptr) return n->bridge->States(*n);
  AtkStateSet* s = api.atk_state_set_new();
  api.atk_state_set_add_state(s, ATK_STATE_DEFUNCT);
  return s;
}

void ObjectClassInit(gpointer klass, gpointer) {
  auto* c = static_cast<AtkObjectClass*>(klass);
  c->get_n_children = NChildren;
  c->ref_child = RefChild;
  c->get_index_in_parent = IndexInParent;
  c->ref_state_set = RefStates;
}

void GetExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
  int ex = 0, ey = 0, ew = 0, eh = 0;
  if (const Node* n = NodeOf(c)) n->bridge->Extents(*n, coords, ex, ey, ew, eh);
  if (x) *x = ex;
  if (y) *y = ey;
  if (w) *w = ew;
  if (h) *h = eh;
}
gboolean GrabFocus(AtkComponent* c) {
  Node* n = NodeOf(c);
  return n && n->bridge->Focus(*n);
}
void ComponentInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkComponentIface*>(iface);
  i->get_extents = GetExtents;
  i->grab_focus = GrabFocus;
}

constexpr const char* kClick = "click";
gboolean DoAction(AtkAction* a, gint i) {
  Node* n = NodeOf(a);
  return i == 0 && n && n->bridge->Click(*n);
}
gint NActions(AtkAction* a) {
  return NodeOf(a) ? 1 : 0;
}
const gchar* ActionName(AtkAction*, gint i) {
  return i == 0 ? kClick : nullptr;
}
void ActionInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkActionIface*>(iface);
  i->do_action = DoAction;
  i->get_n_actions = NActions;
  i->get_name = ActionName;
  i->get_localized_name = ActionName;
}

void NoInterfaceInit(gpointer, gpointer) {}

GType TypeOf(TypeKind kind) {
  static GType types[4] = {};
  GType& t = types[static_cast<int>(kind)];
  if (t != 0) return t;
  static const char* const names[] = {"BrenvaleApplication", "BrenvaleWindow", "BrenvaleText",
                                      "BrenvaleButton"};
  GTypeInfo info{};
  info.class_size = sizeof(AtkObjectClass);
  info.class_init = ObjectClassInit;
  info.instance_size = sizeof(Accessible);
  t = api.g_type_register_static(api.atk_object_get_type(), names[static_cast<int>(kind)], &info,
                                 static_cast<GTypeFlags>(0));
  const GInterfaceInfo component{ComponentInit, nullptr, nullptr};
  const GInterfaceInfo action{ActionInit, nullptr, nullptr};
  const GInterfaceInfo window{NoInterfaceInit, nullptr, nullptr};
  if (kind != TypeKind::Application) {
    api.g_type_add_interface_static(t, api.atk_component_get_type(), &component);
  }
  if (kind == TypeKind::Window)
    api.g_type_add_interface_static(t, api.atk_window_get_type(), &window);
  if (kind == TypeKind::Button)
    api.g_type_add_interface_static(t, api.atk_action_get_type(), &action);
  return t;
}

// --- The toolkit's part of ATK: the root and the event listeners ------------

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

// The readers' key listeners (the bridge registers one, which asks the
// registry, and through it the screen reader, whether it takes the key).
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

AtkObject* Root() {
  return g_bridge ? g_bridge->root() : nullptr;
}
const gchar* ToolkitName() {
  return "FLTK";
}
const gchar* ToolkitVersion() {
  return "1.3";
}

// --- Text as the box shows it -------------------------------------------------

// A box's text: carriage returns break lines, as the box draws them.
std::string BoxText(const std::string& text) {
  const std::string utf8 = ToDisplayUtf8(text);
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r') {
      out += '\n';
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else {
      out += utf8[i];
    }
  }
  return out;
}

// A top-level window's place on the screen, as the X server has it.
bool ScreenOrigin(Fl_Window* w, int& x, int& y) {
  if (w == nullptr || !w->shown() || fl_display == nullptr) return false;
  Window child;
  return XTranslateCoordinates(fl_display, fl_xid(w), RootWindow(fl_display, fl_screen), 0, 0, &x,
                               &y, &child) != 0;
}

AtkRole RoleOf(accessible::Role r) {
  switch (r) {
    case accessible::Role::Heading:
      return ATK_ROLE_HEADING;
    case accessible::Role::Language:
      return ATK_ROLE_RADIO_BUTTON;  // one of a group, checked while in use
    case accessible::Role::Button:
      break;
  }
  return ATK_ROLE_PUSH_BUTTON;
}

// --- The bridge ---------------------------------------------------------------

Bridge::Bridge(TMainForm& form, FltkForm& surface) : form_(form), surface_(surface) {}

AtkObject* Bridge::Make(TypeKind type, Node& n, Node* parent, AtkRole role, const std::string& name,
                        const std::string& description) {
  n.bridge = this;
  auto* o = static_cast<AtkObject*>(api.g_object_new(TypeOf(type), nullptr));
  static_cast<Accessible*>(static_cast<void*>(o))->node = &n;
  n.object = o;
  api.atk_object_set_role(o, role);
  api.atk_object_set_name(o, name.c_str());
  if (!description.empty()) api.atk_object_set_description(o, description.c_str());
  if (parent != nullptr) api.atk_object_set_parent(o, parent->object);
  return o;
}

void Bridge::Release(Node& n) {
  if (n.object == nullptr) return;
  static_cast<Accessible*>(static_cast<void*>(n.object))->node = nullptr;
  api.g_object_unref(n.object);
  n.object = nullptr;
}

bool Bridge::Start() {
  g_bridge = this;
  const std::string title = surface_.window()->label() ? surface_.window()->label() : "";
  Make(TypeKind::Application, app_, nullptr, ATK_ROLE_APPLICATION, title, "");
  frame_.kind = Node::Kind::Frame;
  Make(TypeKind::Window, frame_, &app_, ATK_ROLE_FRAME, title, "");
  menu_.kind = Node::Kind::Menu;
  Make(TypeKind::Text, menu_, &frame_, ATK_ROLE_PANEL, title, "");

  // ATK asks the toolkit for its root and its event listeners through
  // AtkUtil's class, which stays referenced for the life of the process.
  auto* util = static_cast<AtkUtilClass*>(api.g_type_class_ref(api.atk_util_get_type()));
  util->add_global_event_listener = AddGlobalListener;
  util->remove_global_event_listener = RemoveGlobalListener;
  util->add_key_event_listener = AddKeyListener;
  util->remove_key_event_listener = RemoveKeyListener;
  util->get_root = Root;
  util->get_toolkit_name = ToolkitName;
  util->get_toolkit_version = ToolkitVersion;

  context_ = api.g_main_context_default();
  if (!api.g_main_context_acquire(context_)) return false;
  if (api.atk_bridge_adaptor_init(nullptr, nullptr) != 0) return false;
  served_ = true;
  Fl::add_check(Iterate, this);
  // Keys go to the readers first; the frame is active while the window
  // holds the keyboard focus.
  Fl::add_system_handler(OnXEvent, this);
  // The start is told as any change is: the menu loaded, the window
  // activated where it has the focus, and where the focus is.
  Sync();
  return true;
}

Bridge::~Bridge() {
  Fl::remove_check(Iterate, this);
  Fl::remove_system_handler(OnXEvent);
  Fl::remove_timeout(WakeTimeout, this);
  Fl::remove_timeout(RunClick, this);
  Fl::remove_timeout(TellStart, this);
  for (const auto& [fd, mask] : watched_) Fl::remove_fd(fd);
  watched_.clear();
  g_keyListeners.clear();
  if (served_) api.atk_bridge_adaptor_cleanup();
  for (Node* n : {dialogText_.get(), dialogButton_.get(), dialog_.get()}) {
    if (n != nullptr) Release(*n);
  }
  for (auto& e : entries_) Release(*e);
  Release(menu_);
  Release(frame_);
  Release(app_);
  g_bridge = nullptr;
}

Fl_Widget* Bridge::WidgetOf(const Node& n) const {
  switch (n.kind) {
    case Node::Kind::Frame:
    case Node::Kind::Menu:
      return surface_.window();
    case Node::Kind::Entry:
      return surface_.Label(n.label);
    case Node::Kind::Dialog:
      return OpenMessageBox();
    case Node::Kind::DialogText:
    case Node::Kind::DialogButton: {
      // The box's text is the widget beside the icon; OK is its button.
      Fl_Window* box = OpenMessageBox();
      if (box == nullptr) return nullptr;
      for (int i = 0; i < box->children(); ++i) {
        Fl_Widget* c = box->child(i);
        const bool button = dynamic_cast<Fl_Button*>(c) != nullptr;
        if (button == (n.kind == Node::Kind::DialogButton) && (button || i > 0)) return c;
      }
      return nullptr;
    }
    case Node::Kind::Application:
      break;
  }
  return nullptr;
}

int Bridge::ChildCount(const Node& n) const {
  switch (n.kind) {
    case Node::Kind::Application:
      return dialog_ ? 2 : 1;
    case Node::Kind::Frame:
      return 1;
    case Node::Kind::Menu:
      return static_cast<int>(entries_.size());
    case Node::Kind::Dialog:
      return 2;
    default:
      return 0;
  }
}

AtkObject* Bridge::Child(const Node& n, int i) const {
  if (i < 0 || i >= ChildCount(n)) return nullptr;
  switch (n.kind) {
    case Node::Kind::Application:
      return i == 0 ? frame_.object : dialog_->object;
    case Node::Kind::Frame:
      return menu_.object;
    case Node::Kind::Menu:
      return entries_[static_cast<std::size_t>(i)]->object;
    case Node::Kind::Dialog:
      return i == 0 ? dialogText_->object : dialogButton_->object;
    default:
      return nullptr;
  }
}

const accessible::Item* Bridge::ItemOf(const Node& n) const {
  if (n.kind != Node::Kind::Entry) return nullptr;
  for (const accessible::Item& i : told_.items) {
    if (i.id == n.label) return &i;
  }
  return nullptr;
}

AtkStateSet* Bridge::States(const Node& n) const {
  AtkStateSet* s = api.atk_state_set_new();
  auto add = [&](AtkStateType t) { api.atk_state_set_add_state(s, t); };
  const bool windowShown = surface_.window()->shown() != 0;
  const accessible::Item* item = ItemOf(n);
  if (item == nullptr || !item->unavailable) add(ATK_STATE_ENABLED), add(ATK_STATE_SENSITIVE);
  switch (n.kind) {
    case Node::Kind::Application:
      break;
    case Node::Kind::Frame:
      if (windowShown) add(ATK_STATE_VISIBLE), add(ATK_STATE_SHOWING);
      if (told_.active) add(ATK_STATE_ACTIVE);
      break;
    case Node::Kind::Menu:
      if (windowShown) add(ATK_STATE_VISIBLE), add(ATK_STATE_SHOWING);
      add(ATK_STATE_FOCUSABLE);
      if (focused_ == menu_.object) add(ATK_STATE_FOCUSED);
      break;
    case Node::Kind::Dialog:
      add(ATK_STATE_MODAL);
      add(ATK_STATE_VISIBLE), add(ATK_STATE_SHOWING), add(ATK_STATE_ACTIVE);
      break;
    case Node::Kind::DialogText:
      add(ATK_STATE_VISIBLE), add(ATK_STATE_SHOWING), add(ATK_STATE_MULTI_LINE);
      break;
    case Node::Kind::DialogButton:
      add(ATK_STATE_VISIBLE), add(ATK_STATE_SHOWING), add(ATK_STATE_FOCUSABLE);
      add(ATK_STATE_FOCUSED);
      break;
    case Node::Kind::Entry:
      if (item == nullptr) {
        add(ATK_STATE_DEFUNCT);
        break;
      }
      add(ATK_STATE_VISIBLE);
      if (item->onScreen && windowShown) add(ATK_STATE_SHOWING);
      if (item->focusable) add(ATK_STATE_FOCUSABLE);
      if (item->focused) add(ATK_STATE_FOCUSED);
      if (item->role == accessible::Role::Language) add(ATK_STATE_CHECKABLE);
      if (item->checked) add(ATK_STATE_CHECKED);
      break;
  }
  return s;
}

bool Bridge::Extents(const Node& n, AtkCoordType coords, int& x, int& y, int& w, int& h) const {
  Fl_Widget* widget = WidgetOf(n);
  if (widget == nullptr) return false;
  Fl_Window* top = widget->top_window();
  int ox = 0, oy = 0;
  if (!ScreenOrigin(top, ox, oy)) return false;
  const bool isWindow = widget == top;
  x = isWindow ? ox : ox + widget->x();
  y = isWindow ? oy : oy + widget->y();
  w = widget->w();
  h = widget->h();
  if (coords != ATK_XY_SCREEN) {
    // The window's children stand in it, and the window in nothing.
    x -= ox;
    y -= oy;
  }
  return true;
}

bool Bridge::Focus(const Node& n) {
  if (n.kind != Node::Kind::Entry) return false;
  const bool done = accessible::Focus(form_, told_, n.label);
  dirty_ = true;
  return done;
}

bool Bridge::Click(const Node& n) {
  // Answered at once, done from the event loop: what it starts (a box, a
  // new menu) must not run inside the bridge's own call.
  if (n.kind == Node::Kind::Entry && accessible::CanPress(told_, n.label)) {
    pendingClick_ = n.label;
  } else if (n.kind == Node::Kind::DialogButton) {
    pendingBoxClose_ = true;
  } else {
    return false;
  }
  Fl::remove_timeout(RunClick, this);
  Fl::add_timeout(0, RunClick, this);
  return true;
}

void Bridge::RunClick(void* self) {
  auto* b = static_cast<Bridge*>(self);
  if (b->pendingBoxClose_) {
    b->pendingBoxClose_ = false;
    if (Fl_Window* box = OpenMessageBox()) box->hide();
  }
  const LabelId id = b->pendingClick_;
  b->pendingClick_ = 0;
  if (id != 0) accessible::Press(b->form_, id);
}

// The start is told as soon as the bridge is up, but the desktop's registry
// learns of the application only a moment later, and a reader that starts
// meanwhile drops events of an application it does not know. The first
// question a client asks shows that it knows the application: the window's
// activation and the focus are told again then, once.
void Bridge::Asked() {
  if (asked_) return;
  asked_ = true;
  Fl::add_timeout(kStartRetold, TellStart, this);
}

void Bridge::TellStart(void* self) {
  auto* b = static_cast<Bridge*>(self);
  b->dirty_ = true;
  b->Sync();
  if (!b->told_.active) return;
  using K = accessible::Event::Kind;
  b->Tell({K::WindowActivated, 0, ""});
  if (const std::optional<LabelId> focus = accessible::FocusOf(b->told_)) {
    b->Tell({K::FocusMoved, *focus, ""});
  }
}

bool Bridge::OfferKey(const XKeyEvent& key) {
  if (g_keyListeners.empty()) return false;
  char text[32] = {};
  KeySym sym = NoSymbol;
  XKeyEvent copy = key;
  const int length = XLookupString(&copy, text, sizeof text - 1, &sym, nullptr);
  // As GTK hands them: the text a key types where it is a visible character
  // (or with Control), else the key's name.
  const unsigned char first = static_cast<unsigned char>(text[0]);
  const bool typed = length > 0 && ((first > ' ' && first != 0x7f) || (key.state & ControlMask));
  const char* name = XKeysymToString(sym);
  std::string string = typed ? std::string(text, static_cast<std::size_t>(length))
                             : std::string(name != nullptr ? name : "");
  AtkKeyEventStruct e{};
  e.type = key.type == KeyPress ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  e.state = key.state;
  e.keyval = static_cast<guint>(sym);
  e.length = length;
  e.string = string.data();
  e.keycode = static_cast<guint16>(key.keycode);
  e.timestamp = static_cast<guint32>(key.time);
  // A copy: a listener may remove itself.
  const std::map<guint, KeyListener> listeners = g_keyListeners;
  bool taken = false;
  for (const auto& [id, l] : listeners) {
    if (l.listener(&e, l.data)) taken = true;
  }
  return taken;
}

void Bridge::BoxOpened(const std::string& caption, const std::string& text,
                       const std::string& button) {
  box_ = accessible::Box{ToDisplayUtf8(caption), BoxText(text), ToDisplayUtf8(button)};
  dirty_ = true;
  Sync();
}

void Bridge::BoxClosed() {
  box_.reset();
  dirty_ = true;
  Sync();
}

bool Bridge::WindowHoldsFocus() const {
  Fl_Window* w = surface_.window();
  if (!w->shown() || fl_display == nullptr) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(fl_display, &focus, &revert);
  return focus == fl_xid(w);
}

int Bridge::OnXEvent(void* event, void* self) {
  auto* b = static_cast<Bridge*>(self);
  const XEvent* e = static_cast<XEvent*>(event);
  if (e->type == FocusIn || e->type == FocusOut) b->dirty_ = true;
  if (e->type == KeyPress || e->type == KeyRelease) {
    // Keys of any of the launcher's windows (the menu and its box) reach the
    // readers before the menu; one a reader takes, the menu never sees.
    if (b->OfferKey(e->xkey)) return 1;
  }
  return 0;  // FLTK handles it as ever
}

AtkObject* Bridge::FocusObject(LabelId id) const {
  if (id == 0) return menu_.object;
  for (const auto& e : entries_) {
    if (e->label == id) return e->object;
  }
  return menu_.object;
}

void Bridge::Sync() {
  if (!dirty_ || syncing_ || !served_) return;
  dirty_ = false;
  syncing_ = true;
  const std::string title = surface_.window()->label() ? surface_.window()->label() : "";
  const accessible::Menu now =
      accessible::Describe(form_, surface_, accessible::WindowState{title, WindowHoldsFocus(), box_});
  const accessible::Menu before = std::move(told_);
  told_ = now;
  for (const accessible::Event& e : accessible::Changes(before, now)) Tell(e);
  // The entries of the same menu say when a box made them unavailable, or
  // its closing available again.
  if (before.items.size() == now.items.size()) {
    for (std::size_t i = 0; i < now.items.size() && i < entries_.size(); ++i) {
      if (before.items[i].unavailable != now.items[i].unavailable) {
        api.atk_object_notify_state_change(entries_[i]->object, ATK_STATE_ENABLED,
                                           !now.items[i].unavailable);
      }
    }
  }
  syncing_ = false;
}

void Bridge::Tell(const accessible::Event& e) {
  using K = accessible::Event::Kind;
  switch (e.kind) {
    case K::BoxClosed:
      CloseDialog();
      break;
    case K::MenuLoaded:
      LoadEntries();
      break;
    case K::BoxOpened:
      OpenDialog();
      break;
    case K::WindowDeactivated:
    case K::WindowActivated: {
      const bool on = e.kind == K::WindowActivated;
      api.g_signal_emit_by_name(frame_.object, on ? "activate" : "deactivate");
      api.atk_object_notify_state_change(frame_.object, ATK_STATE_ACTIVE, on);
      if (!on && focused_ != nullptr) {
        AtkObject* was = focused_;
        focused_ = nullptr;
        api.atk_object_notify_state_change(was, ATK_STATE_FOCUSED, FALSE);
      }
      break;
    }
    case K::FocusMoved: {
      AtkObject* to = FocusObject(e.item);
      if (focused_ != nullptr && focused_ != to) {
        AtkObject* was = focused_;
        focused_ = nullptr;
        api.atk_object_notify_state_change(was, ATK_STATE_FOCUSED, FALSE);
      }
      focused_ = to;
      api.atk_object_notify_state_change(to, ATK_STATE_FOCUSED, TRUE);
      api.atk_focus_tracker_notify(to);
      break;
    }
  }
}

void Bridge::LoadEntries() {
  // A new menu: every old child goes, then every new one comes, and the
  // container takes the new menu's name.
  std::vector<std::unique_ptr<Node>> old = std::move(entries_);
  entries_.clear();
  for (const auto& e : old) {
    if (focused_ == e->object) focused_ = nullptr;
  }
  for (std::size_t i = old.size(); i-- > 0;) {
    api.atk_object_notify_state_change(old[i]->object, ATK_STATE_DEFUNCT, TRUE);
    api.g_signal_emit_by_name(menu_.object, "children-changed::remove", static_cast<guint>(i),
                              old[i]->object);
    Release(*old[i]);
  }
  api.atk_object_set_name(menu_.object, told_.name.c_str());
  for (std::size_t i = 0; i < told_.items.size(); ++i) {
    const accessible::Item& item = told_.items[i];
    auto n = std::make_unique<Node>();
    n->kind = Node::Kind::Entry;
    n->label = item.id;
    n->index = static_cast<int>(i);
    Make(item.role == accessible::Role::Heading ? TypeKind::Text : TypeKind::Button, *n, &menu_,
         RoleOf(item.role), item.name, item.description);
    entries_.push_back(std::move(n));
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    api.g_signal_emit_by_name(menu_.object, "children-changed::add", static_cast<guint>(i),
                              entries_[i]->object);
  }
}

void Bridge::OpenDialog() {
  if (dialog_ || !told_.box) return;  // boxes do not nest
  dialog_ = std::make_unique<Node>();
  dialog_->kind = Node::Kind::Dialog;
  dialog_->index = 1;
  Make(TypeKind::Window, *dialog_, &app_, ATK_ROLE_DIALOG, told_.box->caption, "");
  dialogText_ = std::make_unique<Node>();
  dialogText_->kind = Node::Kind::DialogText;
  Make(TypeKind::Text, *dialogText_, dialog_.get(), ATK_ROLE_LABEL, told_.box->text, "");
  dialogButton_ = std::make_unique<Node>();
  dialogButton_->kind = Node::Kind::DialogButton;
  dialogButton_->index = 1;
  Make(TypeKind::Button, *dialogButton_, dialog_.get(), ATK_ROLE_PUSH_BUTTON,
       told_.box->button, "");
  api.g_signal_emit_by_name(app_.object, "children-changed::add", 1u, dialog_->object);
  api.g_signal_emit_by_name(dialog_->object, "create");
  api.g_signal_emit_by_name(dialog_->object, "activate");
  api.atk_object_notify_state_change(dialog_->object, ATK_STATE_ACTIVE, TRUE);
  api.atk_object_notify_state_change(dialogButton_->object, ATK_STATE_FOCUSED, TRUE);
  api.atk_focus_tracker_notify(dialogButton_->object);
}

void Bridge::CloseDialog() {
  if (!dialog_) return;
  std::unique_ptr<Node> dialog = std::move(dialog_), text = std::move(dialogText_),
                        button = std::move(dialogButton_);
  api.g_signal_emit_by_name(dialog->object, "deactivate");
  api.g_signal_emit_by_name(dialog->object, "destroy");
  api.atk_object_notify_state_change(dialog->object, ATK_STATE_DEFUNCT, TRUE);
  api.g_signal_emit_by_name(app_.object, "children-changed::remove", 1u, dialog->object);
  Release(*text);
  Release(*button);
  Release(*dialog);
}

// --- GLib's context in FLTK's loop ------------------------------------------

void Bridge::Wake(int, void*) {
  // Only wakes the loop: the check that runs before the next wait dispatches.
}

void Bridge::WakeTimeout(void*) {}

void Bridge::Iterate(void* self) {
  auto* b = static_cast<Bridge*>(self);
  if (b->inIteration_) return;  // a box opened from a handler GLib runs
  b->inIteration_ = true;
  b->Sync();
  if (b->prepared_) {
    b->Poll();
    if (api.g_main_context_check(b->context_, b->priority_, b->fds_.data(),
                                 static_cast<gint>(b->fds_.size()))) {
      api.g_main_context_dispatch(b->context_);
    }
    b->prepared_ = false;
    // What the dispatch did to the menu (a click) is told before the next wait.
    b->Sync();
  }
  api.g_main_context_prepare(b->context_, &b->priority_);
  gint timeout = -1;
  for (;;) {
    const gint n = api.g_main_context_query(b->context_, b->priority_, &timeout, b->fds_.data(),
                                            static_cast<gint>(b->fds_.size()));
    if (n <= static_cast<gint>(b->fds_.size())) {
      b->fds_.resize(static_cast<std::size_t>(n));
      break;
    }
    b->fds_.resize(static_cast<std::size_t>(n));
  }
  b->prepared_ = true;

  std::map<int, int> want;
  for (const GPollFD& p : b->fds_) {
    int mask = 0;
    if (p.events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) mask |= FL_READ;
    if (p.events & G_IO_OUT) mask |= FL_WRITE;
    if (p.events & G_IO_PRI) mask |= FL_EXCEPT;
    if (mask != 0) want[p.fd] |= mask;
  }
  if (want != b->watched_) {
    for (const auto& [fd, mask] : b->watched_) Fl::remove_fd(fd);
    for (const auto& [fd, mask] : want) Fl::add_fd(fd, mask, Wake, b);
    b->watched_ = std::move(want);
  }
  Fl::remove_timeout(WakeTimeout, b);
  if (timeout >= 0) Fl::add_timeout(timeout / 1000.0, WakeTimeout, b);
  b->inIteration_ = false;
}

void Bridge::Poll() {
  for (GPollFD& p : fds_) p.revents = 0;
  std::vector<pollfd> p(fds_.size());
  for (std::size_t i = 0; i < fds_.size(); ++i) {
    p[i].fd = fds_[i].fd;
    p[i].events = static_cast<short>(fds_[i].events);
  }
  if (poll(p.data(), p.size(), 0) > 0) {
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      fds_[i].revents = static_cast<gushort>(p[i].revents);
    }
  }
}

}  // namespace

std::unique_ptr<AtkBridge> AtkBridge::Create(TMainForm& form, FltkForm& surface) {
  if (g_bridge != nullptr || !LoadApi()) return nullptr;
  auto bridge = std::make_unique<Bridge>(form, surface);
  if (!bridge->Start()) return nullptr;
  return bridge;
}

}  // namespace brenvale
