#include "ui/fltk/AtkObjects.h"

#include <algorithm>
#include <string>

#include "menu/Accessible.h"
#include "text/Utf8.h"

namespace brenvale::atk {
namespace {

// The instance: an AtkObject with a pointer back to its node, cleared when
// the node goes while the bridge may still hold a reference.
struct Instance {
  AtkObject parent;
  Node* node;
};

Node* NodeOf(gpointer object) {
  return object == nullptr ? nullptr : static_cast<Instance*>(object)->node;
}

// --- AtkObject ---------------------------------------------------------------

gint NChildren(AtkObject* o) {
  const Node* n = NodeOf(o);
  if (n == nullptr) return 0;
  n->tree->Asked();
  return n->tree->ChildCount(*n);
}

AtkObject* RefChild(AtkObject* o, gint i) {
  const Node* n = NodeOf(o);
  AtkObject* c = n ? n->tree->Child(*n, i) : nullptr;
  // In parentheses: GObject's header makes g_object_ref a macro.
  return c ? static_cast<AtkObject*>((api.g_object_ref)(c)) : nullptr;
}

gint IndexInParent(AtkObject* o) {
  const Node* n = NodeOf(o);
  return n && n->kind != Node::Kind::Application ? n->index : -1;
}

AtkStateSet* RefStates(AtkObject* o) {
  const Node* n = NodeOf(o);
  if (n != nullptr) {
    n->tree->Asked();
    return n->tree->States(*n);
  }
  AtkStateSet* s = api.atk_state_set_new();
  api.atk_state_set_add_state(s, ATK_STATE_DEFUNCT);
  return s;
}

const gchar* ObjectLocale(AtkObject* o) {
  const Node* n = NodeOf(o);
  return n != nullptr ? n->tree->Locale().c_str() : "C";
}

void ObjectClassInit(gpointer klass, gpointer) {
  auto* c = static_cast<AtkObjectClass*>(klass);
  c->get_object_locale = ObjectLocale;
  c->get_n_children = NChildren;
  c->ref_child = RefChild;
  c->get_index_in_parent = IndexInParent;
  c->ref_state_set = RefStates;
}

// --- AtkComponent ------------------------------------------------------------

void GetExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
  int ex = 0, ey = 0, ew = 0, eh = 0;
  if (const Node* n = NodeOf(c)) n->tree->Extents(*n, coords, ex, ey, ew, eh);
  if (x) *x = ex;
  if (y) *y = ey;
  if (w) *w = ew;
  if (h) *h = eh;
}

gboolean GrabFocus(AtkComponent* c) {
  const Node* n = NodeOf(c);
  return n && n->tree->Focus(*n);
}

void ComponentInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkComponentIface*>(iface);
  i->get_extents = GetExtents;
  i->grab_focus = GrabFocus;
}

// --- AtkAction: a button's one action ----------------------------------------

constexpr const char* kClick = "click";

gboolean DoAction(AtkAction* a, gint i) {
  const Node* n = NodeOf(a);
  return i == 0 && n && n->tree->Click(*n);
}

gint NActions(AtkAction* a) {
  return NodeOf(a) ? 1 : 0;
}

const gchar* ActionName(AtkAction*, gint i) {
  return i == 0 ? kClick : nullptr;
}

const gchar* ActionDescription(AtkAction* a, gint i) {
  Node* n = NodeOf(a);
  return i == 0 && n != nullptr ? n->tree->ActionDescription(*n).c_str() : nullptr;
}

void ActionInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkActionIface*>(iface);
  i->do_action = DoAction;
  i->get_n_actions = NActions;
  i->get_name = ActionName;
  i->get_localized_name = ActionName;
  i->get_description = ActionDescription;
}

// --- AtkText: a label's text, read as it shows ----------------------------------

std::u32string TextOf(gpointer o) {
  const Node* n = NodeOf(o);
  return n != nullptr ? CodePoints(n->tree->TextOf(*n)) : std::u32string();
}

gchar* Copy(std::u32string_view cps) {
  return api.g_strdup(ToUtf8(cps).c_str());
}

gchar* GetText(AtkText* t, gint start, gint end) {
  const std::u32string text = TextOf(t);
  const int n = static_cast<int>(text.size());
  start = std::clamp(start, 0, n);
  end = end < 0 ? n : std::clamp(end, start, n);
  return Copy(std::u32string_view(text).substr(static_cast<std::size_t>(start),
                                               static_cast<std::size_t>(end - start)));
}

gint CharacterCount(AtkText* t) {
  return static_cast<gint>(TextOf(t).size());
}

gunichar CharacterAt(AtkText* t, gint offset) {
  const std::u32string text = TextOf(t);
  return offset >= 0 && static_cast<std::size_t>(offset) < text.size()
             ? static_cast<gunichar>(text[static_cast<std::size_t>(offset)])
             : 0;
}

gchar* Segment(AtkText* t, gint offset, accessible::Unit unit, gint* start, gint* end) {
  const std::u32string text = TextOf(t);
  const accessible::Span s = accessible::SpanAt(text, offset, unit);
  if (start) *start = s.start;
  if (end) *end = s.end;
  return Copy(std::u32string_view(text).substr(static_cast<std::size_t>(s.start),
                                               static_cast<std::size_t>(s.end - s.start)));
}

