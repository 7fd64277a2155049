// PE resources: a reader that checks every offset and size against the
// bytes it reads from, and a writer that rebuilds the .rsrc section in place
// and moves only what nothing else can point at (.reloc), so that the rest of
// the image stays byte for byte what the linker made.
#include "brand/PeResources.h"

#include <algorithm>
#include <map>
#include <set>

#include "picture/Bitmap.h"
#include "text/Bytes.h"

namespace brenvale::pe {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kDirectorySize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::uint32_t kInitializedData = 0x00000040u;
constexpr std::uint32_t kMemRead = 0x40000000u;
constexpr int kCertificateDirectory = 4;
constexpr int kResourceDirectory = 2;
constexpr int kRelocationDirectory = 5;
constexpr int kDebugDirectory = 6;

// Indexed by data directory number for the messages of WriteResources; ParseHeaders refuses a
// count above 16, so the index stays inside the table.
const char* const kDirectoryNames[16] = {
    "export", "import",       "resource",   "exception", "certificate", "base relocation",
    "debug",  "architecture", "global ptr", "TLS",       "load config", "bound import",
    "IAT",    "delay import", "CLR",        "reserved"};

// 64-bit so that no sum of two 32-bit fields wraps.
std::uint64_t AlignUp(std::uint64_t v, std::uint64_t alignment) {
  // Works for an alignment that is not zero: 0x1234 aligned to 0x200 gives 0x1400, and 0x1400
  // stays as it is. WriteResources refuses zero alignments from the headers before it gets here.
  return (v + alignment - 1) / alignment * alignment;
}
std::string Hex(std::uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  // Digits come out lowest first and are put in front; the loop runs at least once, so that 0
  // gives "0x0".
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v != 0);
  return "0x" + s;
}

// One section header's fields. WriteResources keeps the parsed ones as the old placement and
// changes a copy of the list into the new one.
struct Section {
  std::size_t header = 0;  // file offset of its section header
  std::string name;
  std::uint32_t virtualSize = 0, virtualAddress = 0, sizeOfRawData = 0, pointerToRawData = 0;
  std::uint32_t characteristics = 0;

  // Linkers leave VirtualSize 0 in some old images; the loader then maps the raw size.
  std::uint64_t Span() const { return virtualSize != 0 ? virtualSize : sizeOfRawData; }
  // Where its bytes end in the file; a section without raw data (.bss) has
  // none, whatever its PointerToRawData says, and the loader reads none.
  std::uint64_t RawEnd() const {
    return sizeOfRawData == 0 ? 0 : static_cast<std::uint64_t>(pointerToRawData) + sizeOfRawData;
  }
  bool Contains(std::uint64_t rva) const {
    return rva >= virtualAddress && rva < virtualAddress + Span();
  }
};

// The offsets are positions in the image's bytes. They hold for the rewritten image too, because
// its headers are copied to the same place before fields are patched.
struct Headers {
  std::size_t coff = 0, optional = 0;
  bool plus = false;
  std::uint16_t numberOfSections = 0;
  std::uint32_t pointerToSymbolTable = 0;
  std::size_t sectionTable = 0;
  std::uint32_t sectionAlignment = 0, fileAlignment = 0, sizeOfHeaders = 0;
  std::uint32_t directoryCount = 0;
  std::size_t directories = 0;
  std::vector<Section> sections;

  std::size_t CheckSumField() const { return optional + 64; }
  std::size_t SizeOfInitializedDataField() const { return optional + 8; }
  std::size_t SizeOfImageField() const { return optional + 56; }
  // `i` must be below directoryCount: past it the offset lands outside the directory table, and a
  // write would damage whatever follows.
  std::size_t DirectoryField(int i) const { return directories + 8 * static_cast<std::size_t>(i); }
};

struct Directory {
  std::uint32_t rva = 0, size = 0;
  bool Present() const { return rva != 0 && size != 0; }
};

Directory GetDirectory(const Bytes& image, const Headers& h, int i) {
  // A missing directory reads as zeros, so that Present() is false and callers need no separate
  // test of the count. A negative `i` becomes a large number in the cast and counts as missing.
  if (static_cast<std::uint32_t>(i) >= h.directoryCount) return {};
  return {U32(image, h.DirectoryField(i)), U32(image, h.DirectoryField(i) + 4)};
}

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

bool ParseHeaders(const Bytes& image, Headers& h, std::string& error) {
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') {
    return Fail(error, "not a PE image: no MZ header");
  }
  const std::uint64_t pe = U32(image, 0x3C);
  // 24 bytes are the 4 of the signature and the 20 of the file header, so the reads up to the
  // optional header's size need no further check. The offset is widened to 64 bits, or a value
  // near 4 GB would wrap past this test.
  if (pe + 24 > image.size()) return Fail(error, "not a PE image: the PE header is past the end");
  if (image[pe] != 'P' || image[pe + 1] != 'E' || image[pe + 2] != 0 || image[pe + 3] != 0) {
    return Fail(error, "not a PE image: no PE signature");
  }
  h.coff = static_cast<std::size_t>(pe + 4);
  h.numberOfSections = U16(image, h.coff + 2);
  h.pointerToSymbolTable = U32(image, h.coff + 8);
  const std::size_t optionalSize = U16(image, h.coff + 16);
  h.optional = h.coff + 20;
  // At least two bytes are needed for the magic read next; the full length can be tested once the
  // magic tells which kind of header it is.
  if (h.optional + optionalSize > image.size() || optionalSize < 2) {
    return Fail(error, "not a PE image: the optional header is cut short");
  }
  const std::uint16_t magic = U16(image, h.optional);
  if (magic != 0x10B && magic != 0x20B) {
    return Fail(error, "not a PE image: unknown optional header magic " + Hex(magic));
  }
  h.plus = magic == 0x20B;
  const std::size_t countField = h.plus ? 108 : 92;
  if (optionalSize < countField + 4) {
    return Fail(error, "not a PE image: the optional header is cut short");
  }
  h.sectionAlignment = U32(image, h.optional + 32);
  h.fileAlignment = U32(image, h.optional + 36);
  h.sizeOfHeaders = U32(image, h.optional + 60);
  h.directoryCount = U32(image, h.optional + countField);
  h.directories = h.optional + countField + 4;
  // The table must end inside the optional header's declared size. A PE32+ header with 16
  // directories needs 108 + 4 + 16 * 8 = 240 bytes. Limiting the count first also keeps it within
  // kDirectoryNames.
  if (h.directoryCount > 16 ||
      h.directories + 8 * static_cast<std::size_t>(h.directoryCount) > h.optional + optionalSize) {
    return Fail(error, "malformed PE image: " + std::to_string(h.directoryCount) +
                           " data directories do not fit the optional header");
  }
  // The section table starts after the declared size of the optional header, which may be more
  // than the directories use.
  h.sectionTable = h.optional + optionalSize;
  if (h.sectionTable + kSectionHeaderSize * h.numberOfSections > image.size()) {
    return Fail(error, "malformed PE image: the section table is past the end");
  }
  for (std::size_t i = 0; i < h.numberOfSections; ++i) {
    Section s;
    s.header = h.sectionTable + kSectionHeaderSize * i;
    // A name that fills its eight bytes has no terminating zero, so the length bounds the loop as
    // well.
    for (std::size_t k = 0; k < 8 && image[s.header + k] != 0; ++k) {
      s.name.push_back(static_cast<char>(image[s.header + k]));
    }
    s.virtualSize = U32(image, s.header + 8);
    s.virtualAddress = U32(image, s.header + 12);
    s.sizeOfRawData = U32(image, s.header + 16);
    s.pointerToRawData = U32(image, s.header + 20);
    s.characteristics = U32(image, s.header + 36);
    h.sections.push_back(s);
  }
  return true;
}

