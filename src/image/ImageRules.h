// What a disc image of a medium can hold: ISO 9660 with Rock Ridge for Linux
// and Joliet for Windows, as libisofs writes them. Pure functions on names,
// sizes and labels, tested without a disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/Utf8.h"  // Utf16Length: Joliet counts names in UTF-16

namespace brenvale {

// Joliet names of up to 103 characters, as libisofs writes them when asked for
// long names (xorriso's -joliet-long). Windows reads them; Joliet's own 64
// would refuse many an ordinary document title.
inline constexpr std::size_t kJolietNameMax = 103;
// The volume label of each tree: Joliet holds 16 UCS-2 characters, ISO 9660
// 32 d-characters (A-Z, 0-9 and _).
inline constexpr std::size_t kJolietLabelMax = 16;
inline constexpr std::size_t kIsoLabelMax = 32;
// The largest file that one ISO 9660 extent holds: 4 GiB less one byte.
// Larger files need level 3's several extents, which not every reader joins.
inline constexpr std::uint64_t kMaxFileBytes = 0xFFFFFFFFu;
// The longest path that Windows programs open (MAX_PATH less its closing NUL),
// the drive "D:\" counted.
inline constexpr std::size_t kWindowsPathMax = 259;

// Why the Joliet tree cannot hold `name` (one name, no '/') as it is, or ""
// when it can: libisofs would otherwise change such a name without a word.
std::string JolietNameProblem(std::string_view name);

// Why Windows, which reads the disc's Joliet names, could not open a file of
// that name although the disc holds it, or "". Only for names that Joliet
// holds (no JolietNameProblem).
std::string WindowsNameProblem(std::string_view name);

// The name as Windows compares names: letter case ignored. Valid UTF-8 only.
std::string WindowsFold(std::string_view name);

// The volume label in the two trees. libisofs derives both from one text,
// `passed`: the ISO 9660 identifier by its d-character rule, cut to 32 bytes,
// and the Joliet one cut to 16 characters.
struct VolumeLabels {
  std::string passed;                // UTF-8, what libisofs is given
  std::string joliet;                // UTF-8, as Windows shows it
  std::string iso;                   // the ISO 9660 volume identifier
  std::string linuxLabel;            // UTF-8, as udev and so Linux desktops show it
  std::vector<std::string> changes;  // each way in which they differ from the label, in words
};
// `label` is valid UTF-8 with no blanks around it, not empty.
VolumeLabels MakeVolumeLabels(std::string_view label);

// Rock Ridge modes as recipients need them (the rules of mkisofs -r): readable
// by everyone, since their user is not the author's; executable by everyone
// where the folder gives anyone the exec bit; no write, set-id or sticky bits.
// `launcher`: one of the files at the medium's top that start the menu, which
// are executable whatever the folder says (a signing tool, a FAT copy or an
// archive may have taken the bit away, and without it the menu cannot start).
unsigned DiscMode(unsigned mode, bool folder, bool launcher = false);
// Whether `rel`, a path inside the medium, is one of those launchers.
bool IsMediumLauncher(std::string_view rel);

}  // namespace brenvale
