// Working out what opening a shell target will do: a URL, a program that is
// started directly, or a path for the desktop's opener, or nothing at all.
#include "platform/posix/OpenPlan.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "menu/Link.h"
#include "menu/Shell.h"
#include "menu/Text.h"
#include "platform/posix/ElfFields.h"
#include "platform/posix/Paths.h"
#include "platform/posix/ProgramFolder.h"
#include "platform/posix/RegularFile.h"

namespace brenvale {
namespace {

// The first bytes of a regular file, "" when it cannot be read: enough for the
// "#!" line as the kernel reads it, and for an ELF program's header, program
// headers and loader name, which linkers put in its first page.
std::string Head(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string();
  char head[4096] = {};
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return n > 0 ? std::string(head, static_cast<std::size_t>(n)) : std::string();
}

bool HasElfMagic(std::string_view start) {
  const Field magic = elf::Ident::Magic;
  return start.size() >= magic.End() &&
         start.compare(magic.offset, magic.width, elf::Ident::kMagic, magic.width) == 0;
}

OpenPlan::Head HeadOf(const std::string& head) {
  if (head.rfind("#!", 0) == 0) return OpenPlan::Head::Script;
  if (HasElfMagic(head)) return OpenPlan::Head::Elf;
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

// A loader that can run a program from `path`'s file system: there, ours to
// execute, and the file system not mounted noexec, where the kernel refuses
// the loader's mapping of the program.
bool LoaderRuns(const std::string& loader, const std::string& path) {
  if (loader.empty() || access(loader.c_str(), X_OK) != 0) return false;
  struct statvfs fs {};
  return statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC) == 0;
}

// The ELF machine this build runs on, from the compiler: a launcher built for
// another architecture judges files by its own.
#if defined(__x86_64__)
constexpr unsigned kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kOwnMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kOwnMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kOwnMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kOwnMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kOwnMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr unsigned kOwnMachine = EM_S390;
#else
constexpr unsigned kOwnMachine = EM_NONE;  // no file is taken for this machine's
#endif
constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kOwnData = ELFDATA2LSB;
#else
constexpr unsigned char kOwnData = ELFDATA2MSB;
#endif

// Where the system's dynamic loaders of this machine lie (glibc's and musl's,
// as distributions install them), beside the one this program names itself.
const std::vector<const char*>& KnownLoaders() {
  static const std::vector<const char*> loaders = {
#if defined(__x86_64__)
      "/lib64/ld-linux-x86-64.so.2", "/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2",
      "/usr/lib64/ld-linux-x86-64.so.2", "/usr/lib/ld-linux-x86-64.so.2",
      "/lib/ld-musl-x86_64.so.1",
#elif defined(__aarch64__)
      "/lib/ld-linux-aarch64.so.1", "/lib/aarch64-linux-gnu/ld-linux-aarch64.so.1",
      "/lib64/ld-linux-aarch64.so.1", "/usr/lib/ld-linux-aarch64.so.1",
      "/lib/ld-musl-aarch64.so.1",
#elif defined(__i386__)
      "/lib/ld-linux.so.2", "/lib/i386-linux-gnu/ld-linux.so.2", "/lib/ld-musl-i386.so.1",
#endif
  };
  return loaders;
}

// `path` with its links resolved, where it is a regular file; "" otherwise.
std::string RegularFileAt(const char* path) {
  char real[PATH_MAX];
  struct stat st {};
  if (realpath(path, real) == nullptr || stat(real, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return real;
}

}  // namespace

bool IsThisMachinesElf(std::string_view start) {
  const auto* b = reinterpret_cast<const unsigned char*>(start.data());
  if (start.size() < elf::kFileHeader32.machine.End() || !HasElfMagic(start)) return false;
  if (b[elf::Ident::Class.offset] != kOwnClass || b[elf::Ident::Data.offset] != kOwnData) {
    return false;
  }
  // In the file's own byte order: ours.
  const ByteOrder own = kOwnData == ELFDATA2LSB ? ByteOrder::kLittle : ByteOrder::kBig;
  return kOwnMachine != EM_NONE && Number(b, elf::kFileHeader32.machine, own) == kOwnMachine;
}

bool IsThisMachinesLoader(const std::string& loader) {
  const std::string real = RegularFileAt(loader.c_str());
  if (real.empty()) return false;
  // The loader that this very program names, read from its own file: the
  // machine's loader wherever it lies, under whatever name.
  static const std::string own = [] {
    const std::string file = TheOwnFile().open;
    const int fd = file.empty() ? -1 : OpenRegularFile(file);
    if (fd < 0) return std::string();
    char head[4096];
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n <= 0) return std::string();
    const std::string_view start(head, static_cast<std::size_t>(n));
    return IsThisMachinesElf(start) ? RegularFileAt(ElfInterpreter(start).c_str()) : std::string();
  }();
  if (!own.empty() && real == own) return true;
  for (const char* known : KnownLoaders()) {
    if (real == RegularFileAt(known)) return true;
  }
  return false;
}

std::string ElfInterpreter(std::string_view start) {
  const auto* b = reinterpret_cast<const unsigned char*>(start.data());
  if (start.size() < elf::kFileHeader32.size || !HasElfMagic(start)) return std::string();
  const unsigned width = b[elf::Ident::Class.offset];
  const unsigned order = b[elf::Ident::Data.offset];
  if ((width != elf::Ident::kClass32 && width != elf::Ident::kClass64) ||
      (order != elf::Ident::kLittle && order != elf::Ident::kBig)) {
    return std::string();
  }
  const bool wide = width == elf::Ident::kClass64;
  const elf::FileHeader& header = wide ? elf::kFileHeader64 : elf::kFileHeader32;
  const elf::ProgramHeader& entry = wide ? elf::kProgramHeader64 : elf::kProgramHeader32;
  const ByteOrder byteOrder = order == elf::Ident::kLittle ? ByteOrder::kLittle : ByteOrder::kBig;
  // The field `f` of the structure at `base`, false where `start` ends first.
  auto number = [&](std::uint64_t base, Field f, std::uint64_t& out) {
    if (base > start.size() || !Fits(start.size(), static_cast<std::size_t>(base), f)) return false;
    out = Number(b + base, f, byteOrder);
    return true;
  };
  std::uint64_t tableAt = 0, entrySize = 0, entries = 0;
  if (!number(0, header.programHeaders, tableAt) ||
      !number(0, header.programHeaderSize, entrySize) ||
      !number(0, header.programHeaderCount, entries) || entrySize < entry.size ||
      tableAt > start.size()) {
    return std::string();
  }
  for (std::uint64_t i = 0; i < entries; ++i) {
    // At most 65535 entries of 65535 bytes behind an offset inside `start`: no overflow.
    const std::uint64_t at = tableAt + i * entrySize;
    std::uint64_t type = 0, offset = 0, size = 0;
    if (!number(at, entry.type, type)) return std::string();
    if (type != elf::kInterpreterEntry) continue;
    if (!number(at, entry.offset, offset) || !number(at, entry.fileSize, size) ||
        offset > start.size() || size > start.size() - offset || size < 2) {
      return std::string();
    }
    // A zero-terminated absolute path, as the kernel takes it.
    std::string_view name = start.substr(offset, size);
    if (name.back() != '\0') return std::string();
    name.remove_suffix(1);
    if (name[0] != '/' || name.find('\0') != std::string_view::npos) return std::string();
    return std::string(name);
  }
  return std::string();
}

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

namespace {

OpenPlan AddressPlan(const std::string& target) {
  OpenPlan plan;
  plan.kind = OpenPlan::Kind::Address;
  plan.path = target;
  plan.result = kOpenOk;
  plan.why = "an address: handed to the desktop's opener";
  return plan;
}

// The local path a target names, before its letter case is resolved.
std::string WrittenPath(const std::string& target, const std::string& workingDir) {
  std::string path = LocalPath(target, workingDir);
  // Relative paths count from the working directory the target runs in.
  if (path[0] != '/' && !workingDir.empty()) path = workingDir + path;
  if (path[0] == '-') path = "./" + path;  // never taken as an option
  return path;
}

// Nothing at `path`: which of its parts is missing.
OpenPlan NotThere(const std::string& path, bool letterCaseOnly) {
  struct stat folder {};
  const bool folderThere = stat(FolderOf(path).c_str(), &folder) == 0;
  struct stat link {};
  // The symbolic link is there, but not what it points to.
  const bool dangling = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  OpenPlan m = Missing(path, folderThere ? kFileNotFound : kPathNotFound,
                       dangling      ? "a symbolic link to something that does not exist"
                       : folderThere ? "no such file"
                                     : "no such folder");
  m.letterCaseOnly = letterCaseOnly;
  return m;
}

// A shell script, `executable` when we may execute it.
void PlanShellScript(OpenPlan& plan, bool executable) {
  plan.kind = OpenPlan::Kind::ShellScript;
  // Without its bit, or without a "#!" line for the kernel, run by the
  // shell, as autorun.sh itself is: "/bin/sh SCRIPT".
  if (!executable || plan.head != OpenPlan::Head::Script) plan.runner = "/bin/sh";
  plan.why = std::string("a shell script: started") +
             (plan.runner.empty() ? "" : " as \"/bin/sh SCRIPT\"") +
             " in a terminal window, without arguments (directly where no terminal can show it)";
}

// An ELF program without its exec bit: a dynamically linked one runs through
// its loader, as "LOADER PROGRAM"; a static one cannot run.
void PlanThroughLoader(OpenPlan& plan, const std::string& head) {
  // Only a program of this machine, through a loader of this machine: any
  // other program named as the "loader" (a shell, env) would be handed the
  // file as its script, and another machine's program would fail unseen.
  if (!IsThisMachinesElf(head)) {
    plan.why = "a program for another kind of machine, without permission to run: handed to the "
               "desktop's opener";
    return;
  }
  const std::string loader = ElfInterpreter(head);
  if (!loader.empty() && !IsThisMachinesLoader(loader)) {
    plan.why = "a program without permission to run, whose loader " + loader +
               " is no dynamic loader of this machine: handed to the desktop's opener";
    return;
  }
  if (LoaderRuns(loader, plan.path)) {
    plan.kind = OpenPlan::Kind::Program;
    plan.runner = loader;
    plan.why = "a program without permission to run: started through its loader " + loader +
               ", without arguments";
  } else {
    plan.why =
        std::string("a program without permission to run, ") +
        (loader.empty() ? "which names no loader" : "whose loader " + loader + " cannot run it") +
        ": handed to the desktop's opener";
  }
}

// A regular file, planned as a document so far: what its first bytes and
// its exec bit make of it.
void PlanRegularFile(OpenPlan& plan, bool execBits) {
  const std::string head = Head(plan.path);
  plan.head = HeadOf(head);
  if (head.rfind("MZ", 0) == 0) {
    plan.windowsProgram = true;
    plan.why = "a Windows program: handed to the desktop's opener";
    return;
  }
  const bool executable = execBits && access(plan.path.c_str(), X_OK) == 0;
  if (plan.head != OpenPlan::Head::Elf && IsShellScript(head, plan.path)) {
    // An ELF program named *.sh is still a program: it never gets a terminal.
    PlanShellScript(plan, executable);
  } else if (plan.head != OpenPlan::Head::Other && executable) {
    // A program is a regular file we may execute that starts as one: an ELF
    // header or a "#!" line.
    plan.kind = OpenPlan::Kind::Program;
    plan.why = "a program: started directly, without arguments";
  } else if (plan.head == OpenPlan::Head::Elf) {
    PlanThroughLoader(plan, head);
  } else if (plan.head == OpenPlan::Head::Script) {
    plan.why = "a script without permission to run: handed to the desktop's opener";
  }
}

}  // namespace

OpenPlan PlanOpen(const std::string& target, const std::string& workingDir, bool execBits) {
  if (HasUrlScheme(target)) return AddressPlan(target);
  if (target.empty()) return Missing(target, kFileNotFound, "no file is named");
  const std::string written = WrittenPath(target, workingDir);
  const std::string path = ResolveCase(written);
  // A name found in its UTF-8 form is how Windows media look here: no slip.
  const bool letterCaseOnly = path != written && EqualsIgnoreCase(path, written);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return NotThere(path, letterCaseOnly);

  OpenPlan plan;
  plan.path = path;
  plan.result = kOpenOk;
  plan.letterCaseOnly = letterCaseOnly;
  if (S_ISDIR(st.st_mode)) {
    plan.kind = OpenPlan::Kind::Folder;
    plan.why = "a folder: handed to the desktop's opener";
    return plan;
  }
  plan.kind = OpenPlan::Kind::Document;
  plan.why = "a document: handed to the desktop's opener";
  // What Windows would run: here the desktop's opener gets it, and may not.
  plan.windowsProgram = HasWindowsProgramSuffix(path);
  if (S_ISREG(st.st_mode)) PlanRegularFile(plan, execBits);
  return plan;
}

}  // namespace brenvale
