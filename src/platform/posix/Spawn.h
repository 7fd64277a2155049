// The desktop opener's starts, shared by a program's start and a shell
// script's: a fork that reports back on a close-on-exec pipe, and the child's
// clean slate before exec.
#pragma once

#include <sys/types.h>

namespace brenvale::spawn {

struct Report {
  // 'E' exec failed (value errno), 'S' exited (value wait status), 'R' still
  // running, 'G' a script has started, 'N' no terminal could run the script
  char kind;
  int value;
};

// Writes one report on `fd`; a failed write is not told.
void Send(int fd, char kind, int value);

// The monotonic clock, in milliseconds.
long long NowMs();

// Everything but stdin, stdout, stderr and `keep` is closed before exec.
void CloseDescriptorsExcept(int keep);

// In a forked child: its own session, default signals, `workingDir` (none:
// keep ours), then exec; the errno of a failure goes out on `report`.
[[noreturn]] void RunChild(char* const* argv, bool searchPath, const char* workingDir, int report);

// fork() with a close-on-exec pipe from the child to us, which `report` is
// left holding: its write end in the child (0 returned), its read end in the
// parent (the child's pid). -1 with errno where no pipe or no child could be
// made, nothing left open.
pid_t ForkReporting(int& report);

// A start's errno as the shell's result code.
int StartResult(int err);

}  // namespace brenvale::spawn
