// The resource tree: a reader that checks every offset and size against the
// bytes it reads from, and the builder of a new tree from a list of resources.
#include "brand/PeResourceTree.h"

#include <algorithm>
#include <map>
#include <set>

#include "brand/PeImage.h"

namespace brenvale::pe {
namespace {

// IMAGE_RESOURCE_DIRECTORY; its entries follow it, the named ones first.
struct ResourceDirectory {
  // The 12 bytes before the two counts (characteristics, time stamp, version) are not read, and
  // they stay zero in a built tree because TreeWriter sets just the counts in a zero-filled
  // buffer.
  static constexpr std::size_t kSize = 16;
  static constexpr Field NumberOfNamedEntries{12, 2};
  static constexpr Field NumberOfIdEntries{14, 2};
};

// IMAGE_RESOURCE_DIRECTORY_ENTRY. With the high bit set, Name is the offset
// of a name string and OffsetToData that of a directory one level deeper.
struct ResourceEntry {
  static constexpr std::size_t kSize = 8;
  static constexpr Field Name{0, 4};
  static constexpr Field OffsetToData{4, 4};
  static constexpr std::uint32_t kHighBit = 0x80000000u;
};

// IMAGE_RESOURCE_DATA_ENTRY: where a resource's bytes are, as an RVA.
struct ResourceDataEntry {
  static constexpr std::size_t kSize = 16;
  static constexpr Field OffsetToData{0, 4};
  static constexpr Field Size{4, 4};
  static constexpr Field CodePage{8, 4};
};

// IMAGE_RESOURCE_DIR_STRING_U: a count of UTF-16 units, then the units.
struct ResourceName {
  static constexpr Field Length{0, 2};
  static constexpr std::size_t kUnits = 2;
};

constexpr std::uint32_t kHighBit = ResourceEntry::kHighBit;

// ---------------------------------------------------------------- reading

class TreeReader {
 public:
  TreeReader(const Bytes& image, const Headers& h, const Section& section, std::uint32_t rootRva)
      : image_(image), h_(h) {
    // Tree offsets count from the root, so start_ is the root's file offset and size_ the bytes
    // from there to the end of what the file holds for the section. A section at address 0x3000
    // and file offset 0x1200 with 0x400 bytes, and a root at 0x3100, give skip 0x100, start_
    // 0x1300 and size_ 0x300. `rootRva` must lie in `section`, or the subtraction wraps.
    const std::uint64_t avail = FileBytesOf(section, image.size());
    const std::uint64_t skip = rootRva - section.virtualAddress;
    start_ = section.pointerToRawData + skip;
    // A root past the section's file bytes leaves size_ 0, and ReadDirectory then refuses it
    // before reading a byte.
    size_ = avail > skip ? avail - skip : 0;
  }

  bool Read(std::vector<Resource>& out, std::string& error) {
    return ReadDirectory(0, 0, Resource{}, out, error);
  }

 private:
  // Level 0 holds types, 1 names, 2 languages; only level 2 points at data.
  bool ReadDirectory(std::uint64_t offset, int level, Resource path, std::vector<Resource>& out,
                     std::string& error) {
    // The level checks in ReadEntry already limit the recursion to three directories deep; this
    // set limits the work. Without it, 1000 entries that all point at one directory of 1000
    // entries would cost a million reads from a small file.
    if (!seenDirectories_.insert(offset).second) {
      return Fail(error, "malformed resource tree: directory at " + Hex(offset) +
                             " is reached twice (a loop or a shared directory)");
    }
    if (offset + ResourceDirectory::kSize > size_) {
      return Fail(error,
                  "malformed resource tree: directory at " + Hex(offset) + " is past its section");
    }
    const std::uint64_t count = static_cast<std::uint64_t>(Get(
                                    image_, At(offset), ResourceDirectory::NumberOfNamedEntries)) +
                                Get(image_, At(offset), ResourceDirectory::NumberOfIdEntries);
    if (offset + ResourceDirectory::kSize + ResourceEntry::kSize * count > size_) {
      return Fail(error, "malformed resource tree: the entries of the directory at " + Hex(offset) +
                             " are past its section");
    }
    // `path` is this directory's own copy: an entry overwrites the key its sibling left, while the
    // keys of the levels above stay as the caller had them.
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::size_t entry = At(offset + ResourceDirectory::kSize + ResourceEntry::kSize * i);
      if (!ReadEntry(entry, level, path, out, error)) return false;
    }
    return true;
  }

