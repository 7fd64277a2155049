// Real X input for tests: pointer moves, button presses and key strokes sent
// through the XTEST extension, exactly as a user's devices would send them.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace brenvale::test {

inline void PointerTo(Display* d, int rootX, int rootY) {
  XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
  XFlush(d);
}

inline void Button(Display* d, unsigned button, bool down) {
  XTestFakeButtonEvent(d, button, down ? True : False, CurrentTime);
  XFlush(d);
}

// Presses the modifiers, then the key, and lets go in reverse order.
inline void KeyStroke(Display* d, KeySym key, const std::vector<KeySym>& modifiers = {}) {
  for (KeySym m : modifiers) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, CurrentTime);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), True, CurrentTime);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), False, CurrentTime);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, CurrentTime);
  }
  XFlush(d);
}

// One pixel of a drawable as 0xRRGGBB (24-bit TrueColor, as Xvfb gives).
inline unsigned long PixelAt(Display* d, Drawable w, int x, int y) {
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (img == nullptr) return 0xFFFFFFFF;
  const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

// A rectangle of a drawable, row by row, as 0xRRGGBB values.
inline std::vector<unsigned long> Pixels(Display* d, Drawable w, int x, int y, int width,
                                         int height) {
  std::vector<unsigned long> out;
  XImage* img = XGetImage(d, w, x, y, width, height, AllPlanes, ZPixmap);
  if (img == nullptr) return out;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) out.push_back(XGetPixel(img, i, j) & 0xFFFFFF);
  }
  XDestroyImage(img);
  return out;
}

// Entry red, or close to it once anti-aliasing has blended it in.
inline bool IsRed(unsigned long p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 200 && g < 120 && b < 130;
}

}  // namespace brenvale::test
