// Replays the PE and picture fuzz targets, with their oracles, on the
// artwork the project ships, on the kinds of PNG and the costly files the
// tests make, on a run of changed exes, and on every input a fuzzer ever
// crashed on (fuzz/regressions/pe, fuzz/regressions/picture).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FuzzReplay.h"
#include "picture/BadArtwork.h"
#include "picture/PngKinds.h"

namespace brenvale {
namespace {

using test::ReadBytes;
using test::Regressions;
using test::Replay;

TEST(FuzzReplay, PeResources) {
  std::vector<std::string> inputs = Regressions("pe");
  inputs.push_back("");  // the target's own exe, unchanged
  // Changes of one to eight bytes anywhere in it, and cuts.
  std::mt19937 gen(27);
  for (int i = 0; i < 3000; ++i) {
    std::string edits(3 * (1 + gen() % 8) + (i % 5 == 0 ? 1 : 0), '\0');
    for (char& c : edits) c = static_cast<char>(gen());
    inputs.push_back(edits);
  }
  for (const std::string& in : inputs) Replay(fuzz::FuzzPeResources, in);
}

TEST(FuzzReplay, Pictures) {
  const std::filesystem::path root = BRENVALE_SOURCE_DIR;
  std::vector<std::string> inputs = Regressions("picture");
  for (const char* f : {"resources/background.bmp", "resources/brenvale.ico", "docs/layout.png"}) {
    inputs.push_back(ReadBytes(root / f));
    ASSERT_GT(inputs.back().size(), 100u) << f;
  }
  for (const test::PngKind& k : test::kPngKinds) inputs.push_back(test::WritePng(k));
  const test::Bytes rows = test::RgbRows(20, 20);
  const auto str = [](const test::Bytes& b) { return std::string(b.begin(), b.end()); };
  inputs.push_back(str(test::PngFile(20, 20, test::Zlib(rows, 1 << 20))));
  inputs.push_back(str(test::PngFile(20, 20, test::Zlib(rows), test::CompressedChunks("zTXt", 9, 1 << 20))));
  inputs.push_back(str(test::IcoNamingOneImage(test::IconDib(32), 100)));
  for (int level : {0, 1, 9}) inputs.push_back(str(test::Zlib(rows, 5000, level)));
  for (const std::string& in : inputs) {
    Replay(fuzz::FuzzPictures, in);
    // Cut, and with a byte changed in its first kilobyte.
    Replay(fuzz::FuzzPictures, in.substr(0, in.size() / 2));
    for (std::size_t at = 0; at < std::min<std::size_t>(in.size(), 1024); at += 37) {
      std::string changed = in;
      changed[at] = static_cast<char>(changed[at] ^ 0x5A);
      Replay(fuzz::FuzzPictures, changed);
    }
  }
}

}  // namespace
}  // namespace brenvale