  // The entry at file offset `entry` of a level `level` directory; `path`
  // holds the keys of the levels above and takes this one's.
  bool ReadEntry(std::size_t entry, int level, Resource& path, std::vector<Resource>& out,
                 std::string& error) {
    ResourceKey key;
    if (!ReadKey(Get(image_, entry, ResourceEntry::Name), key, error)) return false;
    if (level == 0) path.type = key;
    if (level == 1) path.name = key;
    if (level == 2) {
      if (key.IsName()) return Fail(error, "malformed resource tree: a language with a name");
      path.language = key.id;
    }
    const std::uint32_t target = Get(image_, entry, ResourceEntry::OffsetToData);
    const bool isDirectory = (target & kHighBit) != 0;
    // The level and the high bit must agree, so a path that reaches ReadData has a type, a name
    // and a language. At level 1 a target of 0x80000058 goes on to the directory at 0x58 as level
    // 2; at level 2 a target of 0xA0 is the data entry at 0xA0.
    if (level < 2 && !isDirectory) {
      return Fail(error, "malformed resource tree: data above the language level");
    }
    if (level == 2 && isDirectory) {
      return Fail(error, "malformed resource tree: deeper than type, name and language");
    }
    return isDirectory ? ReadDirectory(target & ~kHighBit, level + 1, path, out, error)
                       : ReadData(target, path, out, error);
  }

  bool ReadKey(std::uint32_t nameField, ResourceKey& key, std::string& error) {
    if (nameField & kHighBit) return ReadName(nameField & ~kHighBit, key.name, error);
    // Ids are 16 bits wide. Without this test the cast below would turn 0x10001 into id 1 and mix
    // up two resources.
    if (nameField > 0xFFFF) {
      return Fail(error, "malformed resource tree: entry id " + Hex(nameField) + " above 65535");
    }
    key.id = static_cast<std::uint16_t>(nameField);
    return true;
  }