// The bytes the file holds for a section: its raw data, no more than its
// virtual size (the rest is not mapped from the file) and no more than the file has.
std::uint64_t FileBytesOf(const Section& s, std::size_t fileSize) {
  // With 0x400 raw bytes and a virtual size of 0x2F0 the answer is 0x2F0; with a virtual size of 0
  // it is 0x400. A section that starts past the end of the file must return 0 before the
  // subtraction below, which would wrap.
  std::uint64_t n = s.sizeOfRawData;
  if (s.virtualSize != 0) n = std::min<std::uint64_t>(n, s.virtualSize);
  if (s.pointerToRawData >= fileSize) return 0;
  return std::min<std::uint64_t>(n, fileSize - s.pointerToRawData);
}

// ---------------------------------------------------------------- reading

const Section* SectionAt(const Headers& h, std::uint32_t rva) {
  for (const Section& s : h.sections) {
    if (s.Contains(rva)) return &s;
  }
  return nullptr;
}

class TreeReader {
 public:
  TreeReader(const Bytes& image, const Headers& h, const Section& section, std::uint32_t rootRva)
      : image_(image), h_(h), rootRva_(rootRva) {
    const std::uint64_t avail = FileBytesOf(section, image.size());
    // The caller found `section` by `rootRva`, so this cannot wrap. If the root lies past the
    // section's file bytes, size_ becomes 0 and the first directory check fails.
    const std::uint64_t skip = rootRva - section.virtualAddress;
    start_ = section.pointerToRawData + skip;
    size_ = avail > skip ? avail - skip : 0;
  }

  bool Read(std::vector<Resource>& out, std::string& error) {
    return ReadDirectory(0, 0, Resource{}, out, error);
  }

 private:
  // Level 0 holds types, 1 names, 2 languages; only level 2 points at data.
  bool ReadDirectory(std::uint64_t offset, int level, Resource path, std::vector<Resource>& out,
                     std::string& error) {
    // Offsets are remembered for the whole read, not just for the current path, so two parents
    // cannot share a directory either. That keeps the number of entries visited in proportion to
    // the bytes of the tree.
    if (!seenDirectories_.insert(offset).second) {
      return Fail(error, "malformed resource tree: directory at " + Hex(offset) +
                             " is reached twice (a loop or a shared directory)");
    }
    if (offset + kDirectorySize > size_) {
      return Fail(error,
                  "malformed resource tree: directory at " + Hex(offset) + " is past its section");
    }
    const std::uint64_t count =
        static_cast<std::uint64_t>(U16(image_, At(offset + 12))) + U16(image_, At(offset + 14));
    if (offset + kDirectorySize + kEntrySize * count > size_) {
      return Fail(error, "malformed resource tree: the entries of the directory at " + Hex(offset) +
                             " are past its section");
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::size_t entry = At(offset + kDirectorySize + kEntrySize * i);
      const std::uint32_t nameField = U32(image_, entry);
      const std::uint32_t target = U32(image_, entry + 4);
      ResourceKey key;
      if (nameField & kHighBit) {
        if (!ReadName(nameField & ~kHighBit, key.name, error)) return false;
      } else if (nameField > 0xFFFF) {
        return Fail(error, "malformed resource tree: entry id " + Hex(nameField) + " above 65535");
      } else {
        key.id = static_cast<std::uint16_t>(nameField);
      }
      // `path` gathers the keys on the way down. It was passed by value, so the assignments here
      // are seen by deeper levels and later siblings, not by the caller's directory.
      if (level == 0) path.type = key;
      if (level == 1) path.name = key;
      if (level == 2) {
        if (key.IsName()) return Fail(error, "malformed resource tree: a language with a name");
        path.language = key.id;
      }
      const bool isDirectory = (target & kHighBit) != 0;
      if (level < 2 && !isDirectory) {
        return Fail(error, "malformed resource tree: data above the language level");
      }
      if (level == 2 && isDirectory) {
        return Fail(error, "malformed resource tree: deeper than type, name and language");
      }
      // The masked target is an offset from the tree's root, not from this directory. The two
      // checks above leave just two cases: a directory below level 2, or data at level 2.
      const bool ok = isDirectory ? ReadDirectory(target & ~kHighBit, level + 1, path, out, error)
                                  : ReadData(target, path, out, error);
      if (!ok) return false;
    }
    return true;
  }

  bool ReadName(std::uint64_t offset, std::u16string& name, std::string& error) {
    if (offset + 2 > size_) {
      return Fail(error,
                  "malformed resource tree: name at " + Hex(offset) + " is past its section");
    }
    const std::uint64_t length = U16(image_, At(offset));
    if (length == 0) return Fail(error, "malformed resource tree: an empty name");
    if (offset + 2 + 2 * length > size_) {
      return Fail(error,
                  "malformed resource tree: name at " + Hex(offset) + " is past its section");
    }
    // Every entry that names a string gets a copy of it: entries sharing one
    // long name would cost far more than the file holds.
    nameBytes_ += 2 * length;
    if (nameBytes_ > image_.size()) {
      return Fail(error,
                  "malformed resource tree: its names, counted at each entry that uses them, "
                  "are larger than the file");
    }
    for (std::uint64_t i = 0; i < length; ++i) name.push_back(U16(image_, At(offset + 2 + 2 * i)));
    return true;
  }

