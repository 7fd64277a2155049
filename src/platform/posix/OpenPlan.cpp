// Working out what opening a shell target will do: a URL, a program that is
// started directly, or a path for the desktop's opener, or nothing at all.
#include "platform/posix/OpenPlan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "menu/Link.h"
#include "menu/Shell.h"
#include "platform/posix/Paths.h"
#include "platform/posix/ProgramFolder.h"

namespace brenvale {
namespace {

// The first bytes of a regular file, "" when it cannot be read.
std::string Head(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string();
  char head[4] = {};
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return n > 0 ? std::string(head, static_cast<std::size_t>(n)) : std::string();
}

OpenPlan::Head HeadOf(const std::string& head) {
  if (head.rfind("#!", 0) == 0) return OpenPlan::Head::Script;
  if (head == "\177ELF") return OpenPlan::Head::Elf;
  return OpenPlan::Head::Other;
}

OpenPlan Missing(std::string path, int result, std::string why) {
  OpenPlan p;
  p.kind = OpenPlan::Kind::Missing;
  p.path = std::move(path);
  p.result = result;
  p.why = std::move(why);
  return p;
}

}  // namespace

std::string LocalPath(const std::string& target, const std::string& workingDir) {
  // The menu put a link without ':' behind the program folder, the working
  // directory of every open; in that link '\' counts as '/'.
  if (workingDir.empty() || target.compare(0, workingDir.size(), workingDir) != 0) return target;
  const std::string link = target.substr(workingDir.size());
  if (link.find(':') != std::string::npos) return target;
  return workingDir + SlashPath(link);
}

OpenPlan PlanOpen(const std::string& target, const std::string& workingDir) {
  OpenPlan plan;
  if (HasUrlScheme(target)) {
    plan.kind = OpenPlan::Kind::Address;
    plan.path = target;
    plan.result = kOpenOk;
    plan.why = "an address: handed to the desktop's opener";
    return plan;
  }
  if (target.empty()) return Missing(target, kFileNotFound, "no file is named");

  std::string path = LocalPath(target, workingDir);
  // Relative paths count from the working directory the target runs in.
  if (path[0] != '/' && !workingDir.empty()) path = workingDir + path;
  if (path[0] == '-') path = "./" + path;  // never taken as an option
  const std::string written = path;
  path = ResolveCase(path);
  // A name found in its UTF-8 form is how Windows media look here: no slip.
  plan.letterCaseOnly = path != written && SameIgnoringAsciiCase(path, written);

  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    struct stat folder {};
    const bool folderThere = stat(FolderOf(path).c_str(), &folder) == 0;
    struct stat link {};
    // The symbolic link is there, but not what it points to.
    const bool dangling = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    OpenPlan m = Missing(path, folderThere ? kFileNotFound : kPathNotFound,
                         dangling      ? "a symbolic link to something that does not exist"
                         : folderThere ? "no such file"
                                       : "no such folder");
    m.letterCaseOnly = plan.letterCaseOnly;
    return m;
  }
  plan.path = path;
  plan.result = kOpenOk;
  if (S_ISDIR(st.st_mode)) {
    plan.kind = OpenPlan::Kind::Folder;
    plan.why = "a folder: handed to the desktop's opener";
    return plan;
  }
  plan.kind = OpenPlan::Kind::Document;
  plan.why = "a document: handed to the desktop's opener";
  // What Windows would run: here the desktop's opener gets it, and may not.
  for (const char* suffix : {".exe", ".com", ".bat", ".cmd", ".msi"}) {
    const std::size_t n = std::strlen(suffix);
    if (path.size() > n &&
        SameIgnoringAsciiCase(std::string_view(path).substr(path.size() - n), suffix)) {
      plan.windowsProgram = true;
    }
  }
  if (!S_ISREG(st.st_mode)) return plan;
  const std::string head = Head(path);
  plan.head = HeadOf(head);
  if (plan.head != OpenPlan::Head::Other) {
    // A program is a regular file we may execute that starts as one: an ELF
    // header or a "#!" line.
    if (access(path.c_str(), X_OK) == 0) {
      plan.kind = OpenPlan::Kind::Program;
      plan.why = "a program: started directly, without arguments";
    } else {
      plan.why = "a program without permission to run: handed to the desktop's opener";
    }
  } else if (head.rfind("MZ", 0) == 0) {
    plan.windowsProgram = true;
    plan.why = "a Windows program: handed to the desktop's opener";
  }
  return plan;
}

}  // namespace brenvale