  bool ReadName(std::uint64_t offset, std::u16string& name, std::string& error) {
    // The count itself must be inside the tree before it is read; the second check, further down,
    // covers the units it announces.
    if (offset + ResourceName::kUnits > size_) {
      return Fail(error,
                  "malformed resource tree: name at " + Hex(offset) + " is past its section");
    }
    const std::uint64_t length = Get(image_, At(offset), ResourceName::Length);
    if (length == 0) return Fail(error, "malformed resource tree: an empty name");
    if (offset + ResourceName::kUnits + 2 * length > size_) {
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
    for (std::uint64_t i = 0; i < length; ++i) {
      name.push_back(U16(image_, At(offset + ResourceName::kUnits + 2 * i)));
    }
    return true;
  }

  bool ReadData(std::uint64_t offset, Resource& path, std::vector<Resource>& out,
                std::string& error) {
    if (!seenData_.insert(offset).second) {
      return Fail(error,
                  "malformed resource tree: data entry at " + Hex(offset) + " is reached twice");
    }
    if (offset + ResourceDataEntry::kSize > size_) {
      return Fail(error,
                  "malformed resource tree: data entry at " + Hex(offset) + " is past its section");
    }
    const std::uint32_t rva = Get(image_, At(offset), ResourceDataEntry::OffsetToData);
    const std::uint32_t size = Get(image_, At(offset), ResourceDataEntry::Size);
    path.codePage = Get(image_, At(offset), ResourceDataEntry::CodePage);
    // Data entries may not overlap, so together they cannot exceed the file.
    totalData_ += size;
    if (totalData_ > image_.size()) {
      return Fail(error, "malformed resource tree: the data is larger than the file");
    }
    // The languages of one name share this `path`, so it still holds the previous one's bytes. A
    // resource of size 0 skips CopyData, and would keep them without this.
    path.data.clear();
    if (size != 0 && !CopyData(rva, size, path.data, error)) return false;
    out.push_back(path);
    return true;
  }

  // The `size` bytes at `rva`, which must lie in the file's bytes of one section.
  bool CopyData(std::uint32_t rva, std::uint32_t size, Bytes& data, std::string& error) {
    // A data entry holds an RVA, not a tree offset, so the bytes may lie in a section other than
    // the tree's; start_ and size_ do not apply here. With a holder at 0x3000 that has 0x2F0 bytes
    // in the file, 0x100 bytes at RVA 0x3200 end at 0x300 and are refused.
    const Section* holder = SectionAt(h_, rva);
    const std::uint64_t within = holder ? rva - holder->virtualAddress : 0;
    if (holder == nullptr || within + size > FileBytesOf(*holder, image_.size())) {
      return Fail(error, "malformed resource tree: data at RVA " + Hex(rva) + " of " +
                             std::to_string(size) + " bytes is outside the file's sections");
    }
    const auto first =
        image_.begin() + static_cast<std::ptrdiff_t>(holder->pointerToRawData + within);
    data.assign(first, first + size);
    return true;
  }

  // Turns a tree offset into a file offset without checking it: callers compare the end of what
  // they read with size_ first.
  std::size_t At(std::uint64_t offset) const { return static_cast<std::size_t>(start_ + offset); }

  const Bytes& image_;
  const Headers& h_;
  std::uint64_t start_ = 0, size_ = 0;
  std::uint64_t totalData_ = 0, nameBytes_ = 0;
  std::set<std::uint64_t> seenDirectories_, seenData_;
};

// ---------------------------------------------------------------- building

bool InTreeOrder(const Resource* a, const Resource* b) {
  // Serves both as the sort order and, in SortAndCheck, as the test for duplicates, so it has to
  // compare the whole key: type, then name, then language.
  if (a->type != b->type) return a->type < b->type;
  if (a->name != b->name) return a->name < b->name;
  return a->language < b->language;
}

// What keeps Windows from finding a resource by `key`, or nullptr.
const char* KeyFault(const ResourceKey& key) {
  if (key.IsName() && key.id != 0) return "a resource key with both a name and an id";
  if (key.name.size() > 0xFFFF) return "a resource name too long";
  for (char16_t c : key.name) {
    // Tests the same letters that ResourceKey::Named folds, a to z. "Icon" is refused, while a
    // lower case letter outside ASCII passes both unchanged.
    if (c >= u'a' && c <= u'z')
      return "a resource name not in upper case (Windows would not find it)";
  }
  return nullptr;
}

// The resources in the tree's order, each one's keys checked and none twice.
const char* SortAndCheck(const std::vector<Resource>& resources,
                         std::vector<const Resource*>& sorted) {
  // These pointers go into the caller's vector, and the later steps index through them, so
  // `resources` must stay unchanged until the tree is written.
  for (const Resource& r : resources) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(), InTreeOrder);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (const ResourceKey* key : {&sorted[i]->type, &sorted[i]->name}) {
      if (const char* fault = KeyFault(*key)) return fault;
    }
    // After the sort a neighbour cannot come earlier than the one before it, so "not before" here
    // means equal.
    if (i > 0 && !InTreeOrder(sorted[i - 1], sorted[i])) {
      return "two resources with the same type, name and language";
    }
  }
  return nullptr;
}

// The tree's shape: types, their names, each name's languages (indices into the sorted list).
struct NameNode {
  ResourceKey key;
  std::vector<std::size_t> languages;
};
struct TypeNode {
  ResourceKey key;
  std::vector<NameNode> names;
};

// Equal keys are adjacent after the sort, so comparing with the last node is enough to group them.
// Type 3 with names 1 and 2, then type 14 with name 1, one language each, become two types whose
// names hold the indices 0, 1 and 2. The same index later picks the data entry.
std::vector<TypeNode> Shape(const std::vector<const Resource*>& sorted) {
  std::vector<TypeNode> types;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const Resource& r = *sorted[i];
    if (types.empty() || types.back().key != r.type) types.push_back({r.type, {}});
    auto& names = types.back().names;
    if (names.empty() || names.back().key != r.name) names.push_back({r.name, {}});
    names.back().languages.push_back(i);
  }
  return types;
}

// Where each part of the tree lies from the section's start.
struct TreeLayout {
  std::vector<std::uint64_t> typeDirectory, nameDirectory;  // the second over all types' names
  std::map<std::u16string, std::uint64_t> nameString;       // each name once
  std::vector<const std::u16string*> nameOrder;
  std::uint64_t dataEntries = 0;
  std::vector<std::uint64_t> dataAt;
  std::uint64_t size = 0;
};

std::uint64_t DirectorySize(std::size_t entries) {
  return ResourceDirectory::kSize + ResourceEntry::kSize * entries;
}

