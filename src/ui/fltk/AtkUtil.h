// The toolkit's part of ATK, which ATK asks through AtkUtil's class: the
// root object, the listeners that the ATK bridge adds for the events it
// sends on, and the screen readers' key listeners, which are offered the
// launcher's keys before its windows see them.
#pragma once

#include <X11/Xlib.h>

#include "ui/fltk/AtkApi.h"

namespace brenvale::atk {

// Answers ATK with `root` from now on; the class stays referenced for the
// life of the process.
void ServeUtil(AtkObject* root);
// No root any more, and the key listeners dropped.
void StopUtil();

// A key event of one of the launcher's windows, offered to the readers' key
// listeners; true when one of them took it.
bool OfferKey(const XKeyEvent& key);

}  // namespace brenvale::atk
