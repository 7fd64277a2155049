#include "ui/fltk/AtkBridge.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "menu/Accessible.h"
#include "menu/Text.h"
#include "ui/fltk/AtkApi.h"
#include "ui/fltk/AtkObjects.h"
#include "ui/fltk/AtkUtil.h"
#include "ui/fltk/GlibPump.h"
#include "ui/fltk/MessageBox.h"

namespace brenvale {
namespace {

using atk::api;
using atk::Node;
using Kind = atk::Node::Kind;

// The menu's accessible model as ATK objects: the tree follows what
// accessible::Describe says, and tells what accessible::Changes says, in ATK's
// events; the answers are the model's, in ATK's terms.
class Bridge : public AtkBridge, public atk::Tree {
 public:
  Bridge(TMainForm& form, FltkForm& surface)
      : form_(form), surface_(surface), pump_(Settle, this) {}
  ~Bridge() override;
  bool Start();

  void MarkChanged() override { dirty_ = true; }
  void BoxOpened(const std::string& caption, const std::string& text,
                 const std::string& button) override;
  void BoxClosed() override;

  // atk::Tree
  int ChildCount(const Node& n) const override;
  AtkObject* Child(const Node& n, int i) const override;
  AtkStateSet* States(const Node& n) const override;
  bool Extents(const Node& n, AtkCoordType coords, int& x, int& y, int& w, int& h) const override;
  bool Focus(const Node& n) override;
  bool Click(const Node& n) override;
  std::string TextOf(const Node& n) const override;
  const std::string& ActionDescription(const Node& n) override;
  const std::string& Locale() const override { return locale_; }
  void Asked() override;

 private:
  std::string Title() const;
  void MakeWindow();
  // The tree brought to what the model says now, with the events it tells.
  void Sync();
  static void Settle(void* self) { static_cast<Bridge*>(self)->Sync(); }
  void Tell(const accessible::Event& e);
  void TellAvailability(const accessible::Menu& before);
  void TellActivation(bool on);
  void TellBoxActivation(bool on);
  void TellFocus(AtkObject* to);
  void DropFocus();
  void LoadEntries();
  void DropEntries();
  void AddEntries();
  void OpenDialog();
  void CloseDialog();
  AtkObject* FocusObject(LabelId id) const;
  const accessible::Item* ItemOf(const Node& n) const;
  void AddWindowStates(AtkStateSet* s, Kind kind) const;
  void AddEntryStates(AtkStateSet* s, const Node& n, const accessible::Item* item) const;
  Fl_Widget* WidgetOf(const Node& n) const;
  bool WindowHoldsFocus() const;
  static int OnXEvent(void* event, void* self);
  static void RunClick(void* self);
  static void TellStart(void* self);

  TMainForm& form_;
  FltkForm& surface_;
  Node app_, frame_, menu_, description_;
  std::vector<std::unique_ptr<Node>> entries_;
  std::unique_ptr<Node> dialog_, dialogText_, dialogButton_;
  std::optional<accessible::Box> box_;  // the box open now, as the observer said
  accessible::Menu told_;               // what the reader was last told
  AtkObject* focused_ = nullptr;        // what it was told has the focus
  bool dirty_ = true;
  bool served_ = false;  // the bridge is up
  bool syncing_ = false;
  bool asked_ = false;  // some client has asked a question of the tree
  std::string locale_;           // the menu's language's, else the system's
  std::string pressDescription_;  // in the menu's language, found at the first question

  LabelId pendingClick_ = 0;
  bool pendingBoxClose_ = false;

  atk::GlibPump pump_;
};

Bridge* g_bridge = nullptr;

// --- From the model and the widgets to ATK's terms ----------------------------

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

void Add(AtkStateSet* s, std::initializer_list<AtkStateType> states) {
  for (AtkStateType t : states) api.atk_state_set_add_state(s, t);
}

// A top-level window's place on the screen, as the X server has it.
bool ScreenOrigin(Fl_Window* w, int& x, int& y) {
  if (w == nullptr || !w->shown() || fl_display == nullptr) return false;
  Window child;
  return XTranslateCoordinates(fl_display, fl_xid(w), RootWindow(fl_display, fl_screen), 0, 0, &x,
                               &y, &child) != 0;
}

// The open box's text, the widget beside the icon, or its button.
Fl_Widget* BoxPart(bool button) {
  Fl_Window* box = OpenMessageBox();
  if (box == nullptr) return nullptr;
  for (int i = 0; i < box->children(); ++i) {
    Fl_Widget* c = box->child(i);
    const bool isButton = dynamic_cast<Fl_Button*>(c) != nullptr;
    if (isButton == button && (isButton || i > 0)) return c;
  }
  return nullptr;
}

std::unique_ptr<Node> NewNode(Kind kind, int index) {
  auto n = std::make_unique<Node>();
  n->kind = kind;
  n->index = index;
  return n;
}

// The locale the desktop gives its programs' messages.
std::string SystemLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return v;
  }
  return "C";
}

