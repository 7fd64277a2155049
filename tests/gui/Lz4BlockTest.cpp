// The LZ4 blocks the faces are carried in: what the build packs unpacks to
// the same bytes, the reference tool reads our blocks and we read its, and a
// damaged block is refused without reading or writing past either buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../tools/Lz4Pack.h"
#include "ui/fltk/Lz4Block.h"

namespace {

using brenvale::resources::Lz4Unpack;
using brenvale::tools::Lz4Pack;
using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Into a buffer of its own, of exactly `size` bytes: one reused from a larger
// case would hide a write past the end from the sanitizers in its spare room.
bool Unpacks(const Bytes& block, Bytes& out, std::size_t size) {
  Bytes fresh(size, 0);
  const bool ok = Lz4Unpack(block.data(), block.size(), fresh.data(), fresh.size());
  out = std::move(fresh);
  return ok;
}

struct Case {
  const char* what;
  Bytes bytes;
};

std::vector<Case> Cases() {
  std::mt19937 random(7);
  Bytes noise(70000);
  for (auto& b : noise) b = static_cast<unsigned char>(random());
  // A run repeated at the farthest distance an offset reaches, and one past it.
  Bytes far(65535 + 64), tooFar(65536 + 64);
  for (std::size_t i = 0; i < 64; ++i) {
    far[i] = far[65535 + i] = tooFar[i] = tooFar[65536 + i] = noise[i];
  }
  std::vector<Case> cases = {
      {"nothing", {}},
      {"one byte", {42}},
      {"twelve bytes, all alike", Bytes(12, 'a')},
      {"thirteen bytes, all alike", Bytes(13, 'a')},
      {"a long run (lengths past 255 in many bytes)", Bytes(100000, 'z')},
      {"noise (long literal runs)", noise},
      {"a match 65535 bytes back", far},
      {"a repeat 65536 bytes back", tooFar},
  };
  for (const char* face : {"LiberationSans-Regular", "LiberationSans-Bold", "tahoma"}) {
    cases.push_back(
        {face, ReadFile(std::string(BRENVALE_SOURCE_DIR) + "/resources/fonts/" + face + ".ttf")});
  }
  return cases;
}

TEST(Lz4Block, WhatIsPackedUnpacksToTheSameBytes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const Bytes block = Lz4Pack(c.bytes);
    Bytes out;
    ASSERT_TRUE(Unpacks(block, out, c.bytes.size()));
    EXPECT_EQ(out, c.bytes);
    // A buffer of another size is refused: the size is part of the check.
    EXPECT_FALSE(Unpacks(block, out, c.bytes.size() + 1));
    if (!c.bytes.empty()) {
      EXPECT_FALSE(Unpacks(block, out, c.bytes.size() - 1));
    }
  }
}

TEST(Lz4Block, TheFacesGetSmaller) {
  // What carrying them packed is for: a third less of the program to read.
  for (const Case& c : Cases()) {
    if (std::string(c.what).find("Liberation") == std::string::npos &&
        std::string(c.what) != "tahoma")
      continue;
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.bytes.size(), 10000u);
    EXPECT_LT(Lz4Pack(c.bytes).size(), c.bytes.size() * 3 / 4);
  }
}

// The reference tool's legacy frame holds plain blocks: a magic number, then
// each block after its size.
Bytes Legacy(const Bytes& block) {
  Bytes frame = {0x02, 0x21, 0x4c, 0x18};
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<unsigned char>(block.size() >> (8 * i)));
  frame.insert(frame.end(), block.begin(), block.end());
  return frame;
}

