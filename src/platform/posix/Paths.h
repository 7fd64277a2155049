// Paths on a POSIX file system for setup files and shell targets: setup files
// written on a platform whose separator is '\' work unchanged, and a name
// whose letter case differs from the file on disk still finds it.
#pragma once

#include <string>
#include <string_view>

namespace brenvale {

// Every '\' becomes '/'; nothing else changes.
std::string SlashPath(std::string_view path);

// `path` itself when it exists as written. Otherwise each component that does
// not exist is looked up in its folder ignoring ASCII letter case: an exact
// match wins, then the first of the others in byte order. Components after the
// first that cannot be found are kept as written. A component that is not
// valid UTF-8 is also tried in its Windows-1252 to UTF-8 form, the same way.
std::string ResolveCase(const std::string& path);

// True when something (a file, a folder, anything) exists at the path; a
// dangling symbolic link is an entry of its folder and counts.
bool PathExists(const std::string& path);

// True for a regular file, symbolic links followed.
bool IsRegularFile(const std::string& path);

}  // namespace brenvale