// --- Start and end --------------------------------------------------------------

bool Bridge::Start() {
  g_bridge = this;
  MakeWindow();
  atk::ServeUtil(app_.object);
  if (!pump_.Start() || api.atk_bridge_adaptor_init(nullptr, nullptr) != 0) return false;
  served_ = true;
  // Keys go to the readers first; the frame is active while the window
  // holds the keyboard focus.
  Fl::add_system_handler(OnXEvent, this);
  // The start is told as any change is: the menu loaded, the window
  // activated where it has the focus, and where the focus is.
  Sync();
  return true;
}

std::string Bridge::Title() const {
  const char* title = surface_.window()->label();
  return title ? title : "";
}

// The application, its frame and the menu in the frame, named by the
// window's title until the first menu is told.
void Bridge::MakeWindow() {
  const std::string title = Title();
  atk::Make(*this, atk::Type::Application, app_, nullptr, ATK_ROLE_APPLICATION, title, "");
  frame_.kind = Kind::Frame;
  atk::Make(*this, atk::Type::Window, frame_, &app_, ATK_ROLE_FRAME, title, "");
  menu_.kind = Kind::Menu;
  atk::Make(*this, atk::Type::Text, menu_, &frame_, ATK_ROLE_PANEL, title, "");
  // The description box, which flat review reads where it shows.
  description_.kind = Kind::Description;
  description_.index = 1;
  atk::Make(*this, atk::Type::Label, description_, &frame_, ATK_ROLE_LABEL, "", "");
}

Bridge::~Bridge() {
  pump_.Stop();
  Fl::remove_system_handler(OnXEvent);
  Fl::remove_timeout(RunClick, this);
  Fl::remove_timeout(TellStart, this);
  if (served_) api.atk_bridge_adaptor_cleanup();
  atk::StopUtil();
  for (Node* n : {dialogText_.get(), dialogButton_.get(), dialog_.get()}) {
    if (n != nullptr) atk::Release(*n);
  }
  for (auto& e : entries_) atk::Release(*e);
  atk::Release(description_);
  atk::Release(menu_);
  atk::Release(frame_);
  atk::Release(app_);
  g_bridge = nullptr;
}

// --- What the objects answer ------------------------------------------------------

int Bridge::ChildCount(const Node& n) const {
  switch (n.kind) {
    case Kind::Application:
      return dialog_ ? 2 : 1;
    case Kind::Frame:
      return 2;
    case Kind::Menu:
      return static_cast<int>(entries_.size());
    case Kind::Dialog:
      return 2;
    default:
      return 0;
  }
}

AtkObject* Bridge::Child(const Node& n, int i) const {
  if (i < 0 || i >= ChildCount(n)) return nullptr;
  switch (n.kind) {
    case Kind::Application:
      return i == 0 ? frame_.object : dialog_->object;
    case Kind::Frame:
      return i == 0 ? menu_.object : description_.object;
    case Kind::Menu:
      return entries_[static_cast<std::size_t>(i)]->object;
    case Kind::Dialog:
      return i == 0 ? dialogText_->object : dialogButton_->object;
    default:
      return nullptr;
  }
}

const accessible::Item* Bridge::ItemOf(const Node& n) const {
  if (n.kind != Kind::Entry) return nullptr;
  for (const accessible::Item& i : told_.items) {
    if (i.id == n.label) return &i;
  }
  return nullptr;
}

