// Pointer moves that the window system makes up. Both systems send a move to
// the resting pointer's place whenever the windows under it change: a window
// that came over it went, child windows were made, shown or hidden. The
// pointer's own moves go elsewhere, or come back after it left the window;
// so a move to the last move's place, unless the pointer left the window for
// real in between, is made up, and the menu must not take it for the
// pointer's (it would move the highlight the keys had put elsewhere).
#pragma once

namespace brenvale {

class MadeUpMoves {
 public:
  // A move to x, y: true when it is the pointer's own, which is then the
  // last move.
  bool Take(int x, int y) {
    const bool resting = moved_ && x == lastX_ && y == lastY_;
    if (resting && !cameBack_) return false;
    cameBack_ = false;
    At(x, y);
    return true;
  }
  // The pointer left the window; `away`: it is off the window now, where a
  // window that came over it leaves it where it was.
  void Left(bool away) { cameBack_ = away; }
  // The menu was moved to x, y without a move (a button is first a move there).
  void At(int x, int y) {
    moved_ = true;
    lastX_ = x;
    lastY_ = y;
  }

 private:
  bool moved_ = false;
  int lastX_ = 0, lastY_ = 0;
  bool cameBack_ = false;
};

}  // namespace brenvale
