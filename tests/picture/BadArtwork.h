// Small generators of pictures and icons that cost far more than their
// size: PNG files whose streams inflate to gigabytes, icons whose entries
// all name one image. Made in the test, a few kilobytes each, so that no
// such file is kept in the repository.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brenvale::test {

using Bytes = std::vector<unsigned char>;

inline void PutBig32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
}

inline Bytes PngChunk(const std::string& type, const Bytes& data) {
  Bytes c;
  PutBig32(c, static_cast<std::uint32_t>(data.size()));
  c.insert(c.end(), type.begin(), type.end());
  c.insert(c.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  PutBig32(c, static_cast<std::uint32_t>(crc));
  return c;
}

// `plain` as one zlib stream, followed by `zeros` more zero bytes in it
// (fed in pieces, so a gigabyte needs no gigabyte of memory).
inline Bytes Zlib(const Bytes& plain, std::uint64_t zeros = 0, int level = 9,
                  int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 15, 9, strategy);
  Bytes out;
  unsigned char buf[1 << 16];
  const Bytes block(1 << 20, 0);
  const auto feed = [&](const unsigned char* p, std::size_t n, int flush) {
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = buf;
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    } while (z.avail_out == 0);
  };
  feed(plain.data(), plain.size(), Z_NO_FLUSH);
  for (std::uint64_t left = zeros; left > 0;) {
    const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
    feed(block.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// The filtered rows of a w x h RGB picture at 8 bits (filter 0, a pattern).
inline Bytes RgbRows(std::uint32_t w, std::uint32_t h) {
  Bytes rows;
  for (std::uint32_t y = 0; y < h; ++y) {
    rows.push_back(0);
    for (std::uint32_t x = 0; x < 3 * w; ++x) rows.push_back(static_cast<unsigned char>(x * 7 + y));
  }
  return rows;
}

// A w x h RGB PNG with `before` (chunks) ahead of its pixel stream `idat`.
inline Bytes PngFile(std::uint32_t w, std::uint32_t h, const Bytes& idat,
                     const Bytes& before = {}) {
  Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBig32(header, w), PutBig32(header, h);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  for (const Bytes& part : {PngChunk("IHDR", header), before, PngChunk("IDAT", idat),
                            PngChunk("IEND", {})}) {
    f.insert(f.end(), part.begin(), part.end());
  }
  return f;
}

// `count` chunks of `type` ("zTXt", "iCCP" or "iTXt", compressed), each
// holding a stream of `inflated` zero bytes.
inline Bytes CompressedChunks(const std::string& type, int count, std::uint64_t inflated) {
  const Bytes stream = Zlib({}, inflated);
  Bytes all;
  for (int i = 0; i < count; ++i) {
    Bytes body = {'k', static_cast<unsigned char>('a' + i % 26), 0};
    if (type == "iTXt") {
      body.insert(body.end(), {1, 0, 'e', 'n', 0, 0});  // compressed, method, language, keyword
    } else {
      body.push_back(0);  // method
    }
    body.insert(body.end(), stream.begin(), stream.end());
    const Bytes c = PngChunk(type, body);
    all.insert(all.end(), c.begin(), c.end());
  }
  return all;
}

// One icon image: a 32-bit DIB of `side` pixels square, with its mask.
inline Bytes IconDib(int side) {
  Bytes d(40, 0);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(0, 40), put32(4, static_cast<std::uint32_t>(side)), put32(8, 2u * side);
  d[12] = 1, d[14] = 32;
  const std::size_t mask = (static_cast<std::size_t>(side) + 31) / 32 * 4;
  for (int i = 0; i < side * side; ++i) d.insert(d.end(), {0x40, 0x80, 0xC0, 0xFF});
  d.resize(d.size() + mask * side, 0);
  return d;
}

// An ICO whose `entries` directory entries all name the one image given.
inline Bytes IcoNamingOneImage(const Bytes& image, int entries) {
  Bytes ico = {0, 0, 1, 0, static_cast<unsigned char>(entries),
               static_cast<unsigned char>(entries >> 8)};
  const std::uint32_t offset = 6 + 16u * entries, size = static_cast<std::uint32_t>(image.size());
  for (int i = 0; i < entries; ++i) {
    ico.insert(ico.end(), {0, 0, 0, 0, 1, 0, 32, 0});
    for (std::uint32_t v : {size, offset}) {
      for (int k = 0; k < 4; ++k) ico.push_back(static_cast<unsigned char>(v >> (8 * k)));
    }
  }
  ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

}  // namespace brenvale::test
