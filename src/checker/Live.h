// brenvale-check --live: the launcher's own window for a folder, on the
// author's display, following the files as they are saved. Every change in
// the folder (a setup file, the launcher's brand, a linked file, an exec bit)
// is seen through inotify; once the folder has been quiet for a moment the
// window shows the new state, on the same setup file and menu where they
// still exist, and the findings are printed again with what is new and what
// is gone. Nothing is written into the folder. The launcher itself knows
// nothing of this: it starts as it always does.
#pragma once

#include <ostream>
#include <string>

namespace brenvale {

struct LiveOptions {
  std::string folder;  // ends in '/'
  double scale = 0;    // the window's scale; 0: the desktop's, as the launcher takes it
  // How long the folder must be quiet before the window follows it: an
  // editor's save is often several writes and renames.
  int quietMs = 150;
};

// Runs until the window closes (Esc, Exit). Returns 0, or 2 when there is no
// display or the folder cannot be read or watched.
int RunLive(const LiveOptions& options, std::ostream& out, std::ostream& err);

}  // namespace brenvale
