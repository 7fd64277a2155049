// What opening a shell target will do on this platform, worked out without
// starting anything: the desktop opener acts on it, and the checker reports
// from it, so the two cannot disagree.
#pragma once

#include <string>

namespace brenvale {

struct OpenPlan {
  enum class Kind {
    Address,   // a URL scheme: handed to the desktop's opener
    Program,   // started directly, with no arguments
    Document,  // any other file: handed to the desktop's opener
    Folder,    // handed to the desktop's opener
    Missing,   // nothing is started; `result` says why
  };
  // How a regular file starts: as a program, it is started only with its exec bit.
  enum class Head { Other, Script, Elf };
  Kind kind = Kind::Missing;
  Head head = Head::Other;      // "#!" or an ELF header: a program where it may be executed
  std::string path;             // the address, or the local path after resolution
  bool letterCaseOnly = false;  // the path was found only by ignoring letter case
  bool windowsProgram = false;  // an "MZ" file or a Windows program's suffix
  int result = 0;               // the shell result when starting does not fail
  std::string why;              // one line, for reports
};

// The path a shell target names: the part behind `workingDir` (the program
// folder) of a target the menu put there, with '\' read as '/'.
std::string LocalPath(const std::string& target, const std::string& workingDir);

// `target` as the shell seam receives it; `workingDir` is the program folder
// (empty: ours), from which a relative path is looked up.
OpenPlan PlanOpen(const std::string& target, const std::string& workingDir);

}  // namespace brenvale