accessible::Unit UnitOf(AtkTextGranularity g) {
  switch (g) {
    case ATK_TEXT_GRANULARITY_CHAR:
      return accessible::Unit::Character;
    case ATK_TEXT_GRANULARITY_WORD:
      return accessible::Unit::Word;
    default:  // sentences, lines and paragraphs: the label's lines
      return accessible::Unit::Line;
  }
}

gchar* StringAt(AtkText* t, gint offset, AtkTextGranularity g, gint* start, gint* end) {
  return Segment(t, offset, UnitOf(g), start, end);
}

gchar* TextAt(AtkText* t, gint offset, AtkTextBoundary b, gint* start, gint* end) {
  const AtkTextGranularity g = b == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
                               : b == ATK_TEXT_BOUNDARY_WORD_START || b == ATK_TEXT_BOUNDARY_WORD_END
                                   ? ATK_TEXT_GRANULARITY_WORD
                                   : ATK_TEXT_GRANULARITY_LINE;
  return StringAt(t, offset, g, start, end);
}

gint CaretOffset(AtkText*) {
  return 0;  // a label: review starts at its beginning
}

// A character's place: the label's lines share its height, and a line's
// characters its width, which is what review needs to put words in order.
void CharacterExtents(AtkText* t, gint offset, gint* x, gint* y, gint* w, gint* h,
                      AtkCoordType coords) {
  int ex = 0, ey = 0, ew = 0, eh = 0;
  const Node* n = NodeOf(t);
  const std::u32string text = TextOf(t);
  const bool inText = offset >= 0 && static_cast<std::size_t>(offset) < text.size();
  if (n != nullptr && inText && n->tree->Extents(*n, coords, ex, ey, ew, eh)) {
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), U'\n'));
    const accessible::Span line = accessible::SpanAt(text, offset, accessible::Unit::Line);
    const int row = static_cast<int>(std::count(text.begin(), text.begin() + line.start, U'\n'));
    const int length = std::max(1, line.end - line.start);
    const int lineHeight = eh / lines;
    ex += ew * (offset - line.start) / length;
    ey += lineHeight * row;
    ew = std::max(1, ew / length);
    eh = lineHeight;
  }
  if (x) *x = ex;
  if (y) *y = ey;
  if (w) *w = ew;
  if (h) *h = eh;
}

gint NSelections(AtkText*) {
  return 0;
}

void TextInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkTextIface*>(iface);
  i->get_text = GetText;
  i->get_character_count = CharacterCount;
  i->get_character_at_offset = CharacterAt;
  i->get_string_at_offset = StringAt;
  i->get_text_at_offset = TextAt;
  i->get_caret_offset = CaretOffset;
  i->get_character_extents = CharacterExtents;
  i->get_n_selections = NSelections;
}

// AtkWindow has only signals: the type says it is a window.
void NoInterfaceInit(gpointer, gpointer) {}

// --- The types ---------------------------------------------------------------

GType Register(Type type) {
  static const char* const names[] = {"BrenvaleApplication", "BrenvaleWindow", "BrenvaleText",
                                      "BrenvaleLabel", "BrenvaleButton"};
  GTypeInfo info{};
  info.class_size = sizeof(AtkObjectClass);
  info.class_init = ObjectClassInit;
  info.instance_size = sizeof(Instance);
  return api.g_type_register_static(api.atk_object_get_type(), names[static_cast<int>(type)], &info,
                                    static_cast<GTypeFlags>(0));
}

void AddInterfaces(GType t, Type type) {
  const GInterfaceInfo component{ComponentInit, nullptr, nullptr};
  const GInterfaceInfo action{ActionInit, nullptr, nullptr};
  const GInterfaceInfo window{NoInterfaceInit, nullptr, nullptr};
  const GInterfaceInfo text{TextInit, nullptr, nullptr};
  if (type != Type::Application) {
    api.g_type_add_interface_static(t, api.atk_component_get_type(), &component);
  }
  if (type == Type::Window) api.g_type_add_interface_static(t, api.atk_window_get_type(), &window);
  if (type == Type::Button) api.g_type_add_interface_static(t, api.atk_action_get_type(), &action);
  if (type == Type::Label) api.g_type_add_interface_static(t, api.atk_text_get_type(), &text);
}

// Registered on first use, for the life of the process.
GType TypeOf(Type type) {
  static GType types[5] = {};
  GType& t = types[static_cast<int>(type)];
  if (t == 0) {
    t = Register(type);
    AddInterfaces(t, type);
  }
  return t;
}

}  // namespace

void Make(Tree& tree, Type type, Node& n, const Node* parent, AtkRole role, const std::string& name,
          const std::string& description) {
  n.tree = &tree;
  auto* o = static_cast<AtkObject*>(api.g_object_new(TypeOf(type), nullptr));
  static_cast<Instance*>(static_cast<void*>(o))->node = &n;
  n.object = o;
  api.atk_object_set_role(o, role);
  api.atk_object_set_name(o, name.c_str());
  if (!description.empty()) api.atk_object_set_description(o, description.c_str());
  if (parent != nullptr) api.atk_object_set_parent(o, parent->object);
}

void Release(Node& n) {
  if (n.object == nullptr) return;
  static_cast<Instance*>(static_cast<void*>(n.object))->node = nullptr;
  api.g_object_unref(n.object);
  n.object = nullptr;
}

}  // namespace brenvale::atk