  bool ReadData(std::uint64_t offset, Resource& path, std::vector<Resource>& out,
                std::string& error) {
    if (!seenData_.insert(offset).second) {
      return Fail(error,
                  "malformed resource tree: data entry at " + Hex(offset) + " is reached twice");
    }
    if (offset + kDataEntrySize > size_) {
      return Fail(error,
                  "malformed resource tree: data entry at " + Hex(offset) + " is past its section");
    }
    const std::uint32_t rva = U32(image_, At(offset));
    const std::uint32_t size = U32(image_, At(offset + 4));
    path.codePage = U32(image_, At(offset + 8));
    // Data entries may not overlap, so together they cannot exceed the file.
    totalData_ += size;
    // The sum is compared before the copy, so the copies made stay within the image's size. In an
    // image of 10000 bytes, a datum of 6000 followed by one of 5000 stops at the second.
    if (totalData_ > image_.size()) {
      return Fail(error, "malformed resource tree: the data is larger than the file");
    }
    path.data.clear();
    // An empty resource is kept, and its RVA is not looked at since there is nothing to copy. The
    // clear above matters for this case, because `path` still holds a sibling's data.
    if (size != 0) {
      const Section* holder = SectionAt(h_, rva);
      const std::uint64_t within = holder ? rva - holder->virtualAddress : 0;
      if (holder == nullptr || within + size > FileBytesOf(*holder, image_.size())) {
        return Fail(error, "malformed resource tree: data at RVA " + Hex(rva) + " of " +
                               std::to_string(size) + " bytes is outside the file's sections");
      }
      const auto first =
          image_.begin() + static_cast<std::ptrdiff_t>(holder->pointerToRawData + within);
      path.data.assign(first, first + size);
    }
    out.push_back(path);
    return true;
  }

  std::size_t At(std::uint64_t offset) const { return static_cast<std::size_t>(start_ + offset); }

  const Bytes& image_;
  const Headers& h_;
  std::uint32_t rootRva_;
  std::uint64_t start_ = 0, size_ = 0;
  std::uint64_t totalData_ = 0, nameBytes_ = 0;
  std::set<std::uint64_t> seenDirectories_, seenData_;
};

// ---------------------------------------------------------------- writing

// The serialized tree for a section at `rva`: directories breadth first, then
// the names, then the data entries, then the data, each datum 8-aligned.
std::optional<Bytes> BuildTree(const std::vector<Resource>& resources, std::uint32_t rva,
                               std::string& error) {
  const auto refuse = [&](const char* text) {
    error = std::string("cannot write the resources: ") + text;
    return std::nullopt;
  };
  std::vector<const Resource*> sorted;
  // From here on a resource is known by its place in `sorted`: the same index names its language
  // entry, its data entry and its offset in `dataAt`. The pointers need `resources` to stay
  // unchanged.
  for (const Resource& r : resources) sorted.push_back(&r);
  const auto before = [](const Resource* a, const Resource* b) {
    if (a->type != b->type) return a->type < b->type;
    if (a->name != b->name) return a->name < b->name;
    return a->language < b->language;
  };
  std::stable_sort(sorted.begin(), sorted.end(), before);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (const ResourceKey* key : {&sorted[i]->type, &sorted[i]->name}) {
      if (key->IsName() && key->id != 0) {
        return refuse("a resource key with both a name and an id");
      }
      if (key->name.size() > 0xFFFF) return refuse("a resource name too long");
      for (char16_t c : key->name) {
        if (c >= u'a' && c <= u'z') {
          return refuse("a resource name not in upper case (Windows would not find it)");
        }
      }
    }
    // `before` is a strict order and the list is sorted, so a neighbour that is not before the
    // next one has the same type, name and language.
    if (i > 0 && !before(sorted[i - 1], sorted[i])) {
      return refuse("two resources with the same type, name and language");
    }
  }

  // The tree's shape: types, their names, each name's languages (indices into `sorted`).
  struct Name {
    ResourceKey key;
    std::vector<std::size_t> languages;
  };
  struct Type {
    ResourceKey key;
    std::vector<Name> names;
  };
  std::vector<Type> types;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const Resource& r = *sorted[i];
    if (types.empty() || types.back().key != r.type) types.push_back({r.type, {}});
    auto& names = types.back().names;
    if (names.empty() || names.back().key != r.name) names.push_back({r.name, {}});
    names.back().languages.push_back(i);
  }

  const auto directorySize = [](std::size_t entries) {
    return kDirectorySize + kEntrySize * entries;
  };
  // First pass: offsets are handed out in the order the parts are laid down, and nothing is
  // written yet. A parent entry needs its child's offset, which is known once the sizes of all
  // directories before it are.
  std::uint64_t size = directorySize(types.size());
  std::vector<std::uint64_t> typeDirectory, nameDirectory;
  for (const Type& t : types) {
    typeDirectory.push_back(size);
    size += directorySize(t.names.size());
  }
  for (const Type& t : types) {
    for (const Name& n : t.names) {
      nameDirectory.push_back(size);
      size += directorySize(n.languages.size());
    }
  }
  std::map<std::u16string, std::uint64_t> nameString;
  std::vector<const std::u16string*> nameOrder;
  const auto addName = [&](const ResourceKey& key) {
    // The current end of the tree becomes the string's offset when the name is new; a repeated
    // name keeps the first offset and adds no bytes. A name of four units takes 2 + 8 = 10 bytes.
    if (key.IsName() && nameString.emplace(key.name, size).second) {
      nameOrder.push_back(&key.name);
      size += 2 + 2 * key.name.size();
    }
  };
  for (const Type& t : types) {
    addName(t.key);
    for (const Name& n : t.names) addName(n.key);
  }
  size = AlignUp(size, 4);
  const std::uint64_t dataEntries = size;
  size += kDataEntrySize * sorted.size();
  std::vector<std::uint64_t> dataAt;
  // Padding goes before a datum and not after the last one. If a datum of 5 bytes starts at 208 it
  // ends at 213, and the next one starts at 216.
  for (const Resource* r : sorted) {
    size = AlignUp(size, 8);
    dataAt.push_back(size);
    size += r->data.size();
  }
  // The sum bounds the highest address the tree can store, so the narrowing casts below keep their
  // values; it comes before the buffer is allocated.
  if (size + rva > 0xFFFFFFFFu) return refuse("the resources are too large");

  Bytes out(static_cast<std::size_t>(size), 0);
  const auto putDirectory = [&](std::uint64_t at, const auto& keys) {
    std::size_t named = 0;
    for (const ResourceKey* k : keys) named += k->IsName();
    Put16(out, at + 12, static_cast<std::uint32_t>(named));
    Put16(out, at + 14, static_cast<std::uint32_t>(keys.size() - named));
  };
  const auto putEntry = [&](std::uint64_t at, const ResourceKey& key, std::uint32_t target) {
    Put32(out, at,
          key.IsName() ? kHighBit | static_cast<std::uint32_t>(nameString[key.name]) : key.id);
    Put32(out, at + 4, target);
  };
  std::vector<const ResourceKey*> keys;
  for (const Type& t : types) keys.push_back(&t.key);
  putDirectory(0, keys);
  std::size_t nameIndex = 0;
  for (std::size_t ti = 0; ti < types.size(); ++ti) {
    const Type& t = types[ti];
    putEntry(kDirectorySize + kEntrySize * ti, t.key,
             kHighBit | static_cast<std::uint32_t>(typeDirectory[ti]));
    keys.clear();
    for (const Name& n : t.names) keys.push_back(&n.key);
    putDirectory(typeDirectory[ti], keys);
    for (std::size_t ni = 0; ni < t.names.size(); ++ni, ++nameIndex) {
      const Name& n = t.names[ni];
      putEntry(typeDirectory[ti] + kDirectorySize + kEntrySize * ni, n.key,
               kHighBit | static_cast<std::uint32_t>(nameDirectory[nameIndex]));
      // Offset 14 is the count of id entries. The named count at 12 stays zero, as languages are
      // numbers.
      Put16(out, nameDirectory[nameIndex] + 14, static_cast<std::uint32_t>(n.languages.size()));
      for (std::size_t li = 0; li < n.languages.size(); ++li) {
        const std::size_t ri = n.languages[li];
        const std::uint64_t entry = nameDirectory[nameIndex] + kDirectorySize + kEntrySize * li;
        Put32(out, entry, sorted[ri]->language);
        Put32(out, entry + 4, static_cast<std::uint32_t>(dataEntries + kDataEntrySize * ri));
      }
    }
  }
  for (const std::u16string* name : nameOrder) {
    std::uint64_t at = nameString[*name];
    Put16(out, at, static_cast<std::uint32_t>(name->size()));
    // `at` starts on the count, and the increment happens before each write, so the first unit
    // lands just after the count.
    for (char16_t c : *name) Put16(out, at += 2, c);
  }
  for (std::size_t ri = 0; ri < sorted.size(); ++ri) {
    const std::uint64_t entry = dataEntries + kDataEntrySize * ri;
    // A data entry takes an address in the image, while the directories above use offsets in the
    // tree. The same tree therefore cannot be placed at another RVA without changing these fields.
    Put32(out, entry, static_cast<std::uint32_t>(rva + dataAt[ri]));
    Put32(out, entry + 4, static_cast<std::uint32_t>(sorted[ri]->data.size()));
    Put32(out, entry + 8, sorted[ri]->codePage);
    std::copy(sorted[ri]->data.begin(), sorted[ri]->data.end(),
              out.begin() + static_cast<std::ptrdiff_t>(dataAt[ri]));
  }
  return out;
}

