// The file system a file lies on, read from the mount table. statfs's type
// says only "FUSE" for every FUSE mount, so a FAT stick mounted through
// fusefat, or an exFAT or NTFS one through their FUSE drivers, look alike
// there; the mount table names the driver, and for a FUSE block device
// (fuseblk) the device's own udev record names the file system on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenvale {

enum class MediumFileSystem { Other, Fat, ExFat, Ntfs };

struct MountEntry {
  unsigned major = 0, minor = 0;  // the device of the mounted file system
  std::string mountPoint;         // unescaped
  std::string fsType;             // "vfat", "fuse.fusefat", "fuseblk", ...
  std::string source;             // "/dev/sdb1", ...
  bool noexec = false;            // mounted with noexec: no file on it runs as a program
};

// The lines of /proc/self/mountinfo; lines that do not parse are left out.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The mount a file on device major:minor at the absolute path `path` (its
// links resolved) belongs to: of the entries of its device the one whose
// mount point holds the path most closely, else the last entry of its device
// (a bind mount of a folder inside it), else the longest mount point that
// holds the path; null when none does.
const MountEntry* MountOf(const std::vector<MountEntry>& table, const std::string& path,
                          unsigned major, unsigned minor);

// What the file system is for the people who get the medium. `udevRecord`:
// the text of the device's udev record (/run/udev/data/bMAJOR:MINOR), which
// a fuseblk mount needs, as its type does not name its driver; may be empty.
MediumFileSystem FileSystemKind(const MountEntry& mount, std::string_view udevRecord);

// The platform's part: the file system `path` lies on, from this process's
// mount table; Other where it cannot be told.
MediumFileSystem FileSystemOf(const std::string& path);

// This process's mount table.
std::vector<MountEntry> ReadMountTable();
// The mount `path` (which must exist) lies on in `table`; null where none holds it.
const MountEntry* MountOfPath(const std::vector<MountEntry>& table, const std::string& path);
// FileSystemOf with the mount looked up in `table`.
MediumFileSystem FileSystemOf(const std::string& path, const std::vector<MountEntry>& table);

}  // namespace brenvale
