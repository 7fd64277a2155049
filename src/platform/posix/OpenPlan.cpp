// Working out what opening a shell target will do: a URL, a program that is
// started directly, or a path for the desktop's opener, or nothing at all.
#include "platform/posix/OpenPlan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "menu/Link.h"
#include "menu/Shell.h"
#include "menu/Text.h"
#include "platform/posix/Paths.h"
#include "platform/posix/ProgramFolder.h"

namespace brenvale {
namespace {

// The first bytes of a regular file, "" when it cannot be read: enough for the
// "#!" line as the kernel reads it.
std::string Head(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string();
  char head[256] = {};
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return n > 0 ? std::string(head, static_cast<std::size_t>(n)) : std::string();
}

OpenPlan::Head HeadOf(const std::string& head) {
  if (head.rfind("#!", 0) == 0) return OpenPlan::Head::Script;
  if (head.rfind("\177ELF", 0) == 0) return OpenPlan::Head::Elf;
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

bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  return s.size() > suffix.size() && EqualsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool HasWindowsProgramSuffix(std::string_view path) {
  for (const char* suffix : {".exe", ".com", ".bat", ".cmd", ".msi"}) {
    if (EndsWithIgnoringCase(path, suffix)) return true;
  }
  return false;
}

bool IsShellScript(std::string_view head, std::string_view path) {
  if (EndsWithIgnoringCase(BaseName(path), ".sh")) return true;
  if (head.rfind("#!", 0) != 0) return false;
  // The words of the "#!" line: the interpreter, and what it is given.
  const std::size_t end = head.find('\n');
  const std::string_view line =
      head.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t from = line.find_first_not_of(" \t", at);
    if (from == std::string_view::npos) break;
    const std::size_t to = std::min(line.find_first_of(" \t", from), line.size());
    words.push_back(line.substr(from, to - from));
    at = to;
  }
  if (words.empty()) return false;
  std::string_view interpreter = BaseName(words[0]);
  if (interpreter == "env") {
    // "#!/usr/bin/env bash", "#!/usr/bin/env -S bash -e": the first word that
    // is neither an option nor a variable is what env runs.
    interpreter = std::string_view();
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (words[i][0] == '-' || words[i].find('=') != std::string_view::npos) continue;
      interpreter = BaseName(words[i]);
      break;
    }
  }
  for (const char* shell : {"sh", "bash", "dash", "ksh", "zsh"}) {
    if (interpreter == shell) return true;
  }
  return false;
}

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
  plan.letterCaseOnly = path != written && EqualsIgnoreCase(path, written);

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
  plan.windowsProgram = HasWindowsProgramSuffix(path);
  if (!S_ISREG(st.st_mode)) return plan;
  const std::string head = Head(path);
  plan.head = HeadOf(head);
  if (plan.head != OpenPlan::Head::Other) {
    // A program is a regular file we may execute that starts as one: an ELF
    // header or a "#!" line.
    if (access(path.c_str(), X_OK) != 0) {
      plan.why = "a program without permission to run: handed to the desktop's opener";
    } else if (plan.head == OpenPlan::Head::Script && IsShellScript(head, path)) {
      // An ELF program named *.sh is still a program: it never gets a terminal.
      plan.kind = OpenPlan::Kind::ShellScript;
      plan.why =
          "a shell script: started in a terminal window, without arguments (directly where the "
          "desktop has no terminal)";
    } else {
      plan.kind = OpenPlan::Kind::Program;
      plan.why = "a program: started directly, without arguments";
    }
  } else if (head.rfind("MZ", 0) == 0) {
    plan.windowsProgram = true;
    plan.why = "a Windows program: handed to the desktop's opener";
  }
  return plan;
}

}  // namespace brenvale