TEST(Lz4Block, TheReferenceToolReadsOursAndWeReadItsOwn) {
  const std::string dir = ::testing::TempDir();
  const std::string face = std::string(BRENVALE_SOURCE_DIR) + "/resources/fonts/tahoma.ttf";
  const Bytes bytes = ReadFile(face);
  const Bytes frame = Legacy(Lz4Pack(bytes));
  const std::string ours = dir + "/ours.lz4", back = dir + "/back", theirs = dir + "/theirs.lz4";
  std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(frame.data()),
                                              static_cast<std::streamsize>(frame.size()));
  ASSERT_EQ(std::system(("lz4 -d -f -q '" + ours + "' '" + back + "'").c_str()), 0);
  EXPECT_EQ(ReadFile(back), bytes);

  ASSERT_EQ(std::system(("lz4 -l -12 -f -q '" + face + "' '" + theirs + "'").c_str()), 0);
  const Bytes theirFrame = ReadFile(theirs);
  ASSERT_GT(theirFrame.size(), 8u);
  const std::size_t size = theirFrame[4] | theirFrame[5] << 8 | theirFrame[6] << 16 |
                           static_cast<std::size_t>(theirFrame[7]) << 24;
  ASSERT_EQ(size, theirFrame.size() - 8);  // one block: the face is under its 8 MB
  Bytes out;
  ASSERT_TRUE(Unpacks(Bytes(theirFrame.begin() + 8, theirFrame.end()), out, bytes.size()));
  EXPECT_EQ(out, bytes);
}

TEST(Lz4Block, DamagedBlocksAreRefused) {
  const Bytes text(ReadFile(std::string(BRENVALE_SOURCE_DIR) + "/resources/fonts/tahoma.ttf"));
  const Bytes block = Lz4Pack(Bytes(text.begin(), text.begin() + 4000));
  Bytes out;
  // Every block cut short: each is refused (exact buffers let the sanitizer
  // build see any read or write past them).
  for (std::size_t n = 0; n < block.size(); ++n) {
    Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Unpacks(cut, out, 4000)) << "cut to " << n;
  }
  const struct {
    const char* what;
    Bytes block;
    std::size_t size;
  } bad[] = {
      {"an offset of 0", {0x10, 'a', 0x00, 0x00, 0x00}, 5},
      {"an offset before the start", {0x10, 'a', 0x02, 0x00, 0x00}, 5},
      {"literals past the end of the block", {0x50, 'a', 'b'}, 5},
      {"a match past the end of the output", {0x1f, 'a', 0x01, 0x00, 0xff, 0x10}, 100},
      {"literals past the end of the output", {0x30, 'a', 'b', 'c'}, 2},
      {"a length cut short", {0xf0, 0xff}, 300},
      {"an offset cut short", {0x10, 'a', 0x01}, 5},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_FALSE(Unpacks(b.block, out, b.size));
  }
}

// Each bound at its edge, taken, and one past it, refused.
TEST(Lz4Block, BoundsAtTheirEdgeAndOnePast) {
  const struct {
    const char* what;
    Bytes block;
    std::size_t size;
    const char* unpacked;  // nullptr: refused
  } cases[] = {
      {"literals that fill the output", {0x30, 'a', 'b', 'c'}, 3, "abc"},
      {"literals one past the output", {0x30, 'a', 'b', 'c'}, 2, nullptr},
      {"a match that ends at the output's end", {0x10, 'a', 0x01, 0x00}, 5, "aaaaa"},
      {"a match one past the output's end", {0x10, 'a', 0x01, 0x00}, 4, nullptr},
      {"an offset back to the very start", {0x20, 'a', 'b', 0x02, 0x00}, 6, "ababab"},
      {"an offset one before the start", {0x20, 'a', 'b', 0x03, 0x00}, 6, nullptr},
      {"literals that end the block", {0x20, 'a', 'b'}, 2, "ab"},
      {"literals one past the block", {0x30, 'a', 'b'}, 3, nullptr},
      // 15 + 0: a length byte of 0 ends the length; 15 + 255 + 1 needs two.
      {"fifteen literals and a length byte of 0",
       [] {
         Bytes b{0xf0, 0x00};
         b.insert(b.end(), 15, 'x');
         return b;
       }(),
       15, "xxxxxxxxxxxxxxx"},
      {"a length going on past the block", {0xf0, 0xff, 0xff}, 600, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out;
    const bool ok = Unpacks(c.block, out, c.size);
    EXPECT_EQ(ok, c.unpacked != nullptr);
    if (ok && c.unpacked != nullptr) {
      EXPECT_EQ(std::string(out.begin(), out.end()), c.unpacked);
    }
  }
}

}  // namespace
