#include "image/Survey.h"

#include <dirent.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "image/FileStream.h"
#include "image/ImageRules.h"
#include "image/ImageText.h"
#include "platform/posix/AtomicFile.h"

namespace brenvale {
namespace {

namespace fs = std::filesystem;

// The running system's own files, by their path without links.
bool IsSystemPath(const std::string& real) {
  for (const char* top : {"/proc", "/sys", "/dev"}) {
    const std::size_t n = std::strlen(top);
    if (real.compare(0, n, top) == 0 && (real.size() == n || real[n] == '/')) return true;
  }
  return false;
}

// "/proc" of "/proc/1234/root".
std::string SystemTop(const std::string& real) {
  return real.substr(0, real.find('/', 1));
}

// The same for a folder wherever such a file system is mounted.
bool OnSystemFileSystem(const std::string& path) {
  constexpr long kProc = 0x9fa0, kSysfs = 0x62656572, kDevpts = 0x1cd1;
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return false;
  const auto type = static_cast<long>(fs.f_type);
  return type == kProc || type == kSysfs || type == kDevpts;
}

// Whether `real` is `folder` or lies inside it (both without links).
bool Inside(const std::string& real, const std::string& folder) {
  return real.compare(0, folder.size(), folder) == 0 &&
         (real.size() == folder.size() || real[folder.size()] == '/' || folder == "/");
}

// Where a link leads, judged at each step as the kernel resolves it (its
// text, then each link met on the way): the canonical target alone would
// hide /proc/self/root behind "/". `dir`: the link's folder, without links.
struct LinkEnd {
  std::string target;  // without links; "" when a step names nothing (stat says why)
  std::string system;  // the first step into the running system's own files, or ""
};

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) out.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

LinkEnd ResolveLink(const std::string& dir, const std::string& text) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit
  std::vector<std::string> done = Components(dir);
  std::vector<std::string> todo = Components(text);  // backwards: the next one last
  std::reverse(todo.begin(), todo.end());
  if (!text.empty() && text[0] == '/') done.clear();
  int links = 1;
  const auto joined = [&done] {
    std::string path;
    for (const std::string& c : done) path += "/" + c;
    return path.empty() ? "/" : path;
  };
  while (!todo.empty()) {
    const std::string name = todo.back();
    todo.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      if (!done.empty()) done.pop_back();
      continue;
    }
    done.push_back(name);
    const std::string path = joined();
    struct stat st {};
    if (IsSystemPath(path)) return {"", SystemTop(path)};
    if (lstat(path.c_str(), &st) != 0) return {};
    if (!S_ISLNK(st.st_mode)) {
      if (S_ISDIR(st.st_mode) && OnSystemFileSystem(path)) return {"", path};
      continue;
    }
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0 || ++links > kMaxLinks) return {};
    const std::string to(target, static_cast<std::size_t>(n));
    done.pop_back();
    if (to[0] == '/') done.clear();
    std::vector<std::string> more = Components(to);
    todo.insert(todo.end(), more.rbegin(), more.rend());
  }
  return {joined(), ""};
}

constexpr const char* kHoldsIt =
    "a symbolic link to a folder that holds it: the disc would never end";

}  // namespace

bool IsSystemFolder(const std::string& path, const std::string& real) {
  return IsSystemPath(real) || OnSystemFileSystem(path);
}

void Survey::Start(const std::string& abs, const struct stat& st) {
  IsoDir* root = iso_image_get_root(image_);
  Attributes(reinterpret_cast<IsoNode*>(root), st, true);
  ancestors_.push_back({st.st_dev, st.st_ino});
  root_ = abs;
  Walk(abs, abs, "", root, false);
  ancestors_.clear();
  NumberFileStreams(streams_);
  streams_ = {};
}

// `dir`: where the folder's entries go in the tree; nullptr once one of the
// folders above it could not go there.
void Survey::Walk(const std::string& abs, const std::string& real, const std::string& rel,
                  IsoDir* dir, bool pathWarned) {
  std::vector<std::string> names;
  if (!ReadNames(abs, rel, names)) return;
  std::map<std::string, std::string> folded;  // Windows's form of each name -> the first name
  for (const std::string& name : names) {
    Entry e;
    e.name = name;
    e.rel = rel.empty() ? name : rel + "/" + name;
    e.abs = abs + "/" + name;
    e.real = real == "/" ? "/" + name : real + "/" + name;
    e.add = dir != nullptr;
    Visit(e, dir, pathWarned, folded);
  }
}

