// The launcher's own file and its folder: where the setup file lies, and the
// working directory of everything the launcher opens.
#pragma once

#include <string>

namespace brenvale {

// The running launcher's file, whether the kernel started it or the system's
// dynamic loader did (`ld-linux-x86-64.so.2 brenvale`, for a launcher without
// its exec bit, where the kernel's link names the loader instead).
struct OwnFile {
  std::string path;  // absolute, symbolic links resolved; "" when the system does not say
  std::string open;  // what to open to read the file's bytes; "" likewise
};

// Worked out once, at the first call, so that every caller gets the same
// file whatever the working directory is by then.
const OwnFile& TheOwnFile();

// Ends in '/'. The folder of TheOwnFile(), so the current working directory
// plays no part; "./" when the system does not say (no /proc).
std::string ProgramFolder();

// The folder part of a full path, up to and including its last '/'.
std::string FolderOf(const std::string& path);

}  // namespace brenvale
