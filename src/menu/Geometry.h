// The window's geometry in pixels of the 400 x 350 background picture: the
// fixed controls and where the layouts put the entry labels. The layout, the
// window layers, the test surfaces and the checker all read it from here.
//
//   0,0 ┌────────────────────────────────────────────────┐
//       │                      192,82 ┌──────┬┐  lang 0 ─┤ 100 + 20 i, ends W - 16
//       │  80,120 item 0 / title      │ desc ││  lang 1 ─┤
//       │  80,150 item 1 ── shHorz ───│ 153  ││          │  shVert 272,102 2 x 212
//       │  (titled: 109,150 + 24 i)   │ x129 ││          │  shHorz 16 px right of the
//       │  80,120 + 30 i ... Exit     └──────┼┘          │  label, to shVert's left edge
//       │                                    │           │
//       └────────────────────────────────────┴───────────┘ 400,350
//   Hotspots lie outside: Shape1 448,272 153 x 113; Shape2 32,362 177 x 25.
#pragma once

#include "menu/Look.h"

namespace brenvale::geometry {

struct Rect {
  int left, top, width, height;
};

inline constexpr int kWindowWidth = 400;
inline constexpr int kWindowHeight = 350;

// Fixed controls, in creation order after the picture.
inline constexpr Rect kShape1{448, 272, 153, 113};
inline constexpr Rect kShape2{32, 362, 177, 25};
inline constexpr Rect kDescription{192, 82, 153, 129};
inline constexpr Rect kVertLine{272, 102, look::kLineThickness, 212};
inline constexpr Rect kHorzLine{172, 36, 149,
                                look::kLineThickness};  // as stored; each highlight places it anew
// The description text's top: the wrapped block is centred in the box's
// height, (box - text) div 2 below its top, the division truncating toward
// zero (a block taller than the box starts above it). On any pixel grid.
constexpr int CentredTop(int boxTop, int boxHeight, int textHeight) {
  return boxTop + (boxHeight - textHeight) / 2;
}
// The connector starts this far right of the highlighted label.
inline constexpr int kConnectorGap = 16;

// The connector line drawn while a label is highlighted: from kConnectorGap
// right of it, at its middle, to the vertical line. A label that reaches the
// line gives a width of 0 or less: nothing is drawn.
constexpr Rect Connector(const Rect& label) {
  const int left = label.left + label.width + kConnectorGap;
  return {left, label.top + label.height / 2, kVertLine.left - left, look::kLineThickness};
}

// Two rectangles share at least one pixel.
constexpr bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// A rectangle shows at least one pixel in a client area of that size; far
// coordinates do not wrap around.
constexpr bool OnScreen(const Rect& r, int clientWidth, int clientHeight) {
  return r.left < clientWidth && r.top < clientHeight &&
         static_cast<long long>(r.left) + r.width > 0 &&
         static_cast<long long>(r.top) + r.height > 0;
}

// Plain layout: items, then the Exit entry one step below the last.
inline constexpr int kPlainLeft = 80;
inline constexpr int kPlainTop = 120;
inline constexpr int kPlainStep = 30;
inline constexpr int kPlainItemPoints = 16;
inline constexpr int kExitPoints = 10;

// Titled layout: the title, then the items in bold.
inline constexpr int kTitleLeft = 80;
inline constexpr int kTitleTop = 120;
inline constexpr int kTitlePoints = 16;
inline constexpr int kTitledLeft = 109;
inline constexpr int kTitledTop = 150;
inline constexpr int kTitledStep = 24;
inline constexpr int kTitledItemPoints = 10;

// Language column, right-aligned: left = client width - text width - gap.
inline constexpr int kLanguageTop = 100;
inline constexpr int kLanguageStep = 20;
inline constexpr int kLanguageRightGap = 16;
inline constexpr int kLanguagePoints = 10;

}  // namespace brenvale::geometry