// Every type directory is placed before the first name directory. For two types with two names and
// one name, one language each: the root takes 16 + 2 * 8 = 32 bytes, the type directories start at
// 32 and 64, the name directories at 88, 112 and 136, and the size ends at 160.
void LayDirectories(const std::vector<TypeNode>& types, TreeLayout& l) {
  l.size = DirectorySize(types.size());
  for (const TypeNode& t : types) {
    l.typeDirectory.push_back(l.size);
    l.size += DirectorySize(t.names.size());
  }
  for (const TypeNode& t : types) {
    for (const NameNode& n : t.names) {
      l.nameDirectory.push_back(l.size);
      l.size += DirectorySize(n.languages.size());
    }
  }
}

void LayName(const ResourceKey& key, TreeLayout& l) {
  // emplace does nothing for a name already placed, so a string used by several keys is stored
  // once and the size grows once. `nameOrder` points at the keys inside `types`, which must
  // outlive the layout.
  if (key.IsName() && l.nameString.emplace(key.name, l.size).second) {
    l.nameOrder.push_back(&key.name);
    l.size += ResourceName::kUnits + 2 * key.name.size();
  }
}

TreeLayout Lay(const std::vector<TypeNode>& types, const std::vector<const Resource*>& sorted) {
  TreeLayout l;
  LayDirectories(types, l);
  for (const TypeNode& t : types) {
    LayName(t.key, l);
    for (const NameNode& n : t.names) LayName(n.key, l);
  }
  // A name string takes an even number of bytes and can end at 2 modulo 4; the data entries hold
  // 32-bit fields and start at the next multiple of 4.
  l.size = AlignUp(l.size, 4);
  l.dataEntries = l.size;
  l.size += ResourceDataEntry::kSize * sorted.size();
  for (const Resource* r : sorted) {
    l.size = AlignUp(l.size, 8);
    l.dataAt.push_back(l.size);
    l.size += r->data.size();
  }
  return l;
}

// Fills in a zeroed buffer of the size Lay worked out. Parts are written at the layout's offsets,
// not appended, so the bytes nobody sets are the padding and the reserved fields. It keeps
// references to the layout and the sorted list, and Write moves the buffer out, so one writer
// serves for one call.
class TreeWriter {
 public:
  TreeWriter(const TreeLayout& layout, const std::vector<const Resource*>& sorted,
             std::uint32_t rva)
      : l_(layout), sorted_(sorted), rva_(rva), out_(static_cast<std::size_t>(layout.size), 0) {}

  Bytes Write(const std::vector<TypeNode>& types) {
    std::vector<const ResourceKey*> keys;
    for (const TypeNode& t : types) keys.push_back(&t.key);
    PutDirectory(0, keys);
    std::size_t nameIndex = 0;
    for (std::size_t ti = 0; ti < types.size(); ++ti) {
      PutEntry(EntryAt(0, ti), types[ti].key,
               kHighBit | static_cast<std::uint32_t>(l_.typeDirectory[ti]));
      PutNames(l_.typeDirectory[ti], types[ti].names, nameIndex);
    }
    PutNameStrings();
    PutData();
    return std::move(out_);
  }

 private:
  static std::uint64_t EntryAt(std::uint64_t directory, std::size_t i) {
    return directory + ResourceDirectory::kSize + ResourceEntry::kSize * i;
  }

  void PutDirectory(std::uint64_t at, const std::vector<const ResourceKey*>& keys) {
    std::size_t named = 0;
    for (const ResourceKey* k : keys) named += k->IsName();
    Set(out_, at, ResourceDirectory::NumberOfNamedEntries, static_cast<std::uint32_t>(named));
    Set(out_, at, ResourceDirectory::NumberOfIdEntries,
        static_cast<std::uint32_t>(keys.size() - named));
  }

  void PutEntry(std::uint64_t at, const ResourceKey& key, std::uint32_t target) {
    Set(out_, at, ResourceEntry::Name,
        key.IsName() ? kHighBit | static_cast<std::uint32_t>(l_.nameString.at(key.name)) : key.id);
    Set(out_, at, ResourceEntry::OffsetToData, target);
  }

