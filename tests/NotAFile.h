// What an output may be instead of a file: the authoring commands must refuse
// each and leave it as it is, since a rename over it would put a file in its
// place (as root, over /dev/null).
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <functional>
#include <string>
#include <vector>

namespace brenvale::test {

struct NotAFile {
  const char* name;
  std::function<bool(const std::string&)> make;  // false: this system cannot make it
  const char* kind;                              // as the commands name it
};

inline const std::vector<NotAFile>& NotAFileCases() {
  static const std::vector<NotAFile> cases = {
      {"a named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; },
       "a named pipe"},
      // The twin of /dev/null; mknod needs root.
      {"a device node",
       [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       "a device"},
  };
  return cases;
}

// The node's type and inode, which a refusal leaves as they were.
inline std::pair<mode_t, ino_t> NodeOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_mode, st.st_ino};
}

}  // namespace brenvale::test
