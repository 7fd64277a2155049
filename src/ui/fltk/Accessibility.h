// The menu for screen readers: the window, its entry labels and its boxes as
// accessible objects of the desktop's own accessibility stack (ATK objects
// served over D-Bus by at-spi2's ATK bridge).
//
// Nothing of that stack is loaded unless the desktop says assistive
// technology is on, and the asking never holds up the window: once the menu
// is painted, a child process asks the session bus (the launcher's own
// memory never maps a D-Bus library for it) and answers through a pipe that
// the event loop watches. While the answer is "off" the child stays and
// follows the status (a reader started later turns it on), and says "on"
// when it comes. Only a "yes" loads the libraries, with dlopen, so the
// launcher has no link-time need of them and runs where they are not
// installed; once up, the bridge stays up (a reader that restarts finds it).
// The child ends with the menu (a parent-death signal), on a time limit of
// its own for each question, and holds no descriptor of the menu's but its
// pipe. A missing bus, a bus that does not answer, a missing library or a
// bridge that fails leave the menu as it is.
//
// What is honoured besides the bus: NO_AT_BRIDGE=1 keeps the bridge off;
// GNOME_ACCESSIBILITY=1 turns it on whatever the bus's status says (the child
// still finds the accessibility bus, with the same time limit),
// GNOME_ACCESSIBILITY=0 keeps it off. No bus is ever started: an
// "autolaunch:" address is never followed.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "menu/Mains.h"
#include "ui/fltk/FltkForm.h"

namespace brenvale {

class AtkBridge;

class Accessibility : public SurfaceObserver {
 public:
  // `form` must be attached to `surface`; both outlive this object.
  Accessibility(TMainForm& form, FltkForm& surface);
  ~Accessibility() override;
  Accessibility(const Accessibility&) = delete;
  Accessibility& operator=(const Accessibility&) = delete;

  // Call once the window has been painted: decides from the environment, or
  // starts the question to the bus, and returns at once.
  void Start();

  // SurfaceObserver
  void LabelsChanged() override;
  void HighlightMayHaveChanged() override;
  void BoxOpened(const std::string& caption, const std::string& text,
                         const std::string& button) override;
  void BoxClosed() override;

 private:
  static void OnAnswer(int fd, void* self);
  static void OnNoAnswer(void* self);
  void EndQuestion();
  void StartBridge(const std::string& busAddress);

  TMainForm& form_;
  FltkForm& surface_;
  pid_t asker_ = -1;  // the child that asks the bus, while it runs
  int answerFd_ = -1;
  std::string answer_;  // the accessibility bus's address, as it comes
  std::unique_ptr<AtkBridge> bridge_;
};

// What the environment says before any bus is asked.
enum class AtOverride { Ask, ForceOn, ForceOff };
AtOverride AtOverrideFromEnvironment();

}  // namespace brenvale