// The folder's names in a fixed order, without "." and "..".
bool Survey::ReadNames(const std::string& abs, const std::string& rel,
                       std::vector<std::string>& names) {
  DIR* d = opendir(abs.c_str());
  if (d == nullptr) {
    problems.push_back({rel, std::string("the folder cannot be read: ") + std::strerror(errno)});
    return false;
  }
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return true;
}

void Survey::Visit(Entry& e, IsoDir* dir, bool pathWarned,
                   std::map<std::string, std::string>& folded) {
  CheckName(e, folded);
  if (lstat(e.abs.c_str(), &e.st) != 0) {
    problems.push_back({e.rel, std::string("cannot be read: ") + std::strerror(errno)});
    return;
  }
  if (S_ISLNK(e.st.st_mode) && !FollowLink(e)) return;
  const bool folder = S_ISDIR(e.st.st_mode);
  if (!folder && !S_ISREG(e.st.st_mode)) {
    problems.push_back(
        {e.rel, FileKindOf(e.st.st_mode) + ", not a file or a folder: a disc holds no such thing"});
    return;
  }
  const bool warned = WarnLongPath(e, folder, pathWarned);
  if (folder) {
    EnterFolder(e, dir, warned);
  } else {
    TakeFile(e, dir);
  }
}

// What Joliet and Windows make of the name.
void Survey::CheckName(Entry& e, std::map<std::string, std::string>& folded) {
  const std::string why = JolietNameProblem(e.name);
  if (!why.empty()) {
    problems.push_back({e.rel, why});
    e.nameHeld = false;
    e.add = false;
    return;
  }
  const std::string windows = WindowsNameProblem(e.name);
  if (!windows.empty()) warnings.push_back({e.rel, windows});
  const auto [it, fresh] = folded.emplace(WindowsFold(e.name), e.name);
  if (!fresh) {
    warnings.push_back({e.rel, "differs from " + Quoted(it->second) +
                                   " only in letter case, which Windows ignores: "
                                   "people on Windows reach only one of the two"});
  }
}

// Joliet has no symbolic links, so Windows would not see the entry at all:
// the disc holds what the link names, for both platforms. False when it
// names nothing that may go on the disc: a link is judged by where it leads
// before anything is read through it.
bool Survey::FollowLink(Entry& e) {
  char target[4096];
  const ssize_t n = readlink(e.abs.c_str(), target, sizeof target - 1);
  if (n <= 0) {  // no longer a link since it was looked at
    problems.push_back({e.rel, std::string("cannot be read: ") +
                                   (n < 0 ? std::strerror(errno) : "an empty link")});
    return false;
  }
  const std::string to(target, static_cast<std::size_t>(n));
  const std::string link = "a symbolic link to " + Quoted(to);
  const std::size_t slash = e.real.rfind('/');
  const LinkEnd end = ResolveLink(slash == 0 ? "/" : e.real.substr(0, slash), to);
  if (!end.system.empty()) {
    problems.push_back({e.rel, link + ", which leads into " + end.system +
                                   ", the running system's own files: they change as "
                                   "they are read, and a disc cannot hold them"});
    return false;
  }
  if (!end.target.empty() && Inside(root_, end.target)) {
    const std::string leads = end.target == to ? "" : ", which leads to " + Quoted(end.target);
    problems.push_back(
        {e.rel, link + leads +
                    (end.target == root_
                         ? ", the medium folder itself: the disc would hold itself without end"
                         : ", a folder that holds the medium: the disc would hold it, the "
                           "medium within it, without end")});
    return false;
  }
  if (stat(e.abs.c_str(), &e.st) != 0) {
    problems.push_back({e.rel, errno == ELOOP ? link + " in a circle of links: it names nothing"
                                              : link + ", which does not exist: it names nothing"});
    return false;
  }
  if (S_ISDIR(e.st.st_mode) && HoldsIt(e.st)) {
    problems.push_back({e.rel, kHoldsIt});
    return false;
  }
  std::error_code ec;
  e.real = end.target.empty() ? fs::canonical(e.abs, ec).string() : end.target;
  if (!Inside(e.real, root_)) {
    warnings.push_back({e.rel, link + ", outside the folder (" + Quoted(e.real) +
                                   "): the disc holds a copy of it, for Windows (Joliet "
                                   "has no links) and Linux alike; make sure it belongs "
                                   "on the medium"});
  } else {
    notes.push_back({e.rel, link + ": the disc holds a copy of what it names, for Windows "
                                   "(Joliet has no links) and Linux alike"});
  }
  return true;
}