AtkStateSet* Bridge::States(const Node& n) const {
  AtkStateSet* s = api.atk_state_set_new();
  const accessible::Item* item = ItemOf(n);
  if (item == nullptr || !item->unavailable) Add(s, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE});
  if (n.kind == Kind::Entry) {
    AddEntryStates(s, n, item);
  } else {
    AddWindowStates(s, n.kind);
  }
  return s;
}

// The window's objects and the box's.
void Bridge::AddWindowStates(AtkStateSet* s, Kind kind) const {
  const bool shown = surface_.window()->shown() != 0;
  switch (kind) {
    case Kind::Frame:
      if (shown) Add(s, {ATK_STATE_VISIBLE, ATK_STATE_SHOWING});
      if (told_.active) Add(s, {ATK_STATE_ACTIVE});
      break;
    case Kind::Menu:
      if (shown) Add(s, {ATK_STATE_VISIBLE, ATK_STATE_SHOWING});
      Add(s, {ATK_STATE_FOCUSABLE});
      if (focused_ == menu_.object) Add(s, {ATK_STATE_FOCUSED});
      break;
    case Kind::Dialog:
      Add(s, {ATK_STATE_MODAL, ATK_STATE_VISIBLE, ATK_STATE_SHOWING});
      if (told_.boxActive) Add(s, {ATK_STATE_ACTIVE});
      break;
    case Kind::DialogText:
      Add(s, {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_MULTI_LINE});
      break;
    case Kind::Description:
      if (shown && surface_.description()->visible() && !TextOf(description_).empty()) {
        Add(s, {ATK_STATE_VISIBLE, ATK_STATE_SHOWING});
      }
      Add(s, {ATK_STATE_MULTI_LINE});
      break;
    case Kind::DialogButton:
      Add(s, {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_FOCUSABLE});
      if (told_.boxActive) Add(s, {ATK_STATE_FOCUSED});
      break;
    default:  // the application has none of these, an entry its own
      break;
  }
}

// An entry as the model has it; one no longer in the menu is defunct.
void Bridge::AddEntryStates(AtkStateSet* s, const Node& n, const accessible::Item* item) const {
  if (item == nullptr) {
    Add(s, {ATK_STATE_DEFUNCT});
    return;
  }
  Add(s, {ATK_STATE_VISIBLE});
  if (item->onScreen && surface_.window()->shown()) Add(s, {ATK_STATE_SHOWING});
  if (item->focusable) Add(s, {ATK_STATE_FOCUSABLE});
  // Focused as told: the highlight, or the language now in use after a switch.
  if (focused_ == n.object) Add(s, {ATK_STATE_FOCUSED});
  if (item->role == accessible::Role::Language) Add(s, {ATK_STATE_CHECKABLE});
  if (item->checked) Add(s, {ATK_STATE_CHECKED});
}

