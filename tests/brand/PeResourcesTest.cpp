// PE resources: what a rewrite keeps and moves, the headers it must fix for
// the loader and the signing tools, and that damaged or unsuitable images
// are refused with a reason instead of being read past their bytes.
#include "brand/PeResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "brand/HandMadePe.h"

namespace brenvale::pe {
namespace {

using namespace brenvale::test::handmade;

struct SectionView {
  std::string name;
  std::uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
};
SectionView SectionAt(const Bytes& img, bool plus, std::size_t index) {
  const std::size_t h = Header(plus, index);
  std::string name(reinterpret_cast<const char*>(&img[h]), 8);
  name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
  return {name, U32(img, h + 8), U32(img, h + 12), U32(img, h + 16), U32(img, h + 20)};
}
Bytes RawOf(const Bytes& img, const SectionView& s) {
  return Bytes(img.begin() + s.rawPointer, img.begin() + s.rawPointer + s.rawSize);
}
std::uint32_t Dir(const Bytes& img, bool plus, int i, int field = 0) {
  return U32(img, Directories(plus) + 8 * i + 4 * field);
}

// A tree as a linker lays it out, written by hand so the reader is checked
// against bytes the writer did not make: type 10, name "AB", language 0x409,
// code page 1252, data "hello".
constexpr std::size_t kNameDir = 0x18, kLanguageDir = 0x30, kNameString = 0x48, kDataEntry = 0x50;
Bytes TinyTree(std::uint32_t rva) {
  Bytes t(0x65, 0);
  Put16(t, 14, 1), Put32(t, 16, 10), Put32(t, 20, 0x80000000 | kNameDir);
  Put16(t, kNameDir + 12, 1), Put32(t, kNameDir + 16, 0x80000000 | kNameString),
      Put32(t, kNameDir + 20, 0x80000000 | kLanguageDir);
  Put16(t, kLanguageDir + 14, 1), Put32(t, kLanguageDir + 16, 0x409),
      Put32(t, kLanguageDir + 20, kDataEntry);
  Put16(t, kNameString, 2), Put16(t, kNameString + 2, 'A'), Put16(t, kNameString + 4, 'B');
  Put32(t, kDataEntry, rva + 0x60), Put32(t, kDataEntry + 4, 5), Put32(t, kDataEntry + 8, 1252);
  std::copy_n("hello", 5, t.begin() + 0x60);
  return t;
}
Resource TinyTreeResource() {
  return {ResourceKey::Id(10), ResourceKey::Named(u"AB"), 0x409, 1252, Text("hello")};
}

// One relocation block for the first page of .text: three of type 3, a pad.
Bytes Relocations() {
  Bytes r(16, 0);
  Put32(r, 0, 0x1000), Put32(r, 4, 16), Put16(r, 8, 0x3010), Put16(r, 10, 0x3020);
  Put16(r, 12, 0x3030);
  return r;
}

Bytes Code() {
  Bytes code(0x234);
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<unsigned char>(i * 13 + 1);
  return code;
}

// .text, .rsrc with the tiny tree at 0x2000, .reloc.
ImageSpec Linked(bool plus) {
  return {plus,
          {{".text", Code(), 0x60000020}, {".rsrc", TinyTree(0x2000)}, {".reloc", Relocations()}},
          {}};
}

// Resources of every kind of key, in the tree's order: named types and
// names first (ordinal order of their upper-case UTF-16), then ids ascending;
// languages ascending; sizes that leave every datum unaligned.
std::vector<Resource> Sorted() {
  const auto bytes = [](std::size_t n, int seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * seed + seed);
    return b;
  };
  return {
      {ResourceKey::Named(u"BRAND"), ResourceKey::Named(u"PICTURE"), 0, 0, bytes(4097, 3)},
      {ResourceKey::Named(u"BRAND"), ResourceKey::Named(u"SITE"), 0x409, 65001, Text("https://x/")},
      {ResourceKey::Named(u"BRAND"), ResourceKey::Id(1), 0x407, 0, bytes(1, 5)},
      {ResourceKey::Named(u"BRAND_\u00c9"), ResourceKey::Id(7), 0, 0, bytes(3, 7)},
      {ResourceKey::Id(kRtIcon), ResourceKey::Id(1), 0x409, 0, bytes(7, 9)},
      {ResourceKey::Id(kRtIcon), ResourceKey::Id(2), 0x409, 0, {}},
      {ResourceKey::Id(kRtRcData), ResourceKey::Named(u"A"), 0x409, 1252, bytes(13, 11)},
      {ResourceKey::Id(kRtRcData), ResourceKey::Id(300), 0, 0, bytes(5, 2)},
      {ResourceKey::Id(kRtRcData), ResourceKey::Id(300), 0x407, 0, bytes(6, 4)},
      {ResourceKey::Id(kRtRcData), ResourceKey::Id(300), 0x409, 0, bytes(9, 6)},
      {ResourceKey::Id(kRtVersion), ResourceKey::Id(1), 0x409, 0, bytes(2, 8)},
  };
}
std::vector<Resource> Scrambled() {
  std::vector<Resource> r = Sorted();
  std::reverse(r.begin(), r.end());
  std::rotate(r.begin(), r.begin() + 4, r.end());
  return r;
}

std::vector<Resource> ReadOrDie(const Bytes& img) {
  std::string error;
  const auto r = ReadResources(img, error);
  EXPECT_TRUE(r.has_value()) << error;
  return r.value_or(std::vector<Resource>{});
}
Bytes WriteOrDie(const Bytes& img, const std::vector<Resource>& resources) {
  std::string error;
  const auto out = WriteResources(img, resources, error);
  EXPECT_TRUE(out.has_value()) << error;
  return out.value_or(Bytes{});
}

// ------------------------------------------------ reading and round trips

TEST(PeResources, ReadsAHandMadeTreeAndNoTreeAsNothing) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    EXPECT_EQ(ReadOrDie(MakeImage(Linked(plus))), std::vector<Resource>{TinyTreeResource()});
    ImageSpec bare{plus, {{".text", Code(), 0x60000020}}, {}};
    EXPECT_TRUE(ReadOrDie(MakeImage(bare)).empty());
  }
}

