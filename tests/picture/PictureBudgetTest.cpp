// What a picture or an icon may cost the launchers: the measure of a zlib
// stream against zlib's own output, a PNG's pixel stream size against what
// libpng's writer makes, and the refusals of files that would cost far more
// than their size, the same in every decoder that takes them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "brand/PeResources.h"
#include "picture/BadArtwork.h"
#include "picture/Bitmap.h"
#include "picture/PngBudget.h"
#include "picture/PngKinds.h"
#include "png/Png.h"

namespace brenvale {
namespace {

using test::Bytes;

// A fixed seed gives the same bytes on every run, so a failure can be repeated. Such bytes hardly
// compress; at level 0 a stored block holds at most 65,535 bytes, so 200,000 of them need at least
// four blocks.
Bytes Noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<unsigned char>(gen());
  return b;
}
// Text that compresses well without being one short repeat. The term i / 3 shifts the order after
// every three words (indices 0, 1, 2, then 4, 5, 0, then 2), and the sequence starts again only
// after 18 words, so deflate finds both literals and matches.
Bytes Words(std::size_t n) {
  static const std::string words[] = {"menu ", "brand ", "picture ", "icon ", "window ", "\n"};
  Bytes b;
  for (std::size_t i = 0; b.size() < n; ++i) {
    const std::string& w = words[(i * 7 + i / 3) % 6];
    b.insert(b.end(), w.begin(), w.end());
  }
  // The loop stops at or past n, so this only ever cuts the last word short.
  b.resize(n);
  return b;
}

// `stream` cut into pieces of `step` bytes (0: one piece).
std::vector<Piece> Split(const Bytes& stream, std::size_t step) {
  // The pieces point into `stream` and copy nothing, so the stream must outlive them.
  std::vector<Piece> pieces;
  // One more than the whole size makes the first step pass the end, which leaves a single piece.
  // An empty stream gives no pieces at all.
  if (step == 0) step = stream.size() + 1;
  for (std::size_t at = 0; at < stream.size(); at += step) {
    pieces.push_back({stream.data() + at, std::min(step, stream.size() - at)});
  }
  return pieces;
}

TEST(InflatedSize, CountsWhatZlibInflatesForEveryKindOfBlock) {
  const struct {
    const char* name;
    Bytes plain;
  } inputs[] = {{"empty", {}},
                {"one byte", {42}},
                {"noise, several stored blocks", Noise(200000, 1)},
                {"words", Words(300000)},
                {"zeros", Bytes(100000, 0)},
                {"rows of a picture", test::RgbRows(61, 37)}};
  // Level 0 gives stored blocks and Z_FIXED keeps to the fixed Huffman code. Z_HUFFMAN_ONLY makes
  // no matches, Z_RLE only matches at distance one, and the rest leave the choice of block to
  // zlib.
  const struct {
    int level, strategy;
  } modes[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY},
               {9, Z_FILTERED},         {9, Z_HUFFMAN_ONLY},     {9, Z_RLE},
               {9, Z_FIXED}};
  for (const auto& in : inputs) {
    for (const auto& m : modes) {
      SCOPED_TRACE(std::string(in.name) + ", level " + std::to_string(m.level) + ", strategy " +
                   std::to_string(m.strategy));
      const Bytes stream = test::Zlib(in.plain, 0, m.level, m.strategy);
      // One byte at a time puts a piece boundary inside every field and code that spans bytes, so
      // the reader has to carry its state from piece to piece. 4093 gives larger pieces whose ends
      // fall at no round offset.
      for (std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{4093}}) {
        const auto pieces = Split(stream, step);
        // The limit of 1 GiB is far above the largest input, 300,000 bytes, so here it cannot be
        // what ends the count.
        const Inflated all = InflatedSize(pieces.data(), pieces.size(), 1u << 30);
        EXPECT_EQ(all.status, Inflated::kComplete) << step;
        EXPECT_EQ(all.bytes, in.plain.size()) << step;
      }
      const Piece whole{stream.data(), stream.size()};
      // An empty input has no smaller limit to try: its size less one would wrap round to the
      // largest size_t.
      if (!in.plain.empty()) {
        EXPECT_EQ(InflatedSize(&whole, 1, in.plain.size() - 1).status, Inflated::kOver);
      }
      // The limit is inclusive: 300,000 bytes of words are over a limit of 299,999 but complete at
      // 300,000.
      EXPECT_EQ(InflatedSize(&whole, 1, in.plain.size()).status, Inflated::kComplete);
      // Cut in its middle: it ends early, having counted no more than it holds.
      if (in.plain.size() < 2) continue;  // its last block ends in its first half
      const Piece half{stream.data(), stream.size() / 2};
      const Inflated cut = InflatedSize(&half, 1, 1u << 30);
      // Running out of input has a status of its own, distinct from kMalformed, although both mean
      // that the stream is unusable as it stands.
      EXPECT_EQ(cut.status, Inflated::kCut);
      EXPECT_LE(cut.bytes, in.plain.size());
    }
  }
}

