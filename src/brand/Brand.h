// An author's own artwork carried in the launcher's own file: the background
// picture (the BMP or PNG file's own bytes), the icon (ICO bytes), the
// web-site address and the application title, in one checked block. The
// Linux launcher carries it appended after its executable image; the exe
// carries it as a resource of its own, whose bytes are the same block. No toolkit, no OS call: the
// launchers, the brand command and the tests share it.
//
// Layout: [executable image][picture][icon][site][title][footer, 36 bytes]
// Footer, little-endian: title length, version, picture length, icon length,
// site length, CRC-32 of the payload, CRC-32 of the footer's first 24 bytes,
// "BRENVBRD". The first version had no title and a 32-byte footer (the same
// one without its first field, its own CRC over 20 bytes); it is still read,
// so that a launcher branded by an earlier release keeps its brand when it is
// branded again.
//
// A PNG picture needs no version of its own: the layout is the same, and the
// bytes say what they are (a BMP starts "BM", a PNG with its signature). A
// launcher of an earlier release decodes only BMP, but a new number would
// only make it throw the whole brand away (title, site and icon too) as
// damaged. What keeps a PNG from it is the writer, which knows the launcher
// it brands: the brand command gives a launcher without kShowsPngMark
// (picture/Picture.h) a BMP. Left at 2, a brand made now is still read, and
// kept, by an earlier brand command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvale {

// Empty members mean "the built-in one".
struct Brand {
  std::vector<unsigned char> picture;  // BMP or PNG file bytes
  std::vector<unsigned char> icon;     // ICO file bytes
  std::string site;                    // web-site address of the hotspots
  std::string title;                   // application title, UTF-8

  bool operator==(const Brand& o) const {
    return picture == o.picture && icon == o.icon && site == o.site && title == o.title;
  }
};

constexpr std::uint32_t kBrandVersion = 2;
constexpr std::size_t kBrandFooterSize = 36;
constexpr std::size_t kBrandFooterSizeV1 = 32;
constexpr std::size_t kMaxBrandPicture = 64u << 20;
constexpr std::size_t kMaxBrandIcon = 16u << 20;
constexpr std::size_t kMaxBrandSite = 2047;
// Characters, not bytes: a title names a product in any language, and must
// still fit a taskbar button and a box's caption.
constexpr std::size_t kMaxBrandTitle = 64;

std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0);

// An http or https address of printable ASCII without blanks: what the
// hotspots may hand to the desktop.
bool IsWebAddress(std::string_view site);

// Valid UTF-8 of 1 to kMaxBrandTitle characters, none of them a control
// character, and not only blanks: a title that every taskbar can show and no
// terminal or window manager takes for a command.
bool IsBrandTitle(std::string_view title);

// Payload and footer: appended to a bare executable image, or an exe's resource.
std::vector<unsigned char> EncodeBrand(const Brand& brand);

// What the end of a file holds. `data` is the whole file or any tail of it.
struct BrandScan {
  enum class State { kNone, kValid, kDamaged };
  State state = State::kNone;
  Brand brand;                // set when kValid
  std::size_t imageSize = 0;  // bytes of `data` before the brand (all of them when none)
};
BrandScan ScanBrand(const unsigned char* data, std::size_t size);

// The brand of a block that is the whole of `data`, as an exe's brand
// resource holds it; none when it is damaged, or when bytes lie in front of
// it (a block cut or patched into place).
std::optional<Brand> ReadBrandBlock(const unsigned char* data, std::size_t size);

// The brand at the end of an open file, reading only its tail; none when the
// file has none, cannot be read or its brand is damaged. C stdio: the
// launcher reads its own tail at every start, and iostreams would bring the
// whole locale machinery into the program. (How the file is opened is the
// platform's: platform/posix/BrandFile.h.)
std::optional<Brand> ReadBrandFrom(std::FILE* f);

}  // namespace brenvale