Fl_Widget* Bridge::WidgetOf(const Node& n) const {
  switch (n.kind) {
    case Kind::Frame:
    case Kind::Menu:
      return surface_.window();
    case Kind::Entry:
      return surface_.Label(n.label);
    case Kind::Dialog:
      return OpenMessageBox();
    case Kind::DialogText:
    case Kind::DialogButton:
      return BoxPart(n.kind == Kind::DialogButton);
    case Kind::Description:
      return surface_.description();
    case Kind::Application:
      break;
  }
  return nullptr;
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

// --- What the objects do -------------------------------------------------------------

bool Bridge::Focus(const Node& n) {
  if (n.kind != Kind::Entry) return false;
  const bool done = accessible::Focus(form_, told_, n.label);
  dirty_ = true;
  return done;
}

bool Bridge::Click(const Node& n) {
  // Answered at once, done from the event loop: what it starts (a box, a
  // new menu) must not run inside the bridge's own call.
  if (n.kind == Kind::Entry && accessible::CanPress(told_, n.label)) {
    pendingClick_ = n.label;
  } else if (n.kind == Kind::DialogButton) {
    pendingBoxClose_ = true;
  } else {
    return false;
  }
  Fl::remove_timeout(RunClick, this);
  Fl::add_timeout(0, RunClick, this);
  return true;
}

std::string Bridge::TextOf(const Node& n) const {
  if (n.kind == Kind::DialogText) return told_.box ? told_.box->text : std::string();
  if (n.kind != Kind::Description) return std::string();
  // What the box shows: the highlighted entry's description.
  const EntryLabel* h = form_.Highlighted();
  for (const accessible::Item& i : told_.items) {
    if (h != nullptr && i.id == h->Id) return i.description;
  }
  return std::string();
}

const std::string& Bridge::ActionDescription(const Node&) {
  if (pressDescription_.empty()) pressDescription_ = form_.BoxWord(accessible::kPressDescription);
  return pressDescription_;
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
// learns of the application only a moment later, and a reader drops events
// of an application it does not know. The first question a client asks
// shows that the application is known: the window's activation and the
// focus are told again then, once, as soon as that call has returned.
void Bridge::Asked() {
  if (asked_) return;
  asked_ = true;
  Fl::add_timeout(0, TellStart, this);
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

// --- What the window says ---------------------------------------------------------------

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
  if (focus == fl_xid(w)) return true;
  // The box is the launcher's window too.
  Fl_Window* box = OpenMessageBox();
  return box != nullptr && box->shown() && focus == fl_xid(box);
}

int Bridge::OnXEvent(void* event, void* self) {
  auto* b = static_cast<Bridge*>(self);
  const XEvent* e = static_cast<XEvent*>(event);
  if (e->type == FocusIn || e->type == FocusOut) b->dirty_ = true;
  if (e->type == KeyPress || e->type == KeyRelease) {
    // Keys of any of the launcher's windows (the menu and its box) reach the
    // readers before the menu; one a reader takes, the menu never sees.
    if (atk::OfferKey(e->xkey)) return 1;
  }
  return 0;  // FLTK handles it as ever
}

// --- Telling the changes ----------------------------------------------------------------

void Bridge::Sync() {
  if (!dirty_ || syncing_ || !served_) return;
  dirty_ = false;
  syncing_ = true;
  const accessible::Menu before = std::move(told_);
  told_ = accessible::Describe(form_, surface_,
                               accessible::WindowState{Title(), WindowHoldsFocus(), box_});
  locale_ = accessible::LocaleOf(told_);
  if (locale_.empty()) locale_ = SystemLocale();
  for (const accessible::Event& e : accessible::Changes(before, told_)) Tell(e);
  TellAvailability(before);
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
    case K::WindowActivated:
      TellActivation(e.kind == K::WindowActivated);
      break;
    case K::BoxDeactivated:
    case K::BoxActivated:
      TellBoxActivation(e.kind == K::BoxActivated);
      break;
    case K::FocusMoved:
      TellFocus(FocusObject(e.item));
      break;
  }
}

// The entries of the same menu say when a box made them unavailable, or
// its closing available again.
void Bridge::TellAvailability(const accessible::Menu& before) {
  if (before.items.size() != told_.items.size()) return;
  for (std::size_t i = 0; i < told_.items.size() && i < entries_.size(); ++i) {
    const bool unavailable = told_.items[i].unavailable;
    if (before.items[i].unavailable != unavailable) {
      api.atk_object_notify_state_change(entries_[i]->object, ATK_STATE_ENABLED, !unavailable);
    }
  }
}

void Bridge::TellActivation(bool on) {
  api.g_signal_emit_by_name(frame_.object, on ? "activate" : "deactivate");
  api.atk_object_notify_state_change(frame_.object, ATK_STATE_ACTIVE, on);
  if (!on && focused_ != nullptr) DropFocus();
}

// The box as the active window, its button with the focus, or left for
// another program's window.
void Bridge::TellBoxActivation(bool on) {
  if (!dialog_) return;
  api.g_signal_emit_by_name(dialog_->object, on ? "activate" : "deactivate");
  api.atk_object_notify_state_change(dialog_->object, ATK_STATE_ACTIVE, on);
  if (on) {
    TellFocus(dialogButton_->object);
  } else if (focused_ != nullptr) {
    DropFocus();
  }
}

void Bridge::TellFocus(AtkObject* to) {
  if (focused_ != nullptr && focused_ != to) DropFocus();
  focused_ = to;
  api.atk_object_notify_state_change(to, ATK_STATE_FOCUSED, TRUE);
  api.atk_focus_tracker_notify(to);
}

void Bridge::DropFocus() {
  AtkObject* was = focused_;
  focused_ = nullptr;
  api.atk_object_notify_state_change(was, ATK_STATE_FOCUSED, FALSE);
}

AtkObject* Bridge::FocusObject(LabelId id) const {
  if (id == 0) return menu_.object;
  for (const auto& e : entries_) {
    if (e->label == id) return e->object;
  }
  return menu_.object;
}

// A new menu: every old child goes, then every new one comes, and the
// container takes the new menu's name.
void Bridge::LoadEntries() {
  pressDescription_.clear();  // a new setup file may say it in other words
  DropEntries();
  api.atk_object_set_name(menu_.object, told_.name.c_str());
  AddEntries();
}

void Bridge::DropEntries() {
  std::vector<std::unique_ptr<Node>> old = std::move(entries_);
  entries_.clear();
  for (const auto& e : old) {
    if (focused_ == e->object) focused_ = nullptr;
  }
  for (std::size_t i = old.size(); i-- > 0;) {
    api.atk_object_notify_state_change(old[i]->object, ATK_STATE_DEFUNCT, TRUE);
    api.g_signal_emit_by_name(menu_.object, "children-changed::remove", static_cast<guint>(i),
                              old[i]->object);
    atk::Release(*old[i]);
  }
}

void Bridge::AddEntries() {
  for (std::size_t i = 0; i < told_.items.size(); ++i) {
    const accessible::Item& item = told_.items[i];
    std::unique_ptr<Node> n = NewNode(Kind::Entry, static_cast<int>(i));
    n->label = item.id;
    atk::Make(*this, item.role == accessible::Role::Heading ? atk::Type::Text : atk::Type::Button,
              *n, &menu_, RoleOf(item.role), item.name, item.description);
    entries_.push_back(std::move(n));
  }
  // The languages are one group, each a member of it; readers take the
  // members in the reverse order, as GTK gives a radio group's.
  std::vector<AtkObject*> languages;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (told_.items[i].role == accessible::Role::Language) languages.push_back(entries_[i]->object);
  }
  for (AtkObject* member : languages) {
    for (auto it = languages.rbegin(); it != languages.rend(); ++it) {
      api.atk_object_add_relationship(member, ATK_RELATION_MEMBER_OF, *it);
    }
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    api.g_signal_emit_by_name(menu_.object, "children-changed::add", static_cast<guint>(i),
                              entries_[i]->object);
  }
}

