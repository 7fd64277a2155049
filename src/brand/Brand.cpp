// The brand trailer: encoding, and a parse that checks every length against
// the bytes at hand before it reads them, so that no file can make it crash.
#include "brand/Brand.h"

#include "text/Bytes.h"
#include "text/Case.h"
#include "text/Fields.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace brenvale {
namespace {

// Eight characters without a terminating zero, so sizeof is the length to compare and copy.
constexpr char kMagic[8] = {'B', 'R', 'E', 'N', 'V', 'B', 'R', 'D'};

// The fields of either footer version, once decoded. The lengths stand in payload order, and
// ReadFooter caps each of them before Payload is used, so their sum cannot overflow.
struct Footer {
  std::size_t size = kBrandFooterSize;  // the first version's is shorter
  std::size_t picture = 0, icon = 0, site = 0, title = 0;
  std::uint32_t payloadCrc = 0;
  std::size_t Payload() const { return picture + icon + site + title; }
};

// The footer after the payload, each check sum over the fields before it.
// The first version's has no title; in both the version lies 32 bytes from
// the end, which is how a reader tells them apart.
struct FooterV1 {
  static constexpr std::size_t kSize = kBrandFooterSizeV1;
  static constexpr Field Version{0, 4};
  static constexpr Field PictureSize{4, 4};
  static constexpr Field IconSize{8, 4};
  static constexpr Field SiteSize{12, 4};
  static constexpr Field PayloadCrc{16, 4};
  static constexpr Field FooterCrc{20, 4};
  static constexpr Field Magic{24, 8};
};
// The title length sits in front, so each later field moves by 4 while its distance from the end
// stays the same. FooterCrc now covers 24 bytes instead of 20.
struct FooterV2 {
  static constexpr std::size_t kSize = kBrandFooterSize;
  static constexpr Field TitleSize{0, 4};
  static constexpr Field Version{4, 4};
  static constexpr Field PictureSize{8, 4};
  static constexpr Field IconSize{12, 4};
  static constexpr Field SiteSize{16, 4};
  static constexpr Field PayloadCrc{20, 4};
  static constexpr Field FooterCrc{24, 4};
  static constexpr Field Magic{28, 8};
};
static_assert(FooterV1::Magic.End() == FooterV1::kSize && FooterV2::Magic.End() == FooterV2::kSize);
// ReadFooter reads the version before it knows the layout, so both must hold it at the same
// distance from the end: 32 - 0 = 36 - 4.
static_assert(FooterV1::kSize - FooterV1::Version.offset ==
              FooterV2::kSize - FooterV2::Version.offset);
static_assert(FooterV2::Magic.width == sizeof kMagic);

// Reads what both layouts share. The title length is left to the caller, as FooterV1 has no such
// field.
template <class Layout>
void ReadSizes(const unsigned char* footer, Footer& f) {
  f.size = Layout::kSize;
  f.picture = Get(footer, Layout::PictureSize);
  f.icon = Get(footer, Layout::IconSize);
  f.site = Get(footer, Layout::SiteSize);
  f.payloadCrc = Get(footer, Layout::PayloadCrc);
}

template <class Layout>
bool FooterCrcHolds(const unsigned char* footer) {
  return Get(footer, Layout::FooterCrc) == Crc32(footer, Layout::FooterCrc.offset);
}

// The footer at the end of `data`: kNone without the magic, kDamaged when the
// magic is there but the rest cannot be trusted.
BrandScan::State ReadFooter(const unsigned char* data, std::size_t size, Footer& f) {
  if (size < FooterV1::kSize) return BrandScan::State::kNone;
  const unsigned char* end = data + size;
  if (std::memcmp(end - sizeof kMagic, kMagic, sizeof kMagic) != 0) return BrandScan::State::kNone;
  const unsigned char* v1 = end - FooterV1::kSize;
  // Read before any check sum is verified, because the version decides which bytes the check sum
  // covers. Here the 32 bytes are known to be there.
  const std::uint32_t version = Get(v1, FooterV1::Version);
  if (version == 1) {
    if (!FooterCrcHolds<FooterV1>(v1)) return BrandScan::State::kDamaged;
    ReadSizes<FooterV1>(v1, f);
    // With a title length of 0 the shared code in ScanBrand yields an empty title, which stands
    // for the built-in one.
    f.title = 0;
  } else if (version == kBrandVersion && size >= FooterV2::kSize) {
    const unsigned char* v2 = end - FooterV2::kSize;
    if (!FooterCrcHolds<FooterV2>(v2)) return BrandScan::State::kDamaged;
    ReadSizes<FooterV2>(v2, f);
    f.title = Get(v2, FooterV2::TitleSize);
  } else {
    return BrandScan::State::kDamaged;
  }
  // These limits hold before a length is added up or used to size a buffer. The title's is in
  // bytes: 64 characters of up to 4 UTF-8 bytes make 256.
  if (f.picture > kMaxBrandPicture || f.icon > kMaxBrandIcon || f.site > kMaxBrandSite ||
      f.title > 4 * kMaxBrandTitle) {
    return BrandScan::State::kDamaged;
  }
  // Valid speaks for the footer alone; whether the payload fits and matches its check sum is for
  // ScanBrand to find out.
  return BrandScan::State::kValid;
}

}  // namespace

