#include "picture/Picture.h"

namespace brenvale {

Image OverBackground(Image img, const unsigned char background[3]) {
  if (img.depth != 4) return img;
  const std::size_t n = static_cast<std::size_t>(img.width) * img.height;
  // In place: each RGB triple is written behind the RGBA it came from.
  unsigned char* p = img.pixels.data();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char* s = p + 4 * i;
    const unsigned a = s[3];
    const unsigned char r = Over(s[0], a, background[0]);
    const unsigned char g = Over(s[1], a, background[1]);
    const unsigned char b = Over(s[2], a, background[2]);
    p[3 * i] = r, p[3 * i + 1] = g, p[3 * i + 2] = b;
  }
  img.pixels.resize(3 * n);
  img.pixels.shrink_to_fit();
  img.depth = 3;
  return img;
}

}  // namespace brenvale
