// brenvale-check: reads a distribution folder as the launcher does and
// reports every problem at once. It writes nothing.
//
//   brenvale-check [--json] [--no-display] [FOLDER]
//   brenvale-check --section FILE SECTION [FOLDER]
//   brenvale-check --preview DIR [--scale S] [FOLDER]
//                                 (pictures of every menu into DIR, at scale S)
//   brenvale-check --live [--scale S] [FOLDER]
//                                 (the launcher's window, following the files)
//   brenvale-check --version
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace brenvale {

// Exit status: 0 no findings, 1 findings, 2 wrong usage, the folder cannot be
// read, or the display that --preview and --live need is not there.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace brenvale