bool IsPowerOfTwo(std::uint32_t v) {
  // Clearing the lowest set bit leaves zero for a power of two: 0x200 & 0x1FF is 0, while 0x300 &
  // 0x2FF is 0x200. Zero would pass that test, hence the first one.
  return v != 0 && (v & (v - 1)) == 0;
}

// Base relocations patch addresses in other sections; one that patches the
// moved part of the image would patch the wrong bytes after the move.
bool CheckRelocations(const Bytes& image, const Headers& h, Directory relocations,
                      std::uint64_t movedFrom, std::string& error) {
  const Section* s = SectionAt(h, relocations.rva);
  const std::uint64_t within = s ? relocations.rva - s->virtualAddress : 0;
  if (s == nullptr || within + relocations.size > FileBytesOf(*s, image.size())) {
    return Fail(error, "malformed PE image: the base relocations are outside the file's sections");
  }
  const std::size_t start = static_cast<std::size_t>(s->pointerToRawData + within);
  std::uint64_t at = 0;
  while (at + 8 <= relocations.size) {
    const std::uint32_t page = U32(image, start + at);
    const std::uint32_t blockSize = U32(image, start + at + 4);
    // A size below the 8-byte block header includes 0, with which `at` would not advance and the
    // loop would not end.
    if (blockSize < 8 || at + blockSize > relocations.size) {
      return Fail(error, "malformed PE image: a base relocation block of " +
                             std::to_string(blockSize) + " bytes");
    }
    for (std::uint64_t e = at + 8; e + 2 <= at + blockSize; e += 2) {
      const std::uint16_t entry = U16(image, start + e);
      // Type 0 entries only pad a block.
      if ((entry >> 12) != 0 && page + static_cast<std::uint64_t>(entry & 0xFFF) >= movedFrom) {
        return Fail(error, "cannot rewrite: a base relocation patches RVA " +
                               Hex(page + (entry & 0xFFF)) +
                               ", in the part of the image that moves");
      }
    }
    at += blockSize;
  }
  return true;
}

// Debug data is found by file offset and RVA; either one in the moved part
// would point at the wrong bytes afterwards.
bool CheckDebugDirectory(const Bytes& image, const Headers& h, Directory debug,
                         std::uint64_t movedRva, std::uint64_t movedFile, std::string& error) {
  const Section* s = SectionAt(h, debug.rva);
  const std::uint64_t within = s ? debug.rva - s->virtualAddress : 0;
  if (s == nullptr || within + debug.size > FileBytesOf(*s, image.size())) {
    return Fail(error, "malformed PE image: the debug directory is outside the file's sections");
  }
  const std::uint64_t start = s->pointerToRawData + within;
  // An entry of the debug directory is 28 bytes; the size of its data is at 16, the RVA at 20 and
  // the file offset at 24.
  for (std::uint64_t at = 0; at + 28 <= debug.size; at += 28) {
    const std::uint32_t size = U32(image, static_cast<std::size_t>(start + at + 16));
    const std::uint32_t rva = U32(image, static_cast<std::size_t>(start + at + 20));
    const std::uint32_t file = U32(image, static_cast<std::size_t>(start + at + 24));
    if (size == 0) continue;
    // A zero RVA or offset means that way of finding the data is not used, so it is skipped. The
    // end of the data is compared, which also catches data that starts before the moved part and
    // runs into it: 0x200 bytes at RVA 0x4F00 end at 0x5100, past a start of 0x5000.
    if ((rva != 0 && rva + static_cast<std::uint64_t>(size) > movedRva) ||
        (file != 0 && file + static_cast<std::uint64_t>(size) > movedFile)) {
      return Fail(error, "cannot rewrite: the debug directory points into bytes that move");
    }
  }
  return true;
}

}  // namespace

