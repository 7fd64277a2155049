#include "ui/fltk/AtkApi.h"

#include <dlfcn.h>

#include <cstring>
#include <vector>

namespace brenvale::atk {

Api api;

namespace {

// The bridge brings GLib, GObject and ATK with it; the others are named so
// that each call is found in its own library. Never closed: GLib's types
// cannot be unloaded.
bool Open(std::vector<void*>& libs) {
  for (const char* name :
       {"libatk-bridge-2.0.so.0", "libatk-1.0.so.0", "libgobject-2.0.so.0", "libglib-2.0.so.0"}) {
    void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) return false;
    libs.push_back(h);
  }
  return true;
}

void* Find(const std::vector<void*>& libs, const char* name) {
  for (void* h : libs) {
    if (void* f = dlsym(h, name)) return f;
  }
  return nullptr;
}

// The calls' names in the order of Api's members, each ended by a NUL.
#define BRENVALE_NAME(name) #name "\0"
constexpr char kNames[] = BRENVALE_ATK_CALLS(BRENVALE_NAME);
#undef BRENVALE_NAME
#define BRENVALE_COUNT(name) +1
constexpr std::size_t kCalls = 0 BRENVALE_ATK_CALLS(BRENVALE_COUNT);
#undef BRENVALE_COUNT
static_assert(sizeof(Api) == kCalls * sizeof(void*), "Api holds one pointer for each call");

// One loop over the names rather than a lookup written out for each call:
// this runs once, and the launcher is kept small. Each pointer is copied in
// as dlsym's result, the way POSIX has function pointers taken from it.
bool FindAll(const std::vector<void*>& libs) {
  const char* name = kNames;
  for (std::size_t i = 0; i < kCalls; ++i, name += std::strlen(name) + 1) {
    void* f = Find(libs, name);
    if (f == nullptr) return false;
    std::memcpy(reinterpret_cast<char*>(&api) + i * sizeof f, &f, sizeof f);
  }
  return true;
}

}  // namespace

bool Load() {
  static int loaded = 0;  // 0 not tried, 1 loaded, -1 failed
  if (loaded == 0) {
    std::vector<void*> libs;
    loaded = Open(libs) && FindAll(libs) ? 1 : -1;
  }
  return loaded > 0;
}

}  // namespace brenvale::atk