// The box as a dialog beside the frame, its text and its button; its
// activation and the button's focus follow while the launcher has the keyboard.
void Bridge::OpenDialog() {
  if (dialog_ || !told_.box) return;  // boxes do not nest
  const accessible::Box& box = *told_.box;
  dialog_ = NewNode(Kind::Dialog, 1);
  atk::Make(*this, atk::Type::Window, *dialog_, &app_, ATK_ROLE_DIALOG, box.caption, "");
  dialogText_ = NewNode(Kind::DialogText, 0);
  atk::Make(*this, atk::Type::Label, *dialogText_, dialog_.get(), ATK_ROLE_LABEL, box.text, "");
  dialogButton_ = NewNode(Kind::DialogButton, 1);
  atk::Make(*this, atk::Type::Button, *dialogButton_, dialog_.get(), ATK_ROLE_PUSH_BUTTON,
            box.button, "");
  api.g_signal_emit_by_name(app_.object, "children-changed::add", 1u, dialog_->object);
  api.g_signal_emit_by_name(dialog_->object, "create");
}

void Bridge::CloseDialog() {
  if (!dialog_) return;
  std::unique_ptr<Node> dialog = std::move(dialog_), text = std::move(dialogText_),
                        button = std::move(dialogButton_);
  if (focused_ == button->object) focused_ = nullptr;
  api.g_signal_emit_by_name(dialog->object, "deactivate");
  api.g_signal_emit_by_name(dialog->object, "destroy");
  api.atk_object_notify_state_change(dialog->object, ATK_STATE_DEFUNCT, TRUE);
  api.g_signal_emit_by_name(app_.object, "children-changed::remove", 1u, dialog->object);
  atk::Release(*text);
  atk::Release(*button);
  atk::Release(*dialog);
}

}  // namespace

std::unique_ptr<AtkBridge> AtkBridge::Create(TMainForm& form, FltkForm& surface) {
  if (g_bridge != nullptr || !atk::Load()) return nullptr;
  auto bridge = std::make_unique<Bridge>(form, surface);
  if (!bridge->Start()) return nullptr;
  return bridge;
}

}  // namespace brenvale