ResourceKey ResourceKey::Named(std::u16string name) {
  for (char16_t& c : name) {
    // Folds a to z and leaves other letters alone, the same range BuildTree refuses, so a key made
    // here passes its upper case test.
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return {0, std::move(name)};
}

bool ResourceKey::operator<(const ResourceKey& o) const {
  // Names sort before ids, which is how a resource directory lists its entries and what its two
  // separate counts assume.
  if (IsName() != o.IsName()) return IsName();
  if (IsName()) return name < o.name;
  return id < o.id;
}

std::optional<std::vector<Resource>> ReadResources(const Bytes& image, std::string& error) {
  Headers h;
  if (!ParseHeaders(image, h, error)) return std::nullopt;
  const Directory dir = GetDirectory(image, h, kResourceDirectory);
  std::vector<Resource> out;
  if (!dir.Present()) return out;
  const Section* section = SectionAt(h, dir.rva);
  if (section == nullptr) {
    error =
        "malformed PE image: the resource directory at RVA " + Hex(dir.rva) + " is in no section";
    return std::nullopt;
  }
  TreeReader reader(image, h, *section, dir.rva);
  if (!reader.Read(out, error)) return std::nullopt;
  return out;
}

std::optional<Bytes> WriteResources(const Bytes& image, const std::vector<Resource>& resources,
                                    std::string& error, bool* droppedSignature) {
  // Cleared before the first check, so the caller gets a defined value on every exit. It can
  // already be true when a later step refuses the rewrite.
  if (droppedSignature) *droppedSignature = false;
  Headers h;
  if (!ParseHeaders(image, h, error)) return std::nullopt;
  const auto refuse = [&](std::string text) {
    error = "cannot rewrite: " + std::move(text);
    return std::nullopt;
  };
  // The symbol table is found by an absolute file offset, and nothing below moves or updates it.
  if (h.pointerToSymbolTable != 0) return refuse("the image has a COFF symbol table (strip it)");
  // Ruling out zero here also protects the remainder and the AlignUp divisions below, which use
  // both alignments.
  if (!IsPowerOfTwo(h.fileAlignment) || !IsPowerOfTwo(h.sectionAlignment) ||
      h.fileAlignment > 0x10000 || h.sectionAlignment < h.fileAlignment) {
    return refuse("unusable section alignment " + Hex(h.sectionAlignment) + " / file alignment " +
                  Hex(h.fileAlignment));
  }
  if (h.directoryCount <= kResourceDirectory) return refuse("no resource data directory");
  if (h.sections.empty()) return refuse("the image has no sections");
  // The section headers are rewritten in place, so they must lie inside the headers.
  if (h.sectionTable + kSectionHeaderSize * h.sections.size() > h.sizeOfHeaders) {
    return refuse("the section table is not inside SizeOfHeaders");
  }

  // The section layout the rewrite relies on: addresses ascending, each
  // section's bytes inside the file and after the headers.
  std::uint64_t rawEnd = h.sizeOfHeaders;
  for (std::size_t i = 0; i < h.sections.size(); ++i) {
    const Section& s = h.sections[i];
    if (s.virtualAddress % h.sectionAlignment != 0) {
      return refuse("section " + s.name + " is not aligned in memory");
    }
    if (i > 0 && s.virtualAddress < h.sections[i - 1].virtualAddress + h.sections[i - 1].Span()) {
      return refuse("section " + s.name + " is out of address order");
    }
    if (s.sizeOfRawData != 0) {
      if (s.RawEnd() > image.size()) {
        return refuse("the bytes of section " + s.name + " are past the end of the file");
      }
      if (s.pointerToRawData < h.sizeOfHeaders) {
        return refuse("the bytes of section " + s.name + " overlap the headers");
      }
      rawEnd = std::max(rawEnd, s.RawEnd());
    }
  }
  // What follows the last section's bytes is the overlay, carried over behind the new sections.
  // sizeOfHeaders is not checked against the file, hence the limit to its size.
  const std::uint64_t overlayStart = std::min<std::uint64_t>(rawEnd, image.size());

  // Which section holds the resources; it must hold nothing else.
  const Directory resDir = GetDirectory(image, h, kResourceDirectory);
  std::optional<std::size_t> rsrc;
  if (resDir.Present()) {
    for (std::size_t i = 0; i < h.sections.size(); ++i) {
      if (h.sections[i].Contains(resDir.rva)) rsrc = i;
    }
    if (!rsrc) return refuse("the resource directory is in no section");
    // The whole section is replaced by the new tree, so anything in front of the directory would
    // be lost.
    if (h.sections[*rsrc].virtualAddress != resDir.rva) {
      return refuse("the resources share section " + h.sections[*rsrc].name + " with other data");
    }
  } else {
    // Without a resource directory, a section named .rsrc is still taken over and refilled, so
    // that the image does not end up with two.
    for (std::size_t i = 0; i < h.sections.size(); ++i) {
      if (h.sections[i].name == ".rsrc") rsrc = i;
    }
  }
  // With no section to reuse this is the section count, and the loop below has nothing to check.
  const std::size_t firstMoved = rsrc ? *rsrc : h.sections.size();
  for (std::size_t i = firstMoved + 1; i < h.sections.size(); ++i) {
    if (h.sections[i].name != ".reloc") {
      return refuse("section " + h.sections[i].name +
                    " follows .rsrc and cannot be moved (only .reloc can)");
    }
  }

  // Where the rewritten part starts, in memory and in the file; the sections
  // before it keep every byte, the ones from it on must lie after them.
  std::uint64_t movedRva = 0, movedFile = 0;
  if (rsrc) {
    movedRva = h.sections[*rsrc].virtualAddress;
    movedFile = h.sizeOfHeaders;
    // Finds the end of the file bytes that must stay: the headers or the furthest section before
    // the resources. The loop after it makes sure the sections that move lie beyond that point,
    // since the copy of the image's start is cut there.
    for (std::size_t i = 0; i < *rsrc; ++i) {
      if (h.sections[i].sizeOfRawData != 0) movedFile = std::max(movedFile, h.sections[i].RawEnd());
    }
    for (std::size_t i = *rsrc; i < h.sections.size(); ++i) {
      const Section& s = h.sections[i];
      if (s.sizeOfRawData != 0 && s.pointerToRawData < movedFile) {
        return refuse("the bytes of section " + s.name + " lie before those of earlier sections");
      }
    }
    // If the old section has file bytes, its own start is kept, along with any gap in front of it.
    if (h.sections[*rsrc].sizeOfRawData != 0) movedFile = h.sections[*rsrc].pointerToRawData;
  } else {
    const Section& last = h.sections.back();
    // The new section takes the next free aligned address: a last section at 0x4000 spanning
    // 0x1234 bytes ends at 0x5234, so with an alignment of 0x1000 it starts at 0x6000.
    movedRva = AlignUp(last.virtualAddress + last.Span(), h.sectionAlignment);
    movedFile = overlayStart;
    const std::uint64_t tableEnd = h.sectionTable + kSectionHeaderSize * h.sections.size();
    std::uint64_t firstRaw = h.sizeOfHeaders;
    for (const Section& s : h.sections) {
      if (s.sizeOfRawData != 0) firstRaw = std::min<std::uint64_t>(firstRaw, s.pointerToRawData);
    }
    // The new header goes right after the table: inside the headers, before
    // any section's bytes, and over bytes of the file that are all zero.
    bool room = tableEnd + kSectionHeaderSize <= std::min<std::uint64_t>(firstRaw, image.size());
    for (std::uint64_t i = tableEnd; room && i < tableEnd + kSectionHeaderSize; ++i) {
      room = image[static_cast<std::size_t>(i)] == 0;
    }
    if (!room) return refuse("no room in the headers for one more section header");
  }

  // Nothing but the resource and relocation directories may point at what moves.
  for (std::uint32_t i = 0; i < h.directoryCount; ++i) {
    const Directory d = GetDirectory(image, h, static_cast<int>(i));
    // The certificate entry holds a file offset where the others hold an RVA, so comparing it with
    // `movedRva` means nothing; it is dealt with separately below.
    if (!d.Present() || i == kCertificateDirectory) continue;
    // Base relocations may move because their directory entry is updated at the end, but that
    // holds just for a section named .reloc, the one kind allowed to follow the resources.
    const bool ownsMoved =
        i == kResourceDirectory || (i == kRelocationDirectory && SectionAt(h, d.rva) != nullptr &&
                                    SectionAt(h, d.rva)->name == ".reloc");
    if (!ownsMoved && d.rva + static_cast<std::uint64_t>(d.size) > movedRva) {
      return refuse("the " + std::string(kDirectoryNames[i]) +
                    " directory points into the part of the image that moves");
    }
    if (i == kDebugDirectory && !CheckDebugDirectory(image, h, d, movedRva, movedFile, error)) {
      return std::nullopt;
    }
  }
  const Directory relocations = GetDirectory(image, h, kRelocationDirectory);
  if (relocations.Present() && !CheckRelocations(image, h, relocations, movedRva, error)) {
    return std::nullopt;
  }

  // The signature is the certificate table, addressed by file offset.
  std::uint64_t overlayEnd = image.size();
  const Directory certificate = GetDirectory(image, h, kCertificateDirectory);
  if (certificate.rva != 0 || certificate.size != 0) {
    if (droppedSignature) *droppedSignature = true;
    // The table's bytes are cut off when they form the tail of the overlay: in a file of 0x9000
    // bytes, 0x600 bytes at 0x8A00 give an overlayEnd of 0x8A00. Otherwise the bytes stay where
    // the overlay has them. The directory entry is cleared in both cases.
    if (certificate.rva >= overlayStart &&
        certificate.rva + static_cast<std::uint64_t>(certificate.size) == image.size()) {
      overlayEnd = certificate.rva;
    }
  }

  const std::optional<Bytes> tree =
      BuildTree(resources, static_cast<std::uint32_t>(movedRva), error);
  if (!tree) return std::nullopt;

  // The new layout: .rsrc at the moved part's start, then each .reloc.
  std::vector<Section> layout = h.sections;
  // These point into h.sections and not into `layout`, so the old addresses and file offsets
  // remain readable while `layout` is changed. The added section has no old placement and gets
  // nullptr.
  std::vector<const Section*> oldOf(layout.size(), nullptr);
  for (std::size_t i = 0; i < layout.size(); ++i) oldOf[i] = &h.sections[i];
  if (!rsrc) {
    Section s;
    s.header = h.sectionTable + kSectionHeaderSize * layout.size();
    s.name = ".rsrc";
    s.characteristics = kInitializedData | kMemRead;
    layout.push_back(s);
    oldOf.push_back(nullptr);
  }
  const std::size_t r = rsrc ? *rsrc : layout.size() - 1;
  // Saved before it is overwritten, for the correction of SizeOfInitializedData below; it is 0 for
  // a section just added.
  const std::uint32_t oldRsrcRaw = layout[r].sizeOfRawData;
  layout[r].virtualAddress = static_cast<std::uint32_t>(movedRva);
  // The virtual size is exact and the raw size is rounded up: a tree of 0x1234 bytes with a file
  // alignment of 0x200 takes 0x1400 in the file. The tree holds at least its root directory, so
  // the raw size is not 0.
  layout[r].virtualSize = static_cast<std::uint32_t>(tree->size());
  layout[r].pointerToRawData = static_cast<std::uint32_t>(AlignUp(movedFile, h.fileAlignment));
  const std::uint64_t newRaw = AlignUp(tree->size(), h.fileAlignment);
  layout[r].sizeOfRawData = static_cast<std::uint32_t>(newRaw);
  // A section without file bytes (pointer 0) takes no room in the file.
  std::uint64_t fileCursor = layout[r].RawEnd();
  for (std::size_t i = r + 1; i < layout.size(); ++i) {
    const Section& prev = layout[i - 1];
    // Addresses follow from the section before, file offsets from the last section that has file
    // bytes. The two have to be tracked apart, because a section without raw data takes address
    // space and no room in the file.
    const std::uint64_t va = AlignUp(prev.virtualAddress + prev.Span(), h.sectionAlignment);
    const std::uint64_t raw = AlignUp(fileCursor, h.fileAlignment);
    if (va > 0xFFFFFFFFu || raw > 0xFFFFFFFFu) return refuse("the image would be too large");
    layout[i].virtualAddress = static_cast<std::uint32_t>(va);
    if (layout[i].sizeOfRawData != 0) {
      layout[i].pointerToRawData = static_cast<std::uint32_t>(raw);
      fileCursor = layout[i].RawEnd();
    } else {
      layout[i].pointerToRawData = 0;
    }
  }
  const Section& last = layout.back();
  const std::uint64_t sizeOfImage = AlignUp(last.virtualAddress + last.Span(), h.sectionAlignment);
  std::uint64_t fileEnd = 0;
  for (const Section& s : layout) fileEnd = std::max(fileEnd, s.RawEnd());
  if (sizeOfImage > 0xFFFFFFFFu || fileEnd + (overlayEnd - overlayStart) > 0xFFFFFFFFu) {
    return refuse("the image would be too large");
  }

  // The bytes before the moved part are taken over as they are, headers included. Growing the
  // buffer with zeros then provides the alignment padding, and the tree and the later sections are
  // copied into place.
  Bytes out(image.begin(),
            image.begin() + static_cast<std::ptrdiff_t>(std::min(movedFile, overlayStart)));
  out.resize(static_cast<std::size_t>(fileEnd), 0);
  std::copy(tree->begin(), tree->end(), out.begin() + layout[r].pointerToRawData);
  for (std::size_t i = r + 1; i < layout.size(); ++i) {
    // The contents of .reloc need no change: CheckRelocations has made sure its entries patch
    // addresses below the moved part.
    const Section& old = *oldOf[i];
    if (old.sizeOfRawData == 0) continue;
    std::copy(image.begin() + old.pointerToRawData,
              image.begin() + static_cast<std::ptrdiff_t>(old.RawEnd()),
              out.begin() + layout[i].pointerToRawData);
  }
  out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(overlayStart),
             image.begin() + static_cast<std::ptrdiff_t>(overlayEnd));

  // Headers.
  for (const Section& s : layout) {
    for (std::size_t k = 0; k < 8; ++k) {
      out[s.header + k] = k < s.name.size() ? static_cast<unsigned char>(s.name[k]) : 0;
    }
    Put32(out, s.header + 8, s.virtualSize);
    Put32(out, s.header + 12, s.virtualAddress);
    Put32(out, s.header + 16, s.sizeOfRawData);
    Put32(out, s.header + 20, s.pointerToRawData);
    // An existing section keeps its other header bytes from the copy above. A new header has none
    // to keep, so its unused fields are cleared and its characteristics written.
    if (&s == &layout[r] && !rsrc) {
      for (std::size_t k = 24; k < 36; ++k) out[s.header + k] = 0;
      Put32(out, s.header + 36, s.characteristics);
    }
  }
  Put16(out, h.coff + 2, static_cast<std::uint32_t>(layout.size()));
  Put32(out, h.DirectoryField(kResourceDirectory), layout[r].virtualAddress);
  Put32(out, h.DirectoryField(kResourceDirectory) + 4, static_cast<std::uint32_t>(tree->size()));
  if (relocations.Present()) {
    for (std::size_t i = r + 1; i < layout.size(); ++i) {
      // The directory keeps its distance from the start of its section: if .reloc moves from
      // 0x6000 to 0x7000, an entry of 0x6000 becomes 0x7000. Sections before the resources did not
      // move, so the loop starts after them.
      if (oldOf[i]->Contains(relocations.rva)) {
        Put32(out, h.DirectoryField(kRelocationDirectory),
              relocations.rva - oldOf[i]->virtualAddress + layout[i].virtualAddress);
      }
    }
  }
  if (h.directoryCount > kCertificateDirectory) {
    Put32(out, h.DirectoryField(kCertificateDirectory), 0);
    Put32(out, h.DirectoryField(kCertificateDirectory) + 4, 0);
  }
  Put32(out, h.SizeOfImageField(), static_cast<std::uint32_t>(sizeOfImage));
  // The header's total is corrected by the difference: 0x5000 with a section grown from 0x800 to
  // 0x1400 raw bytes becomes 0x5C00. Signed 64-bit arithmetic lets it shrink, and the clamp keeps
  // a wrong total in the input from wrapping.
  if (layout[r].characteristics & kInitializedData) {
    const std::int64_t initialized =
        static_cast<std::int64_t>(U32(out, h.SizeOfInitializedDataField())) +
        static_cast<std::int64_t>(newRaw) - oldRsrcRaw;
    Put32(out, h.SizeOfInitializedDataField(),
          static_cast<std::uint32_t>(std::clamp<std::int64_t>(initialized, 0, 0xFFFFFFFFll)));
  }
  // Has to be the last write, since the sum covers the headers patched above. PeChecksum leaves
  // out the field itself, so its old value does not matter.
  Put32(out, h.CheckSumField(), PeChecksum(out));
  return out;
}