TEST(InflatedSize, MalformedStreamsAreToldApart) {
  const Bytes good = test::Zlib(Words(5000));
  // Each case changes one byte of a good stream. The first two bytes, read as one big-endian
  // number, must be a multiple of 31: 0x789C is 30,876 = 31 x 996, and 0x789D leaves 1. In 0x07
  // the lowest bit marks the last block and the next two give type 3, which deflate reserves.
  const struct {
    const char* name;
    std::size_t at;
    unsigned char value;
  } cases[] = {
      {"not deflate", 0, 0x79},
      {"a header check that fails", 1, 0x9D},
      {"a preset dictionary", 1, 0xBB},  // 0x78BB: FDICT set, check valid
      {"block type 3", 2, 0x07},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    bad[c.at] = c.value;
    const Piece p{bad.data(), bad.size()};
    EXPECT_EQ(InflatedSize(&p, 1, 1u << 30).status, Inflated::kMalformed);
  }
  // A back reference before the stream's start: a stored block of no bytes,
  // then a fixed block whose first code is a match.
  Bytes far = {0x78, 0x9C, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x02, 0x00};
  // Bits are read from the lowest up. 0x03 starts a last block with the fixed code; the next seven
  // bits, 0000001, are length code 257, a match of three bytes, and the five zeros after them mean
  // distance 1. Nothing has been output yet, so there is no byte to go back to.
  const Piece p{far.data(), far.size()};
  EXPECT_EQ(InflatedSize(&p, 1, 1u << 30).status, Inflated::kMalformed);
}

