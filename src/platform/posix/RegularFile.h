// Opening a file that a program reads, such as a setup file or a launcher's
// brand: only a regular file is opened, and nothing else named like it (a
// named pipe, also one put in its place a moment ago, a device, a folder) can
// block the program or be read.
#pragma once

#include <cstdio>
#include <string>

namespace brenvale {

// A descriptor open for reading on the regular file at `path` (links
// followed), close-on-exec; -1 with errno where there is none (ENODEV: not a
// regular file). The open itself never waits, and the type is that of what
// was opened, not of what a look before found there.
int OpenRegularFile(const std::string& path);
// The same as a stdio stream, "rb"; nullptr where there is none.
std::FILE* OpenRegularFileStream(const std::string& path);

}  // namespace brenvale
