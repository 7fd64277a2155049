// Build step: a carried face without the tables that the window never reads,
// so that the launcher, read whole from a disc before its window shows,
// carries only what its text is drawn from.
//
//   trim_face IN.ttf OUT.ttf
//
// Dropped:
//   EBDT EBLC EBSC BDF   embedded bitmaps and their properties: the faces are
//                        drawn from their outlines, bitmaps switched off;
//   GDEF GPOS GSUB JSTF  layout and kerning: Xft draws glyph after glyph at
//   kern                 their advance widths, FLTK asks for neither shaping
//                        nor kerning;
//   FFTM DSIG            the editor's time stamps and a signature that no
//                        longer fits the file;
// and the glyph names of `post` (format 3 keeps its metrics).
//
// Outlines, hinting programs, metrics, the character map and the names with
// the licence notice stay as they are, so every glyph is drawn as before.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::uint16_t Get16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

void Put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}

// The sum of a table's big-endian words, its length padded with zeros.
std::uint32_t Checksum(const Bytes& b, std::size_t at, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < length ? b[at + i + k] : 0);
    sum += word;
  }
  return sum;
}

struct Table {
  std::string tag;
  Bytes data;
};

int Fail(const char* path, const char* why) {
  std::fprintf(stderr, "%s: %s\n", path, why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.ttf OUT.ttf\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (font.size() < 12 || Get32(font, 0) != 0x00010000) {
    return Fail(argv[1], "not a TrueType face");
  }
  const std::size_t count = Get16(font, 4);
  if (font.size() < 12 + 16 * count) return Fail(argv[1], "table directory cut short");

  static const std::set<std::string> kDropped{"EBDT", "EBLC", "EBSC", "BDF ", "GDEF", "GPOS",
                                              "GSUB", "JSTF", "kern", "FFTM", "DSIG"};
  std::vector<Table> kept;  // in the directory's order, which is by tag
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    Table t{std::string(reinterpret_cast<const char*>(&font[record]), 4), {}};
    const std::uint32_t offset = Get32(font, record + 8), length = Get32(font, record + 12);
    if (offset > font.size() || length > font.size() - offset) {
      return Fail(argv[1], "a table lies outside the file");
    }
    if (kDropped.count(t.tag) != 0) continue;
    t.data.assign(font.begin() + offset, font.begin() + offset + length);
    if (t.tag == "post") {
      if (t.data.size() < 32) return Fail(argv[1], "post table cut short");
      t.data.resize(32);
      Put32(t.data, 0, 0x00030000);
    }
    if (t.tag == "head") {
      if (t.data.size() < 12) return Fail(argv[1], "head table cut short");
      Put32(t.data, 8, 0);  // checkSumAdjustment, set once the file is whole
    }
    kept.push_back(std::move(t));
  }

  const std::size_t n = kept.size();
  unsigned power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, ++log2;
  Bytes out(12 + 16 * n, 0);
  Put32(out, 0, 0x00010000);
  Put16(out, 4, static_cast<unsigned>(n));
  Put16(out, 6, power * 16);
  Put16(out, 8, log2);
  Put16(out, 10, static_cast<unsigned>(n * 16 - power * 16));
  std::size_t head = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Table& t = kept[i];
    const std::size_t at = out.size(), record = 12 + 16 * i;
    out.insert(out.end(), t.data.begin(), t.data.end());
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
    std::memcpy(&out[record], t.tag.data(), 4);
    Put32(out, record + 4, Checksum(out, at, t.data.size()));
    Put32(out, record + 8, static_cast<std::uint32_t>(at));
    Put32(out, record + 12, static_cast<std::uint32_t>(t.data.size()));
    if (t.tag == "head") head = at;
  }
  if (head == 0) return Fail(argv[1], "no head table");
  Put32(out, head + 8, 0xB1B0AFBAu - Checksum(out, 0, out.size()));

  std::ofstream o(argv[2], std::ios::binary);
  o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return o.good() ? 0 : 1;
}