std::uint32_t PeChecksum(const Bytes& image) {
  // Stays past the end if no PE headers are found, and then no word is left out of the sum.
  std::size_t field = image.size();
  if (image.size() >= 64 && image[0] == 'M' && image[1] == 'Z') {
    const std::uint64_t pe = U32(image, 0x3C);
    // The last term reaches the end of the checksum field, which starts 64 bytes into the optional
    // header and is 4 bytes long.
    if (pe + 4 + 20 + 68 <= image.size() && image[pe] == 'P' && image[pe + 1] == 'E' &&
        image[pe + 2] == 0 && image[pe + 3] == 0) {
      field = static_cast<std::size_t>(pe + 4 + 20 + 64);
    }
  }
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < image.size(); i += 2) {
    if (i == field || i == field + 2) continue;
    // In a file of odd length the last byte counts as a word with a zero high byte.
    sum += i + 1 < image.size() ? U16(image, i) : image[i];
    // The carry above 16 bits is added back in: 0x1FFFF becomes 0xFFFF + 1 = 0x10000. That can
    // carry once more, which the fold after the loop takes care of.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + image.size());
}

std::optional<IconResources> IconsFromIco(const Bytes& ico, std::uint16_t firstId,
                                          std::string* refusal) {
  // The launchers' own rules for an icon's directory: so the exe carries each
  // image once and no more images than a launcher would take.
  const auto entries = ReadIcoDirectory(ico.data(), ico.size(), refusal);
  if (!entries) return std::nullopt;
  const std::size_t count = entries->size();
  // The images get the ids from firstId up, and these must fit 16 bits: starting at 65530, six
  // images end at 65535 and a seventh is refused. The sum is done in the wider type of `count`.
  if (firstId == 0 || firstId + count - 1 > 0xFFFF) {
    if (refusal != nullptr) *refusal = "the exe holds too many icon images for more";
    return std::nullopt;
  }
  IconResources out;
  // Reserved 0, then type 1 for icons, as little-endian words; the count follows.
  out.group = {0, 0, 1, 0};
  Append16(out.group, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    // `e` is where the image's 16-byte entry starts in the ICO. The group's entry has the same
    // first 12 bytes, but ends in a 16-bit resource id where the ICO has a 32-bit file offset, so
    // the fields are copied piece by piece.
    const std::size_t e = (*entries)[i].directory;
    const std::size_t offset = (*entries)[i].offset, size = (*entries)[i].size;
    out.images.emplace_back(ico.begin() + static_cast<std::ptrdiff_t>(offset),
                            ico.begin() + static_cast<std::ptrdiff_t>(offset + size));
    std::uint32_t planes = U16(ico, e + 4), bitCount = U16(ico, e + 6);
    // Some ICO writers leave these 0; Windows picks an icon's image by them,
    // so take them from the image's own BITMAPINFOHEADER, as rc compilers do.
    const Bytes& image = out.images.back();
    // The size test keeps the two reads inside the image, and a first field of 40 marks a
    // BITMAPINFOHEADER. An image stored as PNG starts with other bytes and keeps its zeros.
    if (planes == 0 && bitCount == 0 && image.size() >= 16 && U32(image, 0) == 40) {
      planes = U16(image, 12);
      bitCount = U16(image, 14);
    }
    out.group.insert(out.group.end(), ico.begin() + e, ico.begin() + e + 4);
    Append16(out.group, planes);
    Append16(out.group, bitCount);
    for (int k = 0; k < 4; ++k) out.group.push_back(ico[e + 8 + k]);
    // Ties the entry to images[i], so the caller must store that image under id firstId + i.
    Append16(out.group, static_cast<std::uint32_t>(firstId + i));
  }
  return out;
}

