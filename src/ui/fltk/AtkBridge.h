// The menu as ATK objects, served by at-spi2's ATK bridge, with GLib's main
// context run inside FLTK's event loop. Everything here is loaded with
// dlopen when Create is called, and never before.
//
// The tree: the application (named by the application title), its frame
// (the menu window, the same name), whose children are the entry labels of
// the current menu in creation order (the navigation order, the title label
// first where there is one), and while a message box is open, a dialog
// beside the frame with the box's text and its OK button.
#pragma once

#include <memory>
#include <string>

#include "menu/Mains.h"
#include "ui/fltk/FltkForm.h"

namespace brenvale {

class AtkBridge {
 public:
  // nullptr when a library is missing or the bridge will not start; the
  // menu then goes on without it.
  static std::unique_ptr<AtkBridge> Create(TMainForm& form, FltkForm& surface);
  virtual ~AtkBridge() = default;

  // The labels or the highlight may have changed: the tree is brought up to
  // date, with its events, once the handler at work is done.
  virtual void MarkChanged() = 0;
  virtual void BoxOpened(const std::string& caption, const std::string& text,
                         const std::string& button) = 0;
  virtual void BoxClosed() = 0;
};

}  // namespace brenvale
