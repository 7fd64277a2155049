/*
 * Splits each GLib iteration across FLTK's wait: the check that Start registers finishes the
 * iteration prepared last time, then prepares the next and hands its descriptors and timeout to
 * FLTK. The callbacks FLTK fires for those only end its wait, as the work is done in the check.
 * Between the two halves, fds_ and priority_ hold what was prepared, and prepared_ says that there
 * is an iteration to finish.
 */
#include "ui/fltk/GlibPump.h"

#include <FL/Fl.H>
#include <poll.h>

namespace brenvale::atk {

bool GlibPump::Start() {
  context_ = api.g_main_context_default();
  if (!api.g_main_context_acquire(context_)) return false;
  started_ = true;
  Fl::add_check(Iterate, this);
  return true;
}

void GlibPump::Stop() {
  if (!started_) return;
  started_ = false;
  Fl::remove_check(Iterate, this);
  Fl::remove_timeout(WakeTimeout, this);
  for (const auto& [fd, mask] : watched_) Fl::remove_fd(fd);
  watched_.clear();
}

void GlibPump::Wake(int, void*) {
  // Only wakes the loop: the check that runs before the next wait dispatches.
}

void GlibPump::WakeTimeout(void*) {}

void GlibPump::Iterate(void* self) {
  auto* p = static_cast<GlibPump*>(self);
  if (p->inIteration_) return;  // a box opened from a handler GLib runs
  p->inIteration_ = true;
  p->settle_(p->data_);
  if (p->prepared_) p->Dispatch();
  p->Watch(p->Prepare());
  p->inIteration_ = false;
}

void GlibPump::Dispatch() {
  Poll();
  // Asked even when no descriptor is ready, since a source whose timeout has run out is dispatched
  // too.
  if (api.g_main_context_check(context_, priority_, fds_.data(), static_cast<gint>(fds_.size()))) {
    api.g_main_context_dispatch(context_);
  }
  prepared_ = false;
  // What the dispatch did to the menu (a click) is told before the next wait.
  settle_(data_);
}

gint GlibPump::Prepare() {
  api.g_main_context_prepare(context_, &priority_);
  gint timeout = -1;
  for (;;) {
    // The query returns how many records it needs, which may exceed the room given: with fds_
    // empty and 3 needed, the first pass grows it to 3 and the second fills it.
    const gint n = api.g_main_context_query(context_, priority_, &timeout, fds_.data(),
                                            static_cast<gint>(fds_.size()));
    const bool fits = n <= static_cast<gint>(fds_.size());
    fds_.resize(static_cast<std::size_t>(n));
    if (fits) break;
  }
  prepared_ = true;
  return timeout;
}

void GlibPump::Watch(gint timeout) {
  std::map<int, int> want;
  for (const GPollFD& p : fds_) {
    int mask = 0;
    if (p.events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) mask |= FL_READ;
    if (p.events & G_IO_OUT) mask |= FL_WRITE;
    if (p.events & G_IO_PRI) mask |= FL_EXCEPT;
    // Records may share a descriptor, so their masks are merged: one for input and one for output
    // give FL_READ | FL_WRITE.
    if (mask != 0) want[p.fd] |= mask;
  }
  if (want != watched_) {
    for (const auto& [fd, mask] : watched_) Fl::remove_fd(fd);
    for (const auto& [fd, mask] : want) Fl::add_fd(fd, mask, Wake, this);
    watched_ = std::move(want);
  }
  // Dropped first, so that wake-ups from earlier rounds do not pile up.
  Fl::remove_timeout(WakeTimeout, this);
  if (timeout >= 0) Fl::add_timeout(timeout / 1000.0, WakeTimeout, this);
}

// The descriptors' state now, without waiting: FLTK has done the waiting.
void GlibPump::Poll() {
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

}  // namespace brenvale::atk
