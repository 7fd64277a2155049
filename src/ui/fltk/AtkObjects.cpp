#include "ui/fltk/AtkObjects.h"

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

void ObjectClassInit(gpointer klass, gpointer) {
  auto* c = static_cast<AtkObjectClass*>(klass);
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

void ActionInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkActionIface*>(iface);
  i->do_action = DoAction;
  i->get_n_actions = NActions;
  i->get_name = ActionName;
  i->get_localized_name = ActionName;
}

// AtkWindow has only signals: the type says it is a window.
void NoInterfaceInit(gpointer, gpointer) {}

// --- The types ---------------------------------------------------------------

GType Register(Type type) {
  static const char* const names[] = {"BrenvaleApplication", "BrenvaleWindow", "BrenvaleText",
                                      "BrenvaleButton"};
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
  if (type != Type::Application) {
    api.g_type_add_interface_static(t, api.atk_component_get_type(), &component);
  }
  if (type == Type::Window) api.g_type_add_interface_static(t, api.atk_window_get_type(), &window);
  if (type == Type::Button) api.g_type_add_interface_static(t, api.atk_action_get_type(), &action);
}

// Registered on first use, for the life of the process.
GType TypeOf(Type type) {
  static GType types[4] = {};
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
