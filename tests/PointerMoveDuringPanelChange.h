// What FLTK does from inside hide() and show(): it delivers a pointer move
// while the description panel is still changing, before the rest of the
// change has been done. Test surfaces call this from SetPanelVisible, so the
// menu meets the same re-entry that the real window gives it.
#pragma once

#include "menu/Mains.h"

namespace brenvale::test {

// Harness code: the fuzzer's coverage leaves it out (and its lambdas have no
// branches of their own).
#if defined(__clang__)
#define BRENVALE_HARNESS_CODE __attribute__((no_sanitize("coverage")))
#else
#define BRENVALE_HARNESS_CODE
#endif

// A move over the label `over` (0: over the background), handed to `form`
// through its dispatcher, as any toolkit event is.
BRENVALE_HARNESS_CODE inline void PointerMoveDuringPanelChange(TMainForm& form, LabelId over) {
  if (over == 0) {
    form.Dispatch([f = &form] { f->imBackMouseMove(); });
  } else {
    form.Dispatch([f = &form, over] { f->laItemMouseMove(over); });
  }
}

}  // namespace brenvale::test