namespace {

// One block of a version resource: wLength, wValueLength, wType, szKey,
// padding, Value, padding, children. Offsets are 4-aligned from the
// resource's start.
struct VersionNode {
  std::u16string key;
  std::uint16_t type = 0;  // 1: the value is text, its length counted in UTF-16 units
  Bytes value;
  std::vector<VersionNode> children;
};

// Bounds the recursion on nested blocks from the input. An ordinary version string sits at depth
// 3: root, StringFileInfo, table, string.
constexpr int kMaxVersionDepth = 8;

bool ParseVersionNode(const Bytes& b, std::size_t at, std::size_t limit, int depth,
                      VersionNode& node, std::size_t& end) {
  if (depth > kMaxVersionDepth || at + 6 > limit) return false;
  const std::size_t length = U16(b, at);
  // A block is at least its 6-byte header, so `end` lies beyond `at` and the loop over children
  // moves forward. It must also fit in its parent, whose end is passed as `limit`.
  if (length < 6 || at + length > limit) return false;
  end = at + length;
  const std::size_t valueLength = U16(b, at + 2);
  node.type = U16(b, at + 4);
  if (node.type > 1) return false;
  std::size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > end) return false;
    const char16_t c = U16(b, p);
    if (c == 0) break;
    node.key.push_back(c);
  }
  // A block with neither value nor children may stop right after its key's zero, without padding.
  // Aligning could then step past `end`, so the result is held back to it.
  p = std::min<std::size_t>(AlignUp(p + 2, 4), end);
  const std::size_t valueBytes = node.type == 1 ? 2 * valueLength : valueLength;
  if (p + valueBytes > end) return false;
  node.value.assign(b.begin() + p, b.begin() + p + valueBytes);
  p += valueBytes;
  // The length of a block leaves out the padding behind it, so the position is aligned before each
  // child. The call takes `p` by value as the child's start and sets it to the child's end.
  while ((p = AlignUp(p, 4)) < end) {
    VersionNode child;
    if (!ParseVersionNode(b, p, end, depth + 1, child, p)) return false;
    node.children.push_back(std::move(child));
  }
  return true;
}