// The common reflected CRC-32, as in zlib and PNG, taken a byte at a time through a table built on
// the first call. Passing an earlier result as `crc` continues it over further data, since the
// inversion at the start undoes the one at the end. No data returns `crc` unchanged.
std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool IsWebAddress(std::string_view site) {
  // Something after the scheme's "//".
  auto startsWith = [&](std::string_view prefix) {
    return site.size() > prefix.size() && StartsWithIgnoreCase(site, prefix);
  };
  if (site.size() > kMaxBrandSite || !(startsWith("http://") || startsWith("https://"))) {
    return false;
  }
  for (const char c : site) {
    // Bytes from 0x80 up are refused whether char is signed (negative, so below a blank) or
    // unsigned (above '~').
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

bool IsBrandTitle(std::string_view title) {
  if (!IsValidUtf8(title)) return false;
  const std::u32string characters = CodePoints(title);
  bool visible = false;
  for (const char32_t c : characters) {
    // C0 controls and DEL, C1 controls (U+0080 to U+009F), and the line and
    // paragraph separators, which break a caption's one line.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029) return false;
    if (c != ' ' && c != 0xA0) visible = true;  // not a blank or NBSP
  }
  // Counts code points, so 64 characters of three bytes each (192 bytes) pass. An empty title
  // fails because nothing in it is visible.
  return visible && characters.size() <= kMaxBrandTitle;
}

// Nothing is checked here: the caller must keep to the limits and to IsWebAddress and
// IsBrandTitle, or ScanBrand will call the block damaged.
std::vector<unsigned char> EncodeBrand(const Brand& brand) {
  std::vector<unsigned char> out;
  out.reserve(brand.picture.size() + brand.icon.size() + brand.site.size() + brand.title.size() +
              kBrandFooterSize);
  out.insert(out.end(), brand.picture.begin(), brand.picture.end());
  out.insert(out.end(), brand.icon.begin(), brand.icon.end());
  out.insert(out.end(), brand.site.begin(), brand.site.end());
  out.insert(out.end(), brand.title.begin(), brand.title.end());
  // Taken while `out` holds just the payload, before the footer is added.
  const std::uint32_t payloadCrc = Crc32(out.data(), out.size());
  const std::size_t footer = out.size();
  out.resize(footer + FooterV2::kSize);
  Set(out, footer, FooterV2::TitleSize, static_cast<std::uint32_t>(brand.title.size()));
  Set(out, footer, FooterV2::Version, kBrandVersion);
  Set(out, footer, FooterV2::PictureSize, static_cast<std::uint32_t>(brand.picture.size()));
  Set(out, footer, FooterV2::IconSize, static_cast<std::uint32_t>(brand.icon.size()));
  Set(out, footer, FooterV2::SiteSize, static_cast<std::uint32_t>(brand.site.size()));
  Set(out, footer, FooterV2::PayloadCrc, payloadCrc);
  // Has to come after the other fields are set, as it sums the 24 bytes in front of it.
  Set(out, footer, FooterV2::FooterCrc, Crc32(out.data() + footer, FooterV2::FooterCrc.offset));
  std::memcpy(out.data() + footer + FooterV2::Magic.offset, kMagic, sizeof kMagic);
  return out;
}

BrandScan ScanBrand(const unsigned char* data, std::size_t size) {
  BrandScan scan;
  scan.imageSize = size;
  Footer f;
  scan.state = ReadFooter(data, size, f);
  if (scan.state != BrandScan::State::kValid) return scan;
  // Damaged until proven otherwise: each early return below reports that, with an empty brand and
  // imageSize still the whole size.
  scan.state = BrandScan::State::kDamaged;
  // Compared by subtraction, which cannot wrap because ReadFooter found at least f.size bytes.
  if (f.Payload() > size - f.size) return scan;
  // For 1000 bytes with a 36-byte footer and a payload of 175, the brand starts at 789, and that
  // is also the size of the image before it.
  const std::size_t start = size - f.size - f.Payload();
  const unsigned char* p = data + start;
  if (Crc32(p, f.Payload()) != f.payloadCrc) return scan;
  Brand b;
  b.picture.assign(p, p + f.picture);
  b.icon.assign(p + f.picture, p + f.picture + f.icon);
  b.site.assign(reinterpret_cast<const char*>(p + f.picture + f.icon), f.site);
  b.title.assign(reinterpret_cast<const char*>(p + f.picture + f.icon + f.site), f.title);
  // An empty site or title means the built-in one and would fail these checks, so it skips them.
  if (!b.site.empty() && !IsWebAddress(b.site)) return scan;
  if (!b.title.empty() && !IsBrandTitle(b.title)) return scan;
  scan.state = BrandScan::State::kValid;
  scan.brand = std::move(b);
  scan.imageSize = start;
  return scan;
}

std::optional<Brand> ReadBrandBlock(const unsigned char* data, std::size_t size) {
  BrandScan scan = ScanBrand(data, size);
  if (scan.state != BrandScan::State::kValid || scan.imageSize != 0) return std::nullopt;
  return std::move(scan.brand);
}

std::optional<Brand> ReadBrandFrom(std::FILE* f) {
  auto readAt = [f](long long from, std::vector<unsigned char>& out) {
    // A short read counts as a failure, so `out` is either filled completely or not used.
    return fseeko(f, static_cast<off_t>(from), SEEK_SET) == 0 &&
           std::fread(out.data(), 1, out.size(), f) == out.size();
  };
  if (fseeko(f, 0, SEEK_END) != 0) return std::nullopt;
  const long long end = ftello(f);
  // Also catches the -1 of a failed ftello.
  if (end < static_cast<long long>(kBrandFooterSizeV1)) return std::nullopt;
  // A file of 32 to 35 bytes can still hold a first-version footer, so the tail may be shorter
  // than 36.
  std::vector<unsigned char> tail(
      std::min(static_cast<std::size_t>(end), static_cast<std::size_t>(kBrandFooterSize)));
  if (!readAt(end - static_cast<long long>(tail.size()), tail)) return std::nullopt;
  Footer footer;
  if (ReadFooter(tail.data(), tail.size(), footer) != BrandScan::State::kValid) return std::nullopt;
  const auto want = static_cast<long long>(footer.Payload() + footer.size);
  // Must precede the resize and the seek: a footer may claim more bytes than the file has.
  if (want > end) return std::nullopt;
  tail.resize(static_cast<std::size_t>(want));
  if (!readAt(end - want, tail)) return std::nullopt;
  // The first read served to learn the length; this one checks the footer again together with the
  // payload.
  BrandScan scan = ScanBrand(tail.data(), tail.size());
  if (scan.state != BrandScan::State::kValid) return std::nullopt;
  return std::move(scan.brand);
}

}  // namespace brenvale
