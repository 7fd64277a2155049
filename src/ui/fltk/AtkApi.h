// Every GLib, GObject, ATK and ATK-bridge function the accessibility objects
// call, found with dlsym once a screen reader asks for them: the launcher has
// no link-time need of these libraries and runs where they are missing.
// Only the files of the bridge include this header, and through it ATK's.
#pragma once

// Deprecated in ATK but still what the bridge's "focus:" event comes from.
#define ATK_DISABLE_DEPRECATION_WARNINGS
#include <atk-bridge.h>
#include <atk/atk.h>

namespace brenvale::atk {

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
  X(atk_text_get_type)              \
  X(atk_object_add_relationship)    \
  X(g_strdup)                       \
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

// Filled by Load; nothing of it is called before Load has said yes.
extern Api api;

// Opens the libraries and finds every call, once: true when all are there.
bool Load();

}  // namespace brenvale::atk
