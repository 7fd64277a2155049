// GLib's default main context run inside FLTK's event loop, so that the ATK
// bridge's D-Bus traffic is served while the menu waits for events: each
// time round, before FLTK waits, the last iteration is checked and
// dispatched and the next one prepared, and its descriptors and timeout are
// handed to FLTK, which wakes for them.
#pragma once

#include <map>
#include <vector>

#include "ui/fltk/AtkApi.h"

namespace brenvale::atk {

class GlibPump {
 public:
  // `settle` runs before each dispatch and after it, so that what a handler
  // did to the menu is told before FLTK waits.
  GlibPump(void (*settle)(void*), void* data) : settle_(settle), data_(data) {}
  ~GlibPump() { Stop(); }
  GlibPump(const GlibPump&) = delete;
  GlibPump& operator=(const GlibPump&) = delete;

  // false when another thread owns the context.
  bool Start();
  // FLTK no longer runs the context nor watches its descriptors.
  void Stop();

 private:
  static void Iterate(void* self);
  static void Wake(int fd, void* self);
  static void WakeTimeout(void* self);
  void Dispatch();
  gint Prepare();  // the timeout, -1 for none
  void Watch(gint timeout);
  void Poll();

  void (*settle_)(void*);
  void* data_;
  GMainContext* context_ = nullptr;
  bool started_ = false;
  bool prepared_ = false;
  bool inIteration_ = false;
  gint priority_ = 0;
  std::vector<GPollFD> fds_;
  std::map<int, int> watched_;  // descriptor -> FLTK's event mask
};

}  // namespace brenvale::atk
