// What each launcher of the folder shows of its own: the picture's size,
// which is the window's, and the title, from its brand (the Linux
// launcher's trailer, the exe's brand resource) or, unbranded, the built-in
// ones that it carries.
#pragma once

#include <optional>
#include <string>

#include "brand/Brand.h"
#include "menu/FormSurface.h"

namespace brenvale {

struct LauncherLook {
  bool branded = false;
  TSize picture;      // {0, 0} where it cannot be told
  std::string title;  // UTF-8
  std::optional<Brand> brand;
  // The exe cannot be read as a Windows program: why (Windows will not start it).
  std::string damaged;
};

// The width and height a BMP or PNG file's header gives; {0, 0} for other bytes.
TSize PictureFileSize(const unsigned char* data, std::size_t size);

// The Linux launcher `path`: its trailer's brand, else the built-in artwork.
LauncherLook LinuxLauncherLook(const std::string& path);
// The Windows launcher `path`: its brand resource, else its own built-in
// picture resource and the built-in title.
LauncherLook WindowsLauncherLook(const std::string& path);

// The Windows launcher's brand (empty: the built-in artwork) where its window
// is of another size than the Linux launcher's in `folder` (ending in '/'),
// so that its layout is its own; none where there is no exe, it cannot be
// read, or both windows are of one size.
std::optional<Brand> WindowsBrandOfAnotherSize(const std::string& folder);

}  // namespace brenvale
