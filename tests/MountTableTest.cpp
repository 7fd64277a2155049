// The file system of a folder as the mount table tells it, on mount tables
// written as a desktop's kernel writes them (tests/checker/mountinfo/).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/posix/MountTable.h"

namespace brenvale {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(BRENVALE_SOURCE_DIR "/tests/checker/mountinfo/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* Name(MediumFileSystem k) {
  switch (k) {
    case MediumFileSystem::Fat:
      return "FAT";
    case MediumFileSystem::ExFat:
      return "exFAT";
    case MediumFileSystem::Ntfs:
      return "NTFS";
    case MediumFileSystem::Other:
      break;
  }
  return "other";
}

TEST(MountTable, FileSystemOfAFileOnEachKindOfStick) {
  const std::vector<MountEntry> table = ParseMountInfo(Fixture("desktop.txt"));
  ASSERT_EQ(table.size(), 15u);
  EXPECT_EQ(table[4].mountPoint, "/home/ann/Work Sticks");  // \040 is a blank
  struct Case {
    const char* path;
    unsigned major, minor;
    const char* udev;  // the device's udev record, "" for none
    const char* type;  // of the mount found
    MediumFileSystem kind;
  } cases[] = {
      {"/home/ann/medium/brenvale", 259, 2, "", "ext4", MediumFileSystem::Other},
      {"/boot/efi/EFI/x", 259, 1, "", "vfat", MediumFileSystem::Fat},
      {"/media/ann/FAT STICK/brenvale", 8, 17, "", "vfat", MediumFileSystem::Fat},
      // FAT through FUSE: statfs says only FUSE here.
      {"/media/ann/FUSEFAT/brenvale", 0, 61, "", "fuse.fusefat", MediumFileSystem::Fat},
      {"/media/ann/EXFAT/tools/about.sh", 8, 49, "", "exfat", MediumFileSystem::ExFat},
      {"/media/ann/NTFS3/brenvale", 8, 65, "", "ntfs3", MediumFileSystem::Ntfs},
      // ntfs-3g and exfat-fuse: fuseblk on the device, whose record names the file system.
      {"/media/ann/Windows/brenvale", 8, 81, "udev-ntfs.txt", "fuseblk", MediumFileSystem::Ntfs},
      {"/media/ann/EXFUSE/brenvale", 8, 97, "udev-exfat.txt", "fuseblk", MediumFileSystem::ExFat},
      {"/media/ann/EXFUSE/brenvale", 8, 97, "udev-vfat.txt", "fuseblk", MediumFileSystem::Fat},
      {"/media/ann/EXFUSE/brenvale", 8, 97, "", "fuseblk", MediumFileSystem::Other},
      {"/media/ann/FUSE3/brenvale", 0, 71, "", "fuseblk.ntfs-3g", MediumFileSystem::Ntfs},
      {"/home/ann/disc/brenvale", 0, 70, "", "fuse.fuseiso", MediumFileSystem::Other},
      {"/mnt/image/brenvale", 7, 0, "", "iso9660", MediumFileSystem::Other},
      // A folder of the FAT stick bound elsewhere: found by its device.
      {"/home/ann/stick-docs/a.txt", 8, 17, "", "vfat", MediumFileSystem::Fat},
      // A prefix of a mount point's name is not inside it.
      {"/media/ann/EXFATS/x", 259, 2, "", "ext4", MediumFileSystem::Other},
      // A blank in the mount point.
      {"/home/ann/Work Sticks/x", 0, 39, "", "tmpfs", MediumFileSystem::Other},
  };
  for (const Case& c : cases) {
    const MountEntry* m = MountOf(table, c.path, c.major, c.minor);
    ASSERT_NE(m, nullptr) << c.path;
    EXPECT_EQ(m->fsType, c.type) << c.path;
    const std::string udev = *c.udev != '\0' ? Fixture(c.udev) : std::string();
    EXPECT_STREQ(Name(FileSystemKind(*m, udev)), Name(c.kind)) << c.path << " " << c.udev;
  }
}

// Each escape the kernel writes (blank, tab, newline, backslash: the last
// with a first digit other than 0), at the start and at the very end of a
// field; and what is no escape (a digit past 7, too few digits) kept as it stands.
TEST(MountTable, EveryEscapeOfAMountPointAndSource) {
  struct Case {
    const char* field;
    const char* decoded;
  } cases[] = {
      {"/media/a\\040b", "/media/a b"},
      {"/media/a\\011b", "/media/a\tb"},
      {"/media/a\\012b", "/media/a\nb"},
      {"/media/a\\134b", "/media/a\\b"},
      {"\\040/media", " /media"},
      {"/media/end\\040", "/media/end "},    // the escape's last digit is the field's last byte
      {"/media/end\\04", "/media/end\\04"},  // one digit short at the end
      {"/media/a\\089", "/media/a\\089"},    // not octal
      {"/media/a\\\\134", "/media/a\\\\"},   // a backslash before an escaped one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string line =
        std::string("36 35 8:17 / ") + c.field + " rw - vfat " + c.field + " rw\n";
    const std::vector<MountEntry> table = ParseMountInfo(line);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].mountPoint, c.decoded);
    EXPECT_EQ(table[0].source, c.decoded);
  }
}

TEST(MountTable, DamagedLinesAndHiddenMounts) {
  const std::vector<MountEntry> table = ParseMountInfo(Fixture("damaged.txt"));
  // No mount, a device that is no number and a line without "-" are left out.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[3].fsType, "ntfs3");
  EXPECT_EQ(table[3].source, "");
  struct Case {
    const char* path;
    unsigned major, minor;
    const char* type;
  } cases[] = {
      // The exFAT stick mounted over the FAT one's mount point: the device tells.
      {"/media/ann/STICK/brenvale", 8, 49, "exfat"},
      {"/media/ann/STICK/brenvale", 8, 17, "vfat"},
      // A device the table does not list: the last mount at the longest point.
      {"/media/ann/STICK/brenvale", 0, 99, "exfat"},
      {"/srv/x", 0, 99, "ext4"},
  };
  for (const Case& c : cases) {
    const MountEntry* m = MountOf(table, c.path, c.major, c.minor);
    ASSERT_NE(m, nullptr) << c.path;
    EXPECT_EQ(m->fsType, c.type) << c.path << " " << c.major << ":" << c.minor;
  }
  EXPECT_EQ(MountOf(table, "relative/path", 0, 99), nullptr);
  EXPECT_TRUE(ParseMountInfo("").empty());
}

}  // namespace
}  // namespace brenvale