TEST(PeResources, RoundTripSortsTheTreeAndKeepsEveryResource) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    const Bytes once = WriteOrDie(MakeImage(Linked(plus)), Scrambled());
    EXPECT_EQ(ReadOrDie(once), Sorted());
    // What was read is written again unchanged.
    const Bytes twice = WriteOrDie(once, ReadOrDie(once));
    EXPECT_EQ(twice, once);
    EXPECT_TRUE(ReadOrDie(WriteOrDie(once, {})).empty());
  }
}

TEST(PeResources, NamesAreStoredUpperCaseAndTheTreeIsLaidOutForLookup) {
  EXPECT_EQ(ResourceKey::Named(u"Brand_x").name, u"BRAND_X");
  const Bytes out = WriteOrDie(MakeImage(Linked(false)), Scrambled());
  const SectionView rsrc = SectionAt(out, false, 1);
  const Bytes tree = RawOf(out, rsrc);
  // Root: two named types then three ids; each data entry an RVA in the
  // section, 8-aligned, with the data right there.
  EXPECT_EQ(U16(tree, 12), 2u);
  EXPECT_EQ(U16(tree, 14), 3u);
  const std::uint32_t firstId = U32(tree, 16 + 8 * 2);
  EXPECT_EQ(firstId, kRtIcon);
  std::size_t entries = 0;
  for (std::size_t at = 0; at + 16 <= tree.size(); at += 4) {
    // A data entry: an RVA inside the section pointing at exactly its datum.
    const std::uint32_t rva = U32(tree, at), size = U32(tree, at + 4);
    for (const Resource& r : Sorted()) {
      if (r.data.size() < 3 || size != r.data.size() || rva < rsrc.virtualAddress ||
          rva - rsrc.virtualAddress + size > rsrc.virtualSize) {
        continue;
      }
      const auto datum = tree.begin() + (rva - rsrc.virtualAddress);
      if (std::equal(r.data.begin(), r.data.end(), datum)) {
        EXPECT_EQ(rva % 8, 0u);
        ++entries;
      }
    }
  }
  EXPECT_EQ(entries, 8u);  // every resource of three bytes or more
}

// ------------------------------------------------ headers after a rewrite

