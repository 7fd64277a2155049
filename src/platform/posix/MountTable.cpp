// The file system a file lies on: /proc/self/mountinfo parsed, the mount that
// holds the file found, and a FUSE block device's own file system read from
// its udev record, since the mount table says only "fuseblk" there.
#include "platform/posix/MountTable.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace brenvale {
namespace {

// Mount points and sources escape blanks, tabs, newlines and backslashes as
// three octal digits (\040).
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && s.size() - i > 3 &&
        s.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
      out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool ParseNumber(std::string_view s, unsigned& value) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  value = 0;
  for (char c : s) value = value * 10 + static_cast<unsigned>(c - '0');
  return true;
}

// `path` lies at or below `mountPoint`.
bool Holds(const std::string& mountPoint, const std::string& path) {
  if (mountPoint == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

MediumFileSystem KindOfType(std::string_view type) {
  if (type == "vfat" || type == "msdos" || type == "fat" || type == "umsdos" || type == "fusefat") {
    return MediumFileSystem::Fat;
  }
  if (type == "exfat" || type == "exfat-fuse") return MediumFileSystem::ExFat;
  if (type == "ntfs" || type == "ntfs3" || type == "ntfs-3g" || type == "lowntfs-3g") {
    return MediumFileSystem::Ntfs;
  }
  return MediumFileSystem::Other;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const std::vector<std::string_view> f = Fields(line);
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // The type at least must follow the separator; the source may be missing.
    if (dash + 1 >= f.size()) continue;
    const std::size_t colon = f[2].find(':');
    MountEntry e;
    if (colon == std::string_view::npos || !ParseNumber(f[2].substr(0, colon), e.major) ||
        !ParseNumber(f[2].substr(colon + 1), e.minor)) {
      continue;
    }
    e.mountPoint = Unescape(f[4]);
    for (std::string_view options = f[5]; !options.empty();) {
      const std::size_t comma = options.find(',');
      if (options.substr(0, comma) == "noexec") e.noexec = true;
      options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
    }
    e.fsType = Unescape(f[dash + 1]);
    if (dash + 2 < f.size()) e.source = Unescape(f[dash + 2]);
    out.push_back(std::move(e));
  }
  return out;
}

const MountEntry* MountOf(const std::vector<MountEntry>& table, const std::string& path,
                          unsigned major, unsigned minor) {
  const MountEntry *ofDevice = nullptr, *holding = nullptr, *lastOfDevice = nullptr;
  // A later mount on the same point hides an earlier one: ">=" keeps the last.
  for (const MountEntry& e : table) {
    const bool device = e.major == major && e.minor == minor;
    if (device) lastOfDevice = &e;
    if (!Holds(e.mountPoint, path)) continue;
    if (device && (ofDevice == nullptr || e.mountPoint.size() >= ofDevice->mountPoint.size())) {
      ofDevice = &e;
    }
    if (holding == nullptr || e.mountPoint.size() >= holding->mountPoint.size()) holding = &e;
  }
  if (ofDevice != nullptr) return ofDevice;
  return lastOfDevice != nullptr ? lastOfDevice : holding;
}

MediumFileSystem FileSystemKind(const MountEntry& mount, std::string_view udevRecord) {
  const std::string_view type = mount.fsType;
  // FUSE names its driver after a dot: "fuse.fusefat", "fuseblk.ntfs-3g".
  for (std::string_view fuse : {"fuse.", "fuseblk."}) {
    if (type.substr(0, fuse.size()) == fuse) return KindOfType(type.substr(fuse.size()));
  }
  if (type == "fuseblk") {
    // ntfs-3g and exfat-fuse say only "fuseblk"; their device's record says what it holds.
    constexpr std::string_view kKey = "E:ID_FS_TYPE=";
    std::size_t at = 0;
    while (at < udevRecord.size()) {
      std::size_t end = udevRecord.find('\n', at);
      if (end == std::string_view::npos) end = udevRecord.size();
      const std::string_view line = udevRecord.substr(at, end - at);
      if (line.substr(0, kKey.size()) == kKey) return KindOfType(line.substr(kKey.size()));
      at = end + 1;
    }
    return MediumFileSystem::Other;
  }
  return KindOfType(type);
}

std::vector<MountEntry> ReadMountTable() {
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return ParseMountInfo(text.str());
}

const MountEntry* MountOfPath(const std::vector<MountEntry>& table, const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return nullptr;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return nullptr;
  const std::string resolved = real;
  std::free(real);
  return MountOf(table, resolved, major(st.st_dev), minor(st.st_dev));
}

MediumFileSystem FileSystemOf(const std::string& path, const std::vector<MountEntry>& table) {
  const MountEntry* mount = MountOfPath(table, path);
  if (mount == nullptr) return MediumFileSystem::Other;
  std::string udev;
  if (mount->fsType == "fuseblk") {
    std::ifstream in(
        "/run/udev/data/b" + std::to_string(mount->major) + ":" + std::to_string(mount->minor),
        std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    udev = text.str();
  }
  return FileSystemKind(*mount, udev);
}

MediumFileSystem FileSystemOf(const std::string& path) {
  return FileSystemOf(path, ReadMountTable());
}

}  // namespace brenvale
