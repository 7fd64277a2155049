# Sourced: makes sure DISPLAY names a running X server, starting Xvfb when
# none is given, and stops that server when the calling script ends. Also
# defines start_window_manager and stop_window_manager, which run openbox on
# that display for the window tests' second run. With own_display set first,
# it starts a server of our own whatever DISPLAY says, unless BRENVALE_DISPLAY
# names a running one to use (the measuring and Windows scripts' way).
wm_pid=
xvfb_pid=
stop_window_manager() {
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=
  fi
}
start_window_manager() {
  # A desktop that has its own window manager keeps it.
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "openbox did not start" >&2
  return 1
}
# A virtual X server of our own on the first free display number, or on the
# one BRENVALE_XVFB_DISPLAY names (where several people test on one machine,
# each keeps to a number of their own); DISPLAY names it, and stop_display ends it.
start_xvfb() {
  local n=${BRENVALE_XVFB_DISPLAY:-}
  if [ -z "$n" ]; then
    for n in $(seq 90 130); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
  fi
  # -noreset: otherwise the server resets the pointer when its last client leaves.
  Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
}
stop_display() {
  stop_window_manager
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}
trap stop_display EXIT

if [ -n "${own_display:-}" ] && [ -n "${BRENVALE_DISPLAY:-}" ]; then
  export DISPLAY=$BRENVALE_DISPLAY
  own_display=
fi
if [ -n "${own_display:-}" ] || [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  start_xvfb
fi
