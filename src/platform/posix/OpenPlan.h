// What opening a shell target will do on this platform, worked out without
// starting anything: the desktop opener acts on it, and the checker reports
// from it, so the two cannot disagree.
#pragma once

#include <string>
#include <string_view>

namespace brenvale {

struct OpenPlan {
  enum class Kind {
    Address,  // a URL scheme: handed to the desktop's opener
    Program,  // started directly, with no arguments
    // A shell script: started in a terminal window, as a batch file gets a
    // console on Windows, so that its output and its questions reach the user;
    // started directly, as a Program, where no terminal can show it.
    ShellScript,
    Document,  // any other file: handed to the desktop's opener
    Folder,    // handed to the desktop's opener
    Missing,   // nothing is started; `result` says why
  };
  // How a regular file starts: "#!", an ELF header, or neither.
  enum class Head { Other, Script, Elf };
  Kind kind = Kind::Missing;
  Head head = Head::Other;  // "#!" or an ELF header: a program where it may be executed
  std::string path;         // the address, or the local path after resolution
  // What runs a Program or ShellScript that cannot run itself, given `path`
  // as its one argument: "/bin/sh" for a shell script without its exec bit,
  // the loader an ELF program names; empty: the file is started itself.
  // Media that Linux desktops mount without exec bits (FAT) hold such files.
  std::string runner;
  bool letterCaseOnly = false;  // the path was found only by ignoring letter case
  bool windowsProgram = false;  // an "MZ" file or a Windows program's suffix
  int result = 0;               // the shell result when starting does not fail
  std::string why;              // one line, for reports
};

// True for a name that Windows runs as a program (.exe, .com, .bat, .cmd,
// .msi), in any letter case.
bool HasWindowsProgramSuffix(std::string_view path);

// True for a script that is a shell's: its "#!" line (`head`, the file's first
// bytes) names sh, bash, dash, ksh or zsh, by path or through env, or else its
// name ends in ".sh" in any letter case.
bool IsShellScript(std::string_view head, std::string_view path);

// The loader that the PT_INTERP entry of an ELF file names, read from
// `start`, the file's first bytes; empty when `start` is no ELF file, names no
// loader (a static program) or does not hold the entry whole.
std::string ElfInterpreter(std::string_view start);
// Whether `start` begins an ELF file of the machine this program was built
// for: its class, byte order and machine.
bool IsThisMachinesElf(std::string_view start);
// Whether `loader` is a dynamic loader of this machine, as an ELF program's
// PT_INTERP may name one: the one this program names itself, or one of the
// system's known places for this machine's loaders, a regular file there
// (links resolved).
bool IsThisMachinesLoader(const std::string& loader);

// The path a shell target names: the part behind `workingDir` (the program
// folder) of a target the menu put there, with '\' read as '/'.
std::string LocalPath(const std::string& target, const std::string& workingDir);

// `target` as the shell seam receives it; `workingDir` is the program folder
// (empty: ours), from which a relative path is looked up. `execBits` false:
// planned as on a medium that gives no file its exec bit, as a FAT stick is
// mounted.
OpenPlan PlanOpen(const std::string& target, const std::string& workingDir, bool execBits = true);

}  // namespace brenvale
