#include "checker/Launchers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "brand/PeResources.h"
#include "brand/ResourceIds.h"
#include "menu/Geometry.h"
#include "menu/Look.h"
#include "platform/posix/BrandFile.h"
#include "platform/posix/Paths.h"
#include "text/Bytes.h"

namespace brenvale {
namespace {

// The exe as built is well under this; a brand adds at most its picture and icon.
constexpr off_t kMaxExeBytes = 256 << 20;
constexpr std::uint16_t kRtBitmap = 2;

// BITMAPINFOHEADER's width and height (a bottom-up picture has a positive
// height, a top-down one a negative one).
TSize DibSize(const unsigned char* p, std::size_t size) {
  if (size < 12 || U32(p) < 12) return {};
  const auto width = static_cast<std::int32_t>(U32(p + 4));
  const auto height = static_cast<std::int32_t>(U32(p + 8));
  if (width <= 0 || height == 0 || height == INT32_MIN) return {};
  return {width, height < 0 ? -height : height};
}

// The file's bytes; false when it is no regular file or cannot be read whole.
bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes) {
  // Without blocking: a named pipe in the launcher's place must not hold the check.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxExeBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    while (have < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    ok = have == bytes.size();
  }
  close(fd);
  return ok;
}

LauncherLook FromBrand(LauncherLook look, std::optional<Brand> brand) {
  if (!brand) return look;
  look.branded = true;
  if (!brand->picture.empty()) {
    look.picture = PictureFileSize(brand->picture.data(), brand->picture.size());
  }
  if (!brand->title.empty()) look.title = brand->title;
  look.brand = std::move(brand);
  return look;
}

}  // namespace

TSize PictureFileSize(const unsigned char* p, std::size_t size) {
  if (size >= 26 && p[0] == 'B' && p[1] == 'M') return DibSize(p + 14, size - 14);
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 24 && std::equal(kPng, kPng + 8, p) && std::equal(p + 12, p + 16, "IHDR")) {
    auto be = [](const unsigned char* q) {
      return static_cast<std::int32_t>((std::uint32_t{q[0]} << 24) | (std::uint32_t{q[1]} << 16) |
                                       (std::uint32_t{q[2]} << 8) | q[3]);
    };
    const std::int32_t w = be(p + 16), h = be(p + 20);
    if (w > 0 && h > 0) return {w, h};
  }
  return {};
}

LauncherLook LinuxLauncherLook(const std::string& path) {
  LauncherLook look;
  look.picture = {geometry::kWindowWidth, geometry::kWindowHeight};
  look.title = look::kDefaultTitle;
  return FromBrand(std::move(look), ReadBrandFile(path));
}

LauncherLook WindowsLauncherLook(const std::string& path) {
  LauncherLook look;
  look.title = look::kDefaultTitle;
  // The built-in picture is the Linux launcher's; its resource, where there, tells its size.
  look.picture = {geometry::kWindowWidth, geometry::kWindowHeight};
  bool ownPicture = false;
  std::vector<unsigned char> bytes;
  if (!ReadWhole(path, bytes)) {
    look.damaged = "it cannot be read whole";
    return look;
  }
  std::string error;
  const std::optional<std::vector<pe::Resource>> resources = pe::ReadResources(bytes, error);
  if (!resources) {
    look.damaged = error;
    return look;
  }
  std::optional<Brand> brand;
  for (const pe::Resource& r : *resources) {
    if (r.type.IsName() || r.name.IsName()) continue;
    if (r.type.id == kRtBitmap && r.name.id == kBackgroundId && !ownPicture) {
      look.picture = DibSize(r.data.data(), r.data.size());
      ownPicture = true;
    } else if (r.type.id == pe::kRtRcData && r.name.id == kBrandId && !brand) {
      // A damaged block is no brand: the window shows the built-in artwork.
      brand = ReadBrandBlock(r.data.data(), r.data.size());
    }
  }
  return FromBrand(std::move(look), std::move(brand));
}

std::optional<Brand> WindowsBrandOfAnotherSize(const std::string& folder) {
  const std::string exe = ResolveCase(folder + "brenvale.exe");
  if (!IsRegularFile(exe)) return std::nullopt;
  const LauncherLook windows = WindowsLauncherLook(exe);
  const LauncherLook own = LinuxLauncherLook(ResolveCase(folder + "brenvale"));
  if (!windows.damaged.empty() || windows.picture.Width == 0 ||
      (windows.picture.Width == own.picture.Width &&
       windows.picture.Height == own.picture.Height)) {
    return std::nullopt;
  }
  return windows.brand ? windows.brand : Brand();
}

}  // namespace brenvale
