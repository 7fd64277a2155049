// An author's own artwork carried in the launcher's own file: the background
// picture (BMP bytes), the icon (ICO bytes) and the web-site address, appended
// after the executable image with a checked trailer. No toolkit, no OS call:
// the launchers, the brand command and the tests share it.
//
// File layout: [executable image][picture][icon][site][footer, 32 bytes]
// Footer, little-endian: version, picture length, icon length, site length,
// CRC-32 of the payload, CRC-32 of the footer's first 20 bytes, "BRENVBRD".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvale {

// Empty members mean "the built-in one".
struct Brand {
  std::vector<unsigned char> picture;  // BMP file bytes
  std::vector<unsigned char> icon;     // ICO file bytes
  std::string site;                    // web-site address of the hotspots

  bool operator==(const Brand& o) const {
    return picture == o.picture && icon == o.icon && site == o.site;
  }
};

constexpr std::uint32_t kBrandVersion = 1;
constexpr std::size_t kBrandFooterSize = 32;
constexpr std::size_t kMaxBrandPicture = 64u << 20;
constexpr std::size_t kMaxBrandIcon = 16u << 20;
constexpr std::size_t kMaxBrandSite = 2047;

std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0);

// An http or https address of printable ASCII without blanks: what the
// hotspots may hand to the desktop.
bool IsWebAddress(std::string_view site);

// Payload and footer, to be appended to a bare executable image.
std::vector<unsigned char> EncodeBrand(const Brand& brand);

// What the end of a file holds. `data` is the whole file or any tail of it.
struct BrandScan {
  enum class State { kNone, kValid, kDamaged };
  State state = State::kNone;
  Brand brand;                // set when kValid
  std::size_t imageSize = 0;  // bytes of `data` before the brand (all of them when none)
};
BrandScan ScanBrand(const unsigned char* data, std::size_t size);

// The brand of a file, reading only its tail; none when the file has none,
// cannot be read or its brand is damaged.
std::optional<Brand> ReadBrandFile(const std::string& file);

}  // namespace brenvale