void EmitVersionNode(const VersionNode& node, Bytes& out) {
  const std::size_t start = out.size();
  // Room for the three header words, filled in last because the length is known once the children
  // are written. Alignment is taken from the start of `out`, so the root must be written to an
  // empty buffer.
  out.resize(start + 6, 0);
  for (char16_t c : node.key) Append16(out, c);
  Append16(out, 0);
  // Padding is added just when something follows the key, so a bare block ends at its key. Key "A"
  // with the text "B" takes 6 + 4 bytes, 2 of padding and 4 of value: length 16, value length 2
  // units.
  if (!node.value.empty() || !node.children.empty()) out.resize(AlignUp(out.size(), 4), 0);
  out.insert(out.end(), node.value.begin(), node.value.end());
  for (const VersionNode& child : node.children) {
    out.resize(AlignUp(out.size(), 4), 0);
    EmitVersionNode(child, out);
  }
  Put16(out, start, static_cast<std::uint32_t>(out.size() - start));
  Put16(out, start + 2,
        static_cast<std::uint32_t>(node.type == 1 ? node.value.size() / 2 : node.value.size()));
  Put16(out, start + 4, node.type);
}

}  // namespace

std::optional<Bytes> SetVersionStrings(
    const Bytes& versionInfo,
    const std::vector<std::pair<std::u16string, std::u16string>>& values) {
  VersionNode root;
  std::size_t end = 0;
  if (!ParseVersionNode(versionInfo, 0, versionInfo.size(), 0, root, end)) return std::nullopt;
  if (root.key != u"VS_VERSION_INFO") return std::nullopt;
  std::size_t tables = 0;
  for (VersionNode& info : root.children) {
    if (info.key != u"StringFileInfo") continue;
    // The values go into each string table found, so that a resource with several languages shows
    // the same strings in all of them.
    for (VersionNode& table : info.children) {
      ++tables;
      for (const auto& [key, text] : values) {
        // Key and text are stored with a closing zero, so one inside would cut the string short
        // for a reader.
        if (key.empty() || key.find(u'\0') != std::u16string::npos ||
            text.find(u'\0') != std::u16string::npos) {
          return std::nullopt;
        }
        Bytes value;
        for (char16_t c : text) Append16(value, c);
        Append16(value, 0);
        auto it = std::find_if(table.children.begin(), table.children.end(),
                               [&wanted = key](const VersionNode& s) { return s.key == wanted; });
        if (it == table.children.end()) {
          table.children.push_back({key, 1, std::move(value), {}});
        } else {
          // The block found may have held binary data, whose length is counted in bytes; as text
          // it is counted in units.
          it->type = 1;
          it->value = std::move(value);
        }
      }
    }
  }
  if (tables == 0) return std::nullopt;
  Bytes out;
  EmitVersionNode(root, out);
  // Lengths are 16-bit fields, which the writer narrows without a test. The root's length covers
  // the other blocks, so testing the total once is enough, and a result that is too long is thrown
  // away.
  if (out.size() > 0xFFFF) return std::nullopt;
  return out;
}

}  // namespace brenvale::pe