  // A type's directory of names at `at`, and each name's directory of
  // languages; `nameIndex` counts the names of all types.
  void PutNames(std::uint64_t at, const std::vector<NameNode>& names, std::size_t& nameIndex) {
    std::vector<const ResourceKey*> keys;
    for (const NameNode& n : names) keys.push_back(&n.key);
    PutDirectory(at, keys);
    // `nameIndex` runs on from one type to the next, because nameDirectory is one flat list. The
    // walk must visit types and names in the order LayDirectories did.
    for (std::size_t ni = 0; ni < names.size(); ++ni, ++nameIndex) {
      const std::uint64_t languages = l_.nameDirectory[nameIndex];
      PutEntry(EntryAt(at, ni), names[ni].key, kHighBit | static_cast<std::uint32_t>(languages));
      PutLanguages(languages, names[ni].languages);
    }
  }

  void PutLanguages(std::uint64_t at, const std::vector<std::size_t>& languages) {
    // Languages are ids, so the count of named entries keeps its zero.
    Set(out_, at, ResourceDirectory::NumberOfIdEntries,
        static_cast<std::uint32_t>(languages.size()));
    for (std::size_t li = 0; li < languages.size(); ++li) {
      const std::size_t ri = languages[li];
      Set(out_, EntryAt(at, li), ResourceEntry::Name, sorted_[ri]->language);
      Set(out_, EntryAt(at, li), ResourceEntry::OffsetToData,
          static_cast<std::uint32_t>(l_.dataEntries + ResourceDataEntry::kSize * ri));
    }
  }

  void PutNameStrings() {
    for (const std::u16string* name : l_.nameOrder) {
      std::uint64_t at = l_.nameString.at(*name);
      Set(out_, at, ResourceName::Length, static_cast<std::uint32_t>(name->size()));
      at += ResourceName::kUnits;
      for (char16_t c : *name) {
        Put16(out_, at, c);
        at += 2;
      }
    }
  }

  void PutData() {
    for (std::size_t ri = 0; ri < sorted_.size(); ++ri) {
      const Resource& r = *sorted_[ri];
      const std::uint64_t entry = l_.dataEntries + ResourceDataEntry::kSize * ri;
      // The one place where an address is stored instead of a tree offset, which ties the tree to
      // `rva`: a section at 0x5000 with a datum at offset 208 stores 0x50D0. Placing the section
      // elsewhere means building the tree again.
      Set(out_, entry, ResourceDataEntry::OffsetToData,
          static_cast<std::uint32_t>(rva_ + l_.dataAt[ri]));
      Set(out_, entry, ResourceDataEntry::Size, static_cast<std::uint32_t>(r.data.size()));
      Set(out_, entry, ResourceDataEntry::CodePage, r.codePage);
      std::copy(r.data.begin(), r.data.end(),
                out_.begin() + static_cast<std::ptrdiff_t>(l_.dataAt[ri]));
    }
  }

  const TreeLayout& l_;
  const std::vector<const Resource*>& sorted_;
  std::uint32_t rva_;
  Bytes out_;
};

}  // namespace

ResourceKey ResourceKey::Named(std::u16string name) {
  for (char16_t& c : name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return {0, std::move(name)};
}

bool ResourceKey::operator<(const ResourceKey& o) const {
  // When one key is a name and the other an id, the name comes first, as the format wants a
  // directory's entries; PutDirectory's two counts rely on this order.
  if (IsName() != o.IsName()) return IsName();
  if (IsName()) return name < o.name;
  return id < o.id;
}

std::optional<std::vector<Resource>> ReadResources(const Bytes& image, std::string& error) {
  Headers h;
  if (!ParseHeaders(image, h, error)) return std::nullopt;
  const Directory dir = GetDirectory(image, h, kResourceDirectory);
  std::vector<Resource> out;
  // An image without resources is a valid answer, an empty list; nullopt is kept for malformed
  // input.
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

std::optional<Bytes> BuildTree(const std::vector<Resource>& resources, std::uint32_t rva,
                               std::string& error) {
  const auto refuse = [&](const char* text) {
    error = std::string("cannot write the resources: ") + text;
    return std::nullopt;
  };
  std::vector<const Resource*> sorted;
  if (const char* fault = SortAndCheck(resources, sorted)) return refuse(fault);
  const std::vector<TypeNode> types = Shape(sorted);
  const TreeLayout layout = Lay(types, sorted);
  // Checked before TreeWriter allocates its buffer and narrows the offsets and addresses to 32
  // bits.
  if (layout.size + rva > 0xFFFFFFFFu) return refuse("the resources are too large");
  return TreeWriter(layout, sorted, rva).Write(types);
}

}  // namespace brenvale::pe