// The chunks of a PNG file: type and body.
std::vector<std::pair<std::string, Bytes>> Chunks(const std::string& f) {
  // Walks from the end of the 8-byte signature. A chunk is its body plus 12 bytes for length, type
  // and CRC. The length is used unchecked and the CRC is passed over, so call this only on a
  // well-formed file.
  std::vector<std::pair<std::string, Bytes>> out;
  for (std::size_t at = 8; at + 12 <= f.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(f.data() + at);
    const std::size_t n = (std::size_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    out.push_back({f.substr(at + 4, 4), Bytes(p + 8, p + 8 + n)});
    at += 12 + n;
  }
  return out;
}

TEST(PngBudget, ThePixelStreamSizeIsWhatTheWriterMakesOfEveryKind) {
  for (const test::PngKind& k : test::kPngKinds) {
    SCOPED_TRACE(k.name);
    const std::string file = test::WritePng(k);
    Bytes idat;
    Bytes header;
    for (const auto& [type, body] : Chunks(file)) {
      if (type == "IHDR") header = body;
      // The IDAT chunks of a PNG together hold one zlib stream, so their bodies are joined in file
      // order before inflating.
      if (type == "IDAT") idat.insert(idat.end(), body.begin(), body.end());
    }
    ASSERT_EQ(header.size(), 13u);
    Bytes plain(1 << 20);
    // Goes in as the buffer's capacity and comes out as the inflated size. A picture whose rows
    // exceeded 1 MiB would fail the assertion below with Z_BUF_ERROR.
    uLongf n = plain.size();
    ASSERT_EQ(uncompress(plain.data(), &n, idat.data(), idat.size()), Z_OK);
    // In IHDR, width and height take bytes 0 to 7; byte 8 is the bit depth, 9 the colour type and
    // 12 the interlace method.
    EXPECT_EQ(PngPixelStreamSize(test::kPngWidth, test::kPngHeight, header[8], header[9],
                                 header[12]),
              n);
    const Piece p{idat.data(), idat.size()};
    EXPECT_EQ(InflatedSize(&p, 1, 1u << 30).bytes, n);
    std::string why;
    EXPECT_TRUE(PngWithinBudget(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                &why))
        << why;
  }
  EXPECT_EQ(PngPixelStreamSize(1, 1, 8, 5, 0), 0u) << "no colour type 5";
  EXPECT_EQ(PngPixelStreamSize(1, 1, 16, 3, 0), 0u) << "no 16-bit palette";
  // Four 16-bit channels are 8 bytes a pixel, so a row is 1 filter byte + 32,768, and 4,096 rows
  // make 134,221,824 bytes.
  EXPECT_EQ(PngPixelStreamSize(4096, 4096, 16, 6, 0), 4096u * (1 + 4096 * 8));
}

TEST(PngBudget, StreamsThatInflateToMoreThanThePictureNeedsAreRefusedByEveryDecoder) {
  const Bytes rows = test::RgbRows(100, 100);
  // 100 rows of 1 filter byte and 300 colour bytes: 30,100, the number that one refusal below
  // quotes.
  const std::uint64_t need = rows.size();
  // Taken from the budget function itself, so the two boundary cases stay on the boundary if the
  // margin is changed.
  const std::size_t spare = static_cast<std::size_t>(PngPixelStreamBudget(need) - need);
  const struct {
    const char* name;
    Bytes file;
    const char* refusal;  // nullptr: taken
  } cases[] = {
      {"plain", test::PngFile(100, 100, test::Zlib(rows)), nullptr},
      {"a few spare bytes at the end of the pixels", test::PngFile(100, 100, test::Zlib(rows, 200)),
       nullptr},
      // At the budget's very byte, and one past it.
      {"pixels inflating to the budget", test::PngFile(100, 100, test::Zlib(rows, spare)), nullptr},
      {"pixels inflating to one byte more",
       test::PngFile(100, 100, test::Zlib(rows, spare + 1)), "its pixels inflate to more than"},
      {"pixels inflating to a megabyte more", test::PngFile(100, 100, test::Zlib(rows, 1 << 20)),
       "its pixels inflate to more than the 30100 bytes"},
      {"pixels inflating to 64 MiB", test::PngFile(100, 100, test::Zlib(rows, 64u << 20)),
       "its pixels inflate to more than"},
      {"pixels that are no zlib stream",
       test::PngFile(100, 100, [] {
         Bytes b = Noise(3000, 7);
         // 0x789C passes the header check, so it is the block that must be refused and not the
         // header.
         b[0] = 0x78, b[1] = 0x9C, b[2] = 0x07;  // a block of type 3
         return b;
       }()),
       "not a valid zlib stream"},
      {"three text chunks of a megabyte", test::PngFile(100, 100, test::Zlib(rows),
                                                        test::CompressedChunks("zTXt", 3, 1 << 20)),
       nullptr},
      {"999 text chunks of 8 MiB", test::PngFile(100, 100, test::Zlib(rows),
                                                 test::CompressedChunks("zTXt", 999, 8 << 20)),
       "text and colour-profile chunks inflate to more than 4 MiB"},
      {"text chunks of 4 MiB in all", test::PngFile(100, 100, test::Zlib(rows),
                                                    test::CompressedChunks("zTXt", 4, 1 << 20)),
       nullptr},
      {"text chunks of 4 MiB and a byte", test::PngFile(100, 100, test::Zlib(rows), [] {
         Bytes b = test::CompressedChunks("zTXt", 4, 1 << 20);
         // Four chunks of 1,048,576 bytes reach exactly 4 MiB, which the case before shows is
         // taken. One byte in a fifth chunk tips it over, so the limit holds for the sum of the
         // chunks and not for each alone.
         const Bytes one = test::CompressedChunks("zTXt", 1, 1);
         b.insert(b.end(), one.begin(), one.end());
         return b;
       }()),
       "text and colour-profile chunks inflate to more than 4 MiB"},
      {"a colour profile of 5 MiB", test::PngFile(100, 100, test::Zlib(rows),
                                                  test::CompressedChunks("iCCP", 1, 5 << 20)),
       "text and colour-profile chunks inflate"},
      {"international text of 5 MiB", test::PngFile(100, 100, test::Zlib(rows),
                                                     test::CompressedChunks("iTXt", 1, 5 << 20)),
       "text and colour-profile chunks inflate"},
      {"text of a compression method no decoder knows is not inflated",
       test::PngFile(100, 100, test::Zlib(rows), [] {
         Bytes body = {'k', 0, 1};  // method 1
         // A valid stream of 5 MiB, more than text may inflate to: the file is taken only if the
         // method byte keeps the stream from being counted.
         const Bytes stream = test::Zlib({}, 5 << 20);
         body.insert(body.end(), stream.begin(), stream.end());
         return test::PngChunk("zTXt", body);
       }()),
       nullptr},
      {"uncompressed text is not inflated",
       test::PngFile(100, 100, test::Zlib(rows), test::PngChunk("tEXt", Bytes(6 << 20, 'a'))),
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string budget, decoder;
    const bool within = PngWithinBudget(c.file.data(), c.file.size(), &budget);
    const auto img = DecodePng(c.file.data(), c.file.size(), &decoder);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(within) << budget;
      ASSERT_TRUE(img) << decoder;
      // Shows that the picture was really decoded. Row 0 is its filter byte and then x * 7, so
      // rows[11] is 10 * 7 = 70; the decoded image has four bytes a pixel, so the same green is at
      // 13.
      EXPECT_EQ(img->pixels[3 * 4 + 1], rows[1 + 3 * 3 + 1]) << "pixel (3, 0), green";
    } else {
      EXPECT_FALSE(within);
      EXPECT_NE(budget.find(c.refusal), std::string::npos) << budget;
      EXPECT_FALSE(img);
      EXPECT_EQ(decoder, budget) << "the launcher's decoder refuses it for the same reason";
    }
  }
  // For 30,100 bytes the budget may be at most 30,100 + 3,762 + 1,024 = 34,886.
  EXPECT_LE(PngPixelStreamBudget(need), need + need / 8 + 1024) << "a small margin";
}

TEST(PngBudget, ChunksThatBreakTheFileAreRefused) {
  const Bytes good = test::PngFile(10, 10, test::Zlib(test::RgbRows(10, 10)));
  Bytes longChunk = good;
  // The signature takes 8 bytes and the IHDR chunk 25 (12 + 13), so this is the top byte of IDAT's
  // length, which becomes more than two thousand million.
  longChunk[8 + 25 + 0] = 0x7F;  // IDAT's length: past the end
  Bytes noHeader = good;
  noHeader[12] = 'i';  // "iHDR"
  Bytes huge = good;
  // Width starts at 16, after the signature and IHDR's length and type. Its top byte set to 1
  // makes 10 into 16,777,226. The chunk's CRC no longer fits, yet the width must be the reason
  // given.
  huge[16] = 0x01;  // width 16M
  const struct {
    const char* name;
    Bytes file;
    const char* refusal;
  } cases[] = {{"a chunk past the end", longChunk, "a chunk runs past the end"},
               {"no IHDR first", noHeader, "does not begin with IHDR"},
               {"a width past the limit", huge, "wider or taller than 4096 pixels"},
               {"no signature", Bytes(good.begin() + 1, good.end()), "not a PNG file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(PngWithinBudget(c.file.data(), c.file.size(), &why));
    EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
  }
}

// ------------------------------------------------ icons

Bytes IcoOf(const std::vector<Bytes>& images) {
  Bytes ico = {0, 0, 1, 0, static_cast<unsigned char>(images.size()),
               static_cast<unsigned char>(images.size() >> 8)};
  // Images follow the 6-byte header and the 16-byte entries in order, without gaps. Two 16-pixel
  // images of 1,128 bytes each start at 38 and 1,166.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const Bytes& img : images) {
    ico.insert(ico.end(), {0, 0, 0, 0, 1, 0, 32, 0});
    for (std::uint32_t v : {static_cast<std::uint32_t>(img.size()), offset}) {
      for (int k = 0; k < 4; ++k) ico.push_back(static_cast<unsigned char>(v >> (8 * k)));
    }
    offset += static_cast<std::uint32_t>(img.size());
  }
  for (const Bytes& img : images) ico.insert(ico.end(), img.begin(), img.end());
  return ico;
}

TEST(IconBudget, EveryImageIsStoredOnceAndTheirNumberIsBounded) {
  const Bytes small = test::IconDib(16);
  Bytes overlapping = IcoOf({small, small});
  // Byte 12 of an entry is the low byte of its image's offset. Here 1,166 becomes 1,158, eight
  // bytes before the first image ends; the low byte is 142, so the subtraction needs no borrow.
  overlapping[6 + 16 + 12] -= 8;  // the second image starts in the first
  Bytes inDirectory = IcoOf({small});
  // The only image belongs at 22, after the header and one entry; 10 points into that entry.
  inDirectory[6 + 12] = 10;
  const struct {
    const char* name;
    Bytes ico;
    // What DecodeIco returns; the count for an exe is checked separately and can be larger.
    std::size_t images;  // 0: refused
    const char* refusal;
  } cases[] = {
      {"1,000 entries naming one 256-pixel image", test::IcoNamingOneImage(test::IconDib(256), 1000),
       0, "at most 64"},
      {"two entries naming one image", test::IcoNamingOneImage(small, 2), 0,
       "images 1 and 2 share their bytes"},
      {"an image starting inside another", overlapping, 0, "share their bytes"},
      {"an image inside the directory", inDirectory, 0, "lies outside the file's images"},
      {"65 images", IcoOf(std::vector<Bytes>(65, small)), 0, "lists 65 images; at most 64"},
      {"64 images", IcoOf(std::vector<Bytes>(64, small)), 64, nullptr},
      // Larger than an icon directory can name: left out, the rest shown.
      {"a 512-pixel image beside a small one", IcoOf({test::IconDib(512), small}), 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string decoded, exe;
    const auto images = DecodeIco(c.ico.data(), c.ico.size(), &decoded);
    const auto resources = pe::IconsFromIco(c.ico, 1, &exe);
    // A refused file must yield no images at all, not even those ahead of the bad entry.
    EXPECT_EQ(images.size(), c.images);
    if (c.refusal != nullptr) {
      EXPECT_NE(decoded.find(c.refusal), std::string::npos) << decoded;
      EXPECT_FALSE(resources);
      EXPECT_EQ(exe, decoded) << "the exe's icon follows the launchers' rules";
    } else {
      ASSERT_TRUE(resources) << exe;
      // An exe takes every image of the file; Windows picks among them.
      EXPECT_EQ(resources->images.size(), static_cast<std::size_t>(c.ico[4]));
    }
  }
}

}  // namespace
}  // namespace brenvale
