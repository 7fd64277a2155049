// The window's picture as a device-independent bitmap.
#pragma once

#include <windows.h>

#include <vector>

namespace brenvale::win32 {

// The window's picture as GDI takes it: a header and the bits it describes,
// the brand's converted here and held for as long as the window is made.
struct DibPicture {
  BITMAPINFO brandInfo{};
  std::vector<unsigned char> brandBits;
  const BITMAPINFO* info = nullptr;  // nullptr: no picture, the window's colour shows
  const void* bits = nullptr;
};

}  // namespace brenvale::win32
