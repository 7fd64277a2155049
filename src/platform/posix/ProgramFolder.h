// The folder of the running executable: where the setup file lies, and the
// working directory of everything the launcher opens.
#pragma once

#include <string>

namespace brenvale {

// Ends in '/'. Taken from the kernel's record of the running file, so the
// current working directory plays no part.
std::string ProgramFolder();

// The folder part of a full path, up to and including its last '/'.
std::string FolderOf(const std::string& path);

}  // namespace brenvale