TEST(PeResources, RewriteFixesEveryHeaderAndMovesRelocUnchanged) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    const Bytes in = MakeImage(Linked(plus));
    const Bytes out = WriteOrDie(in, Scrambled());
    ASSERT_GT(out.size(), 0x400u);
    const SectionView text0 = SectionAt(in, plus, 0), rsrc0 = SectionAt(in, plus, 1),
                      reloc0 = SectionAt(in, plus, 2);
    const SectionView text = SectionAt(out, plus, 0), rsrc = SectionAt(out, plus, 1),
                      reloc = SectionAt(out, plus, 2);
    EXPECT_EQ(U16(out, kCoff + 2), 3u);
    // .text is untouched; .rsrc stays where it was, grown to the tree.
    EXPECT_EQ(RawOf(out, text), RawOf(in, text0));
    EXPECT_EQ(text.virtualAddress, text0.virtualAddress);
    EXPECT_EQ(rsrc.virtualAddress, rsrc0.virtualAddress);
    EXPECT_EQ(rsrc.rawPointer, rsrc0.rawPointer);
    EXPECT_GT(rsrc.virtualSize, 4097u);
    EXPECT_EQ(rsrc.rawSize, Align(rsrc.virtualSize, kFileAlignment));
    EXPECT_EQ(Dir(out, plus, 2, 0), rsrc.virtualAddress);
    EXPECT_EQ(Dir(out, plus, 2, 1), rsrc.virtualSize);
    // .reloc follows it at the next aligned address, its bytes unchanged.
    EXPECT_EQ(reloc.name, ".reloc");
    EXPECT_EQ(reloc.virtualAddress,
              Align(rsrc.virtualAddress + rsrc.virtualSize, kSectionAlignment));
    EXPECT_GT(reloc.virtualAddress, reloc0.virtualAddress);
    EXPECT_EQ(reloc.rawPointer, rsrc.rawPointer + rsrc.rawSize);
    EXPECT_EQ(reloc.virtualSize, reloc0.virtualSize);
    EXPECT_EQ(RawOf(out, reloc), RawOf(in, reloc0));
    EXPECT_EQ(Dir(out, plus, 5, 0), reloc.virtualAddress);
    EXPECT_EQ(Dir(out, plus, 5, 1), Relocations().size());
    EXPECT_EQ(out.size(), reloc.rawPointer + reloc.rawSize);
    // The image's totals.
    EXPECT_EQ(U32(out, kOptional + 56),
              Align(reloc.virtualAddress + reloc.virtualSize, kSectionAlignment));
    EXPECT_EQ(U32(out, kOptional + 8), U32(in, kOptional + 8) + rsrc.rawSize - rsrc0.rawSize);
    EXPECT_EQ(U32(out, kOptional + 64), PeChecksum(out));
    EXPECT_NE(U32(out, kOptional + 64), 0u);
  }
}

TEST(PeResources, AnImageWithoutRsrcGetsOneAfterItsLastSection) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    ImageSpec spec{plus, {{".text", Code(), 0x60000020}, {".reloc", Relocations()}}, Text("tail")};
    const Bytes in = MakeImage(spec);
    const Bytes out = WriteOrDie(in, Sorted());
    ASSERT_EQ(U16(out, kCoff + 2), 3u);
    const SectionView reloc = SectionAt(out, plus, 1), rsrc = SectionAt(out, plus, 2);
    EXPECT_EQ(rsrc.name, ".rsrc");
    EXPECT_EQ(U32(out, Header(plus, 2) + 36), kData);
    EXPECT_EQ(reloc.virtualAddress, SectionAt(in, plus, 1).virtualAddress);
    EXPECT_EQ(rsrc.virtualAddress, reloc.virtualAddress + kSectionAlignment);
    EXPECT_EQ(rsrc.rawPointer, reloc.rawPointer + reloc.rawSize);
    EXPECT_EQ(Dir(out, plus, 2, 0), rsrc.virtualAddress);
    EXPECT_EQ(Dir(out, plus, 5, 0), reloc.virtualAddress);
    EXPECT_EQ(U32(out, kOptional + 56),
              Align(rsrc.virtualAddress + rsrc.virtualSize, kSectionAlignment));
    EXPECT_EQ(U32(out, kOptional + 8), U32(in, kOptional + 8) + rsrc.rawSize);
    EXPECT_EQ(Bytes(out.end() - 4, out.end()), Text("tail"));
    EXPECT_EQ(out.size(), rsrc.rawPointer + rsrc.rawSize + 4);
    EXPECT_EQ(ReadOrDie(out), Sorted());
    EXPECT_EQ(U32(out, kOptional + 64), PeChecksum(out));
  }
}

TEST(PeResources, OverlayIsKeptAndASignatureDropped) {
  const Bytes brand = Text("trailer-bytes-after-the-image");
  const Bytes signature = Text("certificate-table-of-a-signed-file");
  struct Case {
    const char* name;
    bool signedAtEnd;
    Bytes expectedTail;
  };
  const Case cases[] = {{"overlay only", false, brand}, {"overlay then signature", true, brand}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageSpec spec = Linked(false);
    spec.overlay = brand;
    if (c.signedAtEnd) spec.overlay.insert(spec.overlay.end(), signature.begin(), signature.end());
    Bytes in = MakeImage(spec);
    if (c.signedAtEnd) {
      Put32(in, Directories(false) + 8 * 4,
            static_cast<std::uint32_t>(in.size() - signature.size()));
      Put32(in, Directories(false) + 8 * 4 + 4, static_cast<std::uint32_t>(signature.size()));
    }
    std::string error;
    bool dropped = !c.signedAtEnd;
    const auto out = WriteResources(in, Sorted(), error, &dropped);
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(dropped, c.signedAtEnd);
    EXPECT_EQ(Dir(*out, false, 4, 0), 0u);
    EXPECT_EQ(Dir(*out, false, 4, 1), 0u);
    const SectionView reloc = SectionAt(*out, false, 2);
    EXPECT_EQ(Bytes(out->begin() + reloc.rawPointer + reloc.rawSize, out->end()), c.expectedTail);
    EXPECT_EQ(U32(*out, kOptional + 64), PeChecksum(*out));
  }
}