// With SOURCE_DATE_EPOCH the file's own time, clamped to it, stands for all
// three: reading the folder changes its access times, copying it the change
// times.
void Survey::Attributes(IsoNode* node, const struct stat& st, bool folder, bool launcher) const {
  iso_node_set_permissions(node, DiscMode(st.st_mode, folder, launcher));
  iso_node_set_uid(node, 0);
  iso_node_set_gid(node, 0);
  if (epoch_) {
    const auto t = static_cast<time_t>(std::min<std::int64_t>(st.st_mtime, *epoch_));
    iso_node_set_mtime(node, t);
    iso_node_set_atime(node, t);
    iso_node_set_ctime(node, t);
    return;
  }
  iso_node_set_mtime(node, st.st_mtime);
  iso_node_set_atime(node, st.st_atime);
  iso_node_set_ctime(node, st.st_ctime);
}

// Whether the folder `st` is one that the walk is in.
bool Survey::HoldsIt(const struct stat& st) const {
  const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  return std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end();
}

// A path too long for Windows programs, said once for the first entry that
// reaches it, not for everything below. Whether it has been said now.
bool Survey::WarnLongPath(const Entry& e, bool folder, bool pathWarned) {
  if (pathWarned || !e.nameHeld || !IsValidUtf8(e.rel)) return pathWarned;
  const std::size_t length = 3 + Utf16Length(e.rel);  // "D:\" first
  if (length <= kWindowsPathMax) return false;
  warnings.push_back({e.rel, "its path on the disc is " + std::to_string(length) +
                                 " characters long with the drive (D:\\...), and Windows programs "
                                 "open paths of up to " +
                                 std::to_string(kWindowsPathMax) +
                                 ": people on Windows cannot open " +
                                 (folder ? "what is in it" : "it")});
  return true;
}

void Survey::EnterFolder(Entry& e, IsoDir* dir, bool pathWarned) {
  if (IsSystemFolder(e.abs, e.real)) {
    problems.push_back({e.rel, "a folder of the running system's own files (" + Quoted(e.real) +
                                   "): they change as they are read, and a disc cannot "
                                   "hold them"});
    return;
  }
  if (HoldsIt(e.st)) {
    problems.push_back({e.rel, kHoldsIt});
    return;
  }
  const std::pair<dev_t, ino_t> id{e.st.st_dev, e.st.st_ino};
  IsoNode* node = e.add ? Add(dir, e) : nullptr;
  ++folders;
  ancestors_.push_back(id);
  Walk(e.abs, e.real, e.rel, node != nullptr ? reinterpret_cast<IsoDir*>(node) : nullptr,
       pathWarned);
  ancestors_.pop_back();
}

void Survey::TakeFile(Entry& e, IsoDir* dir) {
  const auto size = static_cast<std::uint64_t>(e.st.st_size);
  if (size > kMaxFileBytes) {
    problems.push_back({e.rel, Thousands(size) +
                                   " bytes: ISO 9660 holds files of up to 4 GiB less one "
                                   "byte (" +
                                   Thousands(kMaxFileBytes) + "); split it into smaller files"});
    e.add = false;
  }
  // Without waiting: it may have become a pipe since it was looked at.
  std::string unreadable;
  const int fd = OpenRegularFile(e.abs, &e.st, unreadable);
  if (fd < 0) {
    problems.push_back({e.rel, unreadable});
    e.add = false;
  } else {
    close(fd);
  }
  ++files;
  bytes += size;
  if (e.add) Add(dir, e);
}

// Nothing is added once something has been refused: that image is not written.
IsoNode* Survey::Add(IsoDir* dir, const Entry& e) {
  if (!problems.empty()) return nullptr;
  IsoNode* node = nullptr;
  int r = ISO_OUT_OF_MEM;
  if (S_ISDIR(e.st.st_mode)) {
    IsoDir* made = nullptr;
    r = iso_image_add_new_dir(image_, dir, e.name.c_str(), &made);
    node = reinterpret_cast<IsoNode*>(made);
  } else if (IsoStream* stream = NewFileStream(e.abs, e.rel, e.st)) {
    // The file takes the stream's reference.
    IsoFile* made = nullptr;
    r = iso_image_add_new_file(image_, dir, e.name.c_str(), stream, &made);
    if (r < 0) {
      iso_stream_unref(stream);
    } else {
      streams_.push_back(stream);
    }
    node = reinterpret_cast<IsoNode*>(made);
  }
  if (r < 0 || node == nullptr) {
    problems.push_back({e.rel, std::string("libisofs cannot add it: ") + iso_error_to_msg(r)});
    return nullptr;
  }
  const bool folder = S_ISDIR(e.st.st_mode);
  Attributes(node, e.st, folder, !folder && IsMediumLauncher(e.rel));
  return node;
}

}  // namespace brenvale
