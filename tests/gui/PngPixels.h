// A PNG's pixels, for tests that compare a picture file with a window.
#pragma once

#include <png.h>

#include <string>
#include <vector>

namespace brenvale::test {

// A PNG as 0xRRGGBB values, row by row; empty when it cannot be read.
inline std::vector<unsigned long> ReadPng(const std::string& path, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<unsigned long> out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return out;
  w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.push_back((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
  }
  return out;
}

}  // namespace brenvale::test