// Reference values from Debian's python3-pefile: the images MakeImage builds
// for Linked(false) and Linked(true), written to files, and
// pefile.PE(path).generate_checksum(); then the PE32 one with one more byte
// (an odd length) appended.
TEST(PeResources, ChecksumIsTheOneOtherToolsCompute) {
  Bytes pe32 = MakeImage(Linked(false));
  Put32(pe32, kOptional + 64, 0xDEADBEEF);  // the field itself does not count
  EXPECT_EQ(PeChecksum(pe32), 0x0000f729u);
  EXPECT_EQ(PeChecksum(MakeImage(Linked(true))), 0x00007c72u);
  pe32.push_back(0x5A);
  EXPECT_EQ(PeChecksum(pe32), 0x0000f784u);
}

// ------------------------------------------------ damaged and unsuitable images

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
  const char* error;
};

// Where the bytes of .rsrc and .reloc start in Linked(false).
constexpr std::size_t kRsrc = 0x800, kReloc = 0xA00;

TEST(PeResources, DamagedImagesAreRefusedWithAReason) {
  const Damage cases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }, "no MZ header"},
      {"cut in the PE header", [](Bytes& b) { b.resize(0x50); }, "PE header is past the end"},
      {"cut in the section table", [](Bytes& b) { b.resize(0x1A0); }, "section table is past"},
      {"cut in the tree", [](Bytes& b) { b.resize(kRsrc + 0x40); }, "past its section"},
      {"no PE signature", [](Bytes& b) { b[0x41] = 'X'; }, "no PE signature"},
      {"unknown magic", [](Bytes& b) { Put16(b, kOptional, 0x107); }, "magic"},
      {"17 directories", [](Bytes& b) { Put32(b, kOptional + 92, 17); }, "data directories"},
      {"directory in no section", [](Bytes& b) { Put32(b, Directories(false) + 16, 0x90000); },
       "in no section"},
      {"subdirectory past the section",
       [](Bytes& b) { Put32(b, kRsrc + 20, 0x80000000 | 0x7FFFFF00); }, "past its section"},
      {"name past the section",
       [](Bytes& b) { Put32(b, kRsrc + kNameDir + 16, 0x80000000 | 0x7FFFFFF0); }, "name at"},
      {"name longer than the section", [](Bytes& b) { Put16(b, kRsrc + kNameString, 0xFFFF); },
       "name at"},
      {"entry count past the section", [](Bytes& b) { Put16(b, kRsrc + 14, 0xFFFF); },
       "entries of the directory at 0x0"},
      {"data outside the sections", [](Bytes& b) { Put32(b, kRsrc + kDataEntry, 0xFF0000); },
       "outside the file's sections"},
      {"data past the section's bytes", [](Bytes& b) { Put32(b, kRsrc + kDataEntry + 4, 0x300); },
       "outside the file's sections"},
      {"data larger than the file", [](Bytes& b) { Put32(b, kRsrc + kDataEntry + 4, 0x7FFFFFFF); },
       "larger than the file"},
      {"a loop back to the root", [](Bytes& b) { Put32(b, kRsrc + kNameDir + 20, 0x80000000); },
       "reached twice"},
      {"a fourth level",
       [](Bytes& b) { Put32(b, kRsrc + kLanguageDir + 20, 0x80000000 | kNameDir); },
       "deeper than type, name and language"},
      {"data at the type level", [](Bytes& b) { Put32(b, kRsrc + 20, kDataEntry); },
       "data above the language level"},
      {"a named language",
       [](Bytes& b) { Put32(b, kRsrc + kLanguageDir + 16, 0x80000000 | kNameString); },
       "a language with a name"},
      {"an id above 65535", [](Bytes& b) { Put32(b, kRsrc + 16, 0x10000); }, "above 65535"},
      {"an empty name", [](Bytes& b) { Put16(b, kRsrc + kNameString, 0); }, "an empty name"},
  };
  ASSERT_EQ(SectionAt(MakeImage(Linked(false)), false, 1).rawPointer, kRsrc);
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes img = MakeImage(Linked(false));
    c.apply(img);
    std::string error;
    EXPECT_FALSE(ReadResources(img, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// A resource's data may reach the last byte of its section (.rsrc is the
// 0x65 bytes of the tree, padded in the file; the data begins 0x60 into it),
// and not one byte further, into the padding.
TEST(PeResources, DataUpToTheLastByteOfItsSection) {
  for (const auto& [size, taken] : {std::pair{5u, true}, std::pair{6u, false}}) {
    SCOPED_TRACE(size);
    Bytes img = MakeImage(Linked(false));
    Put32(img, kRsrc + kDataEntry + 4, size);
    std::string error;
    const auto read = ReadResources(img, error);
    EXPECT_EQ(read.has_value(), taken) << error;
    if (read) {
      ASSERT_EQ(read->size(), 1u);
      EXPECT_EQ((*read)[0].data.size(), size);
    } else {
      EXPECT_NE(error.find("outside the file's sections"), std::string::npos) << error;
    }
  }
}

TEST(PeResources, ImagesThatCannotBeRewrittenSafelyAreRefused) {
  const auto withSections = [](std::vector<SectionSpec> sections) {
    return [sections](Bytes& b) { b = MakeImage({false, sections, {}}); };
  };
  const SectionSpec text{".text", Code(), 0x60000020}, rsrc{".rsrc", TinyTree(0x2000)},
      reloc{".reloc", Relocations()};
  // A debug directory of one entry in .text, its data where `rva`/`file` say.
  const auto debug = [](std::uint32_t rva, std::uint32_t file) {
    return [rva, file](Bytes& b) {
      Put32(b, Directories(false) + 8 * 6, 0x1100), Put32(b, Directories(false) + 8 * 6 + 4, 28);
      Put32(b, 0x400 + 0x100 + 16, 16), Put32(b, 0x400 + 0x100 + 20, rva);
      Put32(b, 0x400 + 0x100 + 24, file);
    };
  };
  const Damage cases[] = {
      {"a section after .rsrc other than .reloc",
       withSections({text, rsrc, {".data2", Code()}, reloc}),
       "section .data2 follows .rsrc and cannot be moved"},
      {"a COFF symbol table", [](Bytes& b) { Put32(b, kCoff + 8, 0x800); }, "COFF symbol table"},
      {"debug data in .reloc's bytes", debug(0, kReloc + 8), "debug directory points into bytes"},
      {"debug data at .reloc's address", debug(0x3000, 0), "debug directory points into bytes"},
      {"the debug directory in .rsrc",
       [](Bytes& b) {
         Put32(b, Directories(false) + 8 * 6, 0x2008), Put32(b, Directories(false) + 8 * 6 + 4, 28);
       },
       "debug directory points into the part of the image that moves"},
      {"resources sharing their section",
       [](Bytes& b) { Put32(b, Directories(false) + 16, 0x2010); },
       "share section .rsrc with other data"},
      {"a relocation patching .rsrc", [](Bytes& b) { Put32(b, kReloc, 0x2000); },
       "base relocation patches RVA 0x2010"},
      {"no room for another section header",
       [](Bytes& b) {
         b = MakeImage({false, {{".text", Code(), 0x60000020}}, {}});
         b[Header(false, 1) + 39] = 1;
       },
       "no room in the headers"},
      {"sections out of address order", [](Bytes& b) { Put32(b, Header(false, 2) + 12, 0x1000); },
       "out of address order"},
      {"a section's bytes past the end", [](Bytes& b) { b.resize(kReloc + 0x100); },
       "bytes of section .reloc are past the end"},
      {"an odd file alignment", [](Bytes& b) { Put32(b, kOptional + 36, 0x300); },
       "unusable section alignment"},
      // 352 bytes: headers and one section header, and no section with file bytes.
      {"the section table at the end of the file",
       [](Bytes& b) {
         b = MakeImage({false, {{".bss", {}, 0xC0000080}}, {}});
         Put32(b, kOptional + 60, 0x1000);
         Put32(b, Header(false, 0) + 8, 0x1000), Put32(b, Header(false, 0) + 20, 0);
         b.resize(Header(false, 1));
         ASSERT_EQ(b.size(), 352u);
       },
       "no room in the headers"},
      {"a section table past SizeOfHeaders", [](Bytes& b) { Put32(b, kOptional + 60, 0x100); },
       "section table is not inside SizeOfHeaders"},
      // Found by fuzzing: the new .rsrc went to RVA 0 and the copy read back
      // without a single resource.
      {"only an empty section, at address 0",
       [](Bytes& b) {
         b = MakeImage({false, {{".text", Code(), 0x60000020}}, {}});
         Put32(b, Header(false, 0) + 8, 0), Put32(b, Header(false, 0) + 12, 0);
         Put32(b, Header(false, 0) + 16, 0);
       },
       "the resources would be at RVA 0"},
      // Found by fuzzing too: a last section reaching to 4 GiB put the new
      // .rsrc at an address that, cut to 32 bits, was 0.
      {"a last section that reaches to 4 GiB",
       [](Bytes& b) {
         b = MakeImage({false, {{".text", Code(), 0x60000020}}, {}});
         Put32(b, Header(false, 0) + 8, 0xFFFFF000);
       },
       "the image would be too large"},
  };
  ASSERT_EQ(SectionAt(MakeImage(Linked(false)), false, 2).rawPointer, kReloc);
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes img = MakeImage(Linked(false));
    c.apply(img);
    std::string error;
    EXPECT_FALSE(WriteResources(img, Sorted(), error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(PeResources, ResourceListsThatCannotBeWrittenAreRefused) {
  const Resource plain{ResourceKey::Id(10), ResourceKey::Id(1), 0, 0, Text("x")};
  Resource lower = plain, both = plain;
  lower.name = {0, u"Lower"};
  both.type = {7, u"SEVEN"};
  const struct {
    const char* name;
    std::vector<Resource> resources;
    const char* error;
  } cases[] = {
      {"the same key twice", {plain, plain}, "same type, name and language"},
      {"a name in lower case", {lower}, "not in upper case"},
      {"a key with a name and an id", {both}, "both a name and an id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(WriteResources(MakeImage(Linked(false)), c.resources, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// A section without file bytes (.bss) may carry any PointerToRawData: the
// loader reads nothing there, and neither does the rewrite.
TEST(PeResources, ASectionWithoutFileBytesTakesNoRoomWhateverItsPointer) {
  std::size_t plainSize = 0;
  for (std::uint32_t pointer : {0u, 0x08000000u, 0xFFFFF000u}) {
    SCOPED_TRACE(pointer);
    Bytes in = MakeImage({false, {{".text", Code(), 0x60000020}, {".bss", {}, 0xC0000080}}, {}});
    Put32(in, Header(false, 1) + 8, 0x1000);
    Put32(in, Header(false, 1) + 20, pointer);
    const Bytes out = WriteOrDie(in, Sorted());
    if (pointer == 0) plainSize = out.size();
    EXPECT_EQ(out.size(), plainSize);
    EXPECT_LT(out.size(), in.size() + 0x4000);
    EXPECT_EQ(U32(out, Header(false, 1) + 20), pointer) << "its header stays as the linker wrote it";
    const SectionView text = SectionAt(out, false, 0);
    EXPECT_EQ(SectionAt(out, false, 2).rawPointer, text.rawPointer + text.rawSize)
        << ".rsrc right after .text's bytes";
    EXPECT_EQ(ReadOrDie(out), Sorted());
  }
}

// A tree of `count` types, all named by the one name string of `length`
// characters, each with one resource (id = its index + 1, language 0x409).
Bytes SharedNameTree(std::uint32_t rva, std::size_t count, std::size_t length) {
  const std::size_t root = 16 + 8 * count, levelSize = 16 + 8;
  const std::size_t languages = root + levelSize * count, data = languages + levelSize * count;
  const std::size_t name = data + 16 * count, datum = Align(static_cast<std::uint32_t>(name + 2 + 2 * length), 8);
  Bytes t(datum + 4, 0);
  Put16(t, 12, static_cast<std::uint32_t>(count));
  Put16(t, name, static_cast<std::uint32_t>(length));
  for (std::size_t k = 0; k < length; ++k) Put16(t, name + 2 + 2 * k, 'N');
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t names = root + levelSize * i, langs = languages + levelSize * i;
    Put32(t, 16 + 8 * i, 0x80000000 | static_cast<std::uint32_t>(name));
    Put32(t, 20 + 8 * i, 0x80000000 | static_cast<std::uint32_t>(names));
    Put16(t, names + 14, 1), Put32(t, names + 16, static_cast<std::uint32_t>(i + 1));
    Put32(t, names + 20, 0x80000000 | static_cast<std::uint32_t>(langs));
    Put16(t, langs + 14, 1), Put32(t, langs + 16, 0x409);
    Put32(t, langs + 20, static_cast<std::uint32_t>(data + 16 * i));
    Put32(t, data + 16 * i, rva + static_cast<std::uint32_t>(datum));
    Put32(t, data + 16 * i + 4, i == 0 ? 4 : 0);
  }
  std::copy_n("data", 4, t.begin() + static_cast<std::ptrdiff_t>(datum));
  return t;
}

TEST(PeResources, ANameSharedByManyEntriesIsCountedAtEach) {
  const auto image = [](std::size_t count, std::size_t length) {
    return MakeImage(
        {false, {{".text", Code(), 0x60000020}, {".rsrc", SharedNameTree(0x2000, count, length)}}, {}});
  };
  // A few entries sharing a name, as a writer that stores each name once makes.
  const std::vector<Resource> few = ReadOrDie(image(3, 40));
  ASSERT_EQ(few.size(), 3u);
  for (const Resource& r : few) EXPECT_EQ(r.type, ResourceKey::Named(std::u16string(40, u'N')));
  EXPECT_EQ(few[0].data, Text("data"));
  // 4,000 entries naming one name of 65,535 characters: 420 KB that would
  // read as half a gigabyte of names.
  const Bytes many = image(4000, 65535);
  ASSERT_LT(many.size(), 450000u);
  std::string error;
  EXPECT_FALSE(ReadResources(many, error));
  EXPECT_NE(error.find("its names, counted at each entry that uses them, are larger than the file"),
            std::string::npos)
      << error;
}

// Whatever one damaged byte does, both calls return, and what the writer
// accepts it writes as an image that reads back.
TEST(PeResources, NoDamagedByteMakesEitherCallFailBadly) {
  const std::vector<Resource> resources = Sorted();
  for (bool plus : {false, true}) {
    const Bytes good = MakeImage(Linked(plus));
    const SectionView rsrc = SectionAt(good, plus, 1);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < Header(plus, 3); ++i) offsets.push_back(i);
    for (std::size_t i = 0; i < 0x70; ++i) offsets.push_back(rsrc.rawPointer + i);
    for (std::size_t i = 0; i < 16; ++i) offsets.push_back(SectionAt(good, plus, 2).rawPointer + i);
    for (std::size_t at : offsets) {
      for (unsigned char v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        Bytes img = good;
        img[at] = v;
        std::string error;
        ReadResources(img, error);
        const auto out = WriteResources(img, resources, error);
        if (!out) continue;
        std::string readError;
        const auto back = ReadResources(*out, readError);
        ASSERT_TRUE(back) << at << "=" << int(v) << ": " << readError;
        ASSERT_EQ(*back, resources) << at << "=" << int(v);
      }
    }
  }
}

// ------------------------------------------------ icons

// An ICO of a 32-bit DIB image whose directory entry leaves planes and bit
// count 0, and a PNG image.
Bytes SmallIco() {
  Bytes dib(40 + 16 * 4 + 2 * 4, 0x33);
  Put32(dib, 0, 40), Put32(dib, 4, 4), Put32(dib, 8, 8), Put16(dib, 12, 1), Put16(dib, 14, 32);
  const Bytes png = Text("\x89PNG\r\n\x1a\n-not-really-png");
  // Laid out at its full size first: GCC 12 takes inserts into a vector this
  // short for reads past its end.
  Bytes ico(6 + 2 * 16 + dib.size() + png.size(), 0);
  Put16(ico, 2, 1), Put16(ico, 4, 2);
  ico[6] = 4, ico[7] = 4;
  Put32(ico, 6 + 8, static_cast<std::uint32_t>(dib.size())), Put32(ico, 6 + 12, 38);
  ico[22] = 0, ico[23] = 0, ico[24] = 0, ico[25] = 0;  // 256 x 256
  Put16(ico, 22 + 4, 1), Put16(ico, 22 + 6, 32);
  Put32(ico, 22 + 8, static_cast<std::uint32_t>(png.size()));
  Put32(ico, 22 + 12, static_cast<std::uint32_t>(38 + dib.size()));
  std::copy(dib.begin(), dib.end(), ico.begin() + 38);
  std::copy(png.begin(), png.end(), ico.begin() + 38 + static_cast<std::ptrdiff_t>(dib.size()));
  return ico;
}

TEST(PeIcons, ImagesAndAGroupNamingThem) {
  const Bytes ico = SmallIco();
  const auto icons = IconsFromIco(ico, 40);
  ASSERT_TRUE(icons);
  ASSERT_EQ(icons->images.size(), 2u);
  EXPECT_EQ(icons->images[0], Bytes(ico.begin() + 38, ico.begin() + 38 + 40 + 72));
  EXPECT_EQ(icons->images[1], Bytes(ico.begin() + 38 + 112, ico.end()));
  const Bytes& g = icons->group;
  ASSERT_EQ(g.size(), 6u + 2 * 14);
  EXPECT_EQ(Bytes(g.begin(), g.begin() + 6), Bytes({0, 0, 1, 0, 2, 0}));
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::size_t e = 6 + 14 * i, f = 6 + 16 * i;
    EXPECT_EQ(Bytes(g.begin() + e, g.begin() + e + 4), Bytes(ico.begin() + f, ico.begin() + f + 4));
    EXPECT_EQ(U16(g, e + 4), 1u);   // planes, from the DIB for the first
    EXPECT_EQ(U16(g, e + 6), 32u);  // bit count, likewise
    EXPECT_EQ(U32(g, e + 8), icons->images[i].size());
    EXPECT_EQ(U16(g, e + 12), 40 + i);
  }
}

TEST(PeIcons, MalformedIcoIsRefused) {
  const Damage cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, ""},
      {"a cursor, not an icon", [](Bytes& b) { Put16(b, 2, 2); }, ""},
      {"no images", [](Bytes& b) { Put16(b, 4, 0); }, ""},
      {"directory past the end", [](Bytes& b) { Put16(b, 4, 3); }, ""},
      {"image past the end", [](Bytes& b) { Put32(b, 22 + 8, 0x1000); }, ""},
      {"image offset huge", [](Bytes& b) { Put32(b, 22 + 12, 0xFFFFFFF0); }, ""},
      {"an empty image", [](Bytes& b) { Put32(b, 6 + 8, 0); }, ""},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes ico = SmallIco();
    c.apply(ico);
    EXPECT_FALSE(IconsFromIco(ico, 1));
  }
  EXPECT_TRUE(IconsFromIco(SmallIco(), 65534));
  EXPECT_FALSE(IconsFromIco(SmallIco(), 65535)) << "the second id would be past 65535";
  EXPECT_FALSE(IconsFromIco(SmallIco(), 0));
}

// The brand command finds the images an old group lists by these numbers, to
// replace them: members are read as far as the bytes hold them whole, whatever
// the count in the group's header says.
TEST(PeIcons, AGroupListsTheIconNumbersOfItsWholeMembers) {
  Bytes group = {0, 0, 1, 0, 9, 0};  // the header claims nine members
  for (std::uint16_t id : {7, 3, 7, 65535}) {
    const std::size_t at = group.size();
    group.resize(at + 14, 0xEE);
    Put16(group, at + 12, id);
  }
  EXPECT_EQ(IconIdsOfGroup(group), (std::set<std::uint16_t>{3, 7, 65535}));
  group.resize(group.size() - 1);  // the last member cut short
  EXPECT_EQ(IconIdsOfGroup(group), (std::set<std::uint16_t>{3, 7}));
  EXPECT_TRUE(IconIdsOfGroup(Bytes(6 + 13, 0)).empty());
  EXPECT_TRUE(IconIdsOfGroup(Bytes()).empty());

  const auto icons = IconsFromIco(SmallIco(), 40);
  ASSERT_TRUE(icons);
  EXPECT_EQ(IconIdsOfGroup(icons->group), (std::set<std::uint16_t>{40, 41}));
}

// ------------------------------------------------ version information

TEST(PeVersion, SetsTheStringsAndKeepsTheRest) {
  const auto out = SetVersionStrings(kWindresVersion, {{u"ProductName", u"My product"},
                                                       {u"FileDescription", u"Author's menu!"},
                                                       {u"CompanyName", u"A"}});
  ASSERT_TRUE(out);
  auto before = Blocks(kWindresVersion);
  const auto after = Blocks(*out);
  const std::u16string table = u"VS_VERSION_INFO/StringFileInfo/040904B0/";
  EXPECT_EQ(after.at(table + u"ProductName"), Utf16z(u"My product"));
  EXPECT_EQ(after.at(table + u"FileDescription"), Utf16z(u"Author's menu!"));
  EXPECT_EQ(after.at(table + u"CompanyName"), Utf16z(u"A"));
  // Everything else, the fixed file information and the translation among
  // it, as it was.
  ASSERT_EQ(before.count(u"VS_VERSION_INFO"), 1u);
  EXPECT_EQ(before.at(u"VS_VERSION_INFO").size(), 52u);
  before[table + u"ProductName"] = Utf16z(u"My product");
  before[table + u"FileDescription"] = Utf16z(u"Author's menu!");
  before[table + u"CompanyName"] = Utf16z(u"A");
  EXPECT_EQ(after, before);
}

TEST(PeVersion, UnchangedValuesGiveTheCompilersBytes) {
  const auto out = SetVersionStrings(kWindresVersion, {{u"ProductName", u"Old"}});
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, kWindresVersion);
}

TEST(PeVersion, MalformedVersionInformationIsRefused) {
  const Damage cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, ""},
      {"cut short", [](Bytes& b) { b.resize(200); }, ""},
      {"a block longer than its parent", [](Bytes& b) { Put16(b, 0x5c, 0x300); }, ""},
      {"a block shorter than its header", [](Bytes& b) { Put16(b, 0x98, 4); }, ""},
      {"a value longer than its block", [](Bytes& b) { Put16(b, 0x9a, 0x40); }, ""},
      {"another root key", [](Bytes& b) { b[6] = 'W'; }, ""},
      {"no string table", [](Bytes& b) { b[0x62] = 'X'; }, ""},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes v = kWindresVersion;
    c.apply(v);
    EXPECT_FALSE(SetVersionStrings(v, {{u"ProductName", u"X"}}));
  }
  EXPECT_FALSE(SetVersionStrings(kWindresVersion, {{std::u16string(u"Product\0Name", 12), u"X"}}));
}

}  // namespace
}  // namespace brenvale::pe
