// The shell seam: how the menu logic opens documents, programs and addresses,
// and the result codes that both sides use, in the shell's numbering: above
// 32 is success, 32 or below an error code.
#pragma once

#include <string>

namespace brenvale {

inline constexpr int kOpenOk = 42;  // any value above kLastShellError
inline constexpr int kLastShellError = 32;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kOutOfMemory = 8;
inline constexpr int kBadFormat = 11;
inline constexpr int kNoAssociation = 31;
// A shell script that needs a terminal window, where none could be started:
// not run at all, rather than run unseen. Linux only; no code the Windows
// shell gives.
inline constexpr int kNoTerminal = 4;

class Shell {
 public:
  virtual ~Shell() = default;
  // `target` as the menu shows it: a link holding ':' unchanged, any other
  // put behind the program folder as written; the platform reads its path
  // its own way. `workingDir` empty: the launcher's own working directory.
  virtual int Open(const std::string& target, const std::string& workingDir) = 0;
  // `target` as Open hands it to the system, which is how an error box names
  // it: on Linux the link's '\\' are '/' there. Touches nothing on disk.
  virtual std::string AsHanded(const std::string& target, const std::string& workingDir) const {
    (void)workingDir;
    return target;
  }
};

}  // namespace brenvale
