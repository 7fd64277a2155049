// The few POSIX calls the shared test fixtures make, on the Windows C runtime,
// so that the same menu tests run on Windows unchanged.
#pragma once

#include <direct.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

inline char* mkdtemp(char* tmpl) {
  if (_mktemp_s(tmpl, strlen(tmpl) + 1) != 0) return nullptr;
  return _mkdir(tmpl) == 0 ? tmpl : nullptr;
}

// Windows has no FIFOs: the fixture's FIFO is simply absent, a missing file.
inline int mkfifo(const char*, int) { return -1; }
// chmod cannot take read access away on Windows, so the fixtures' unreadable
// files are readable, as they are for root on POSIX.
inline int geteuid() { return 0; }
inline int chmod(const wchar_t* path, int mode) { return _wchmod(path, mode); }
