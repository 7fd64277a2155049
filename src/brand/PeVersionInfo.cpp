// Version information is a tree of blocks, each one's length in its header:
// it is parsed whole, the string values changed, and written anew, so every
// length and padding comes out right however the values' lengths changed.
#include "brand/PeVersionInfo.h"

#include <algorithm>
#include <cstdint>

#include "brand/PeFields.h"

namespace brenvale::pe {
namespace {

// One block of a version resource: wLength, wValueLength, wType, szKey,
// padding, Value, padding, children. Offsets are 4-aligned from the
// resource's start.
struct BlockHeader {
  static constexpr std::size_t kSize = 6;
  static constexpr Field Length{0, 2};
  static constexpr Field ValueLength{2, 2};  // in UTF-16 units for a text value
  static constexpr Field Type{4, 2};
  static constexpr std::uint32_t kBinary = 0, kText = 1;
};

struct VersionNode {
  std::u16string key;
  std::uint16_t type = BlockHeader::kBinary;
  Bytes value;
  std::vector<VersionNode> children;
};

constexpr int kMaxVersionDepth = 8;

// The NUL-terminated key at `p`, inside `end`; false when it has no end.
bool ParseKey(const Bytes& b, std::size_t& p, std::size_t end, std::u16string& key) {
  for (;; p += 2) {
    if (p + 2 > end) return false;
    const char16_t c = U16(b, p);
    if (c == 0) break;
    key.push_back(c);
  }
  p += 2;
  return true;
}

bool ParseVersionNode(const Bytes& b, std::size_t at, std::size_t limit, int depth,
                      VersionNode& node, std::size_t& end) {
  if (depth > kMaxVersionDepth || at + BlockHeader::kSize > limit) return false;
  const std::size_t length = Get(b, at, BlockHeader::Length);
  if (length < BlockHeader::kSize || at + length > limit) return false;
  end = at + length;
  const std::size_t valueLength = Get(b, at, BlockHeader::ValueLength);
  node.type = static_cast<std::uint16_t>(Get(b, at, BlockHeader::Type));
  if (node.type > BlockHeader::kText) return false;
  std::size_t p = at + BlockHeader::kSize;
  if (!ParseKey(b, p, end, node.key)) return false;
  p = std::min<std::size_t>(AlignUp(p, 4), end);
  const std::size_t valueBytes = node.type == BlockHeader::kText ? 2 * valueLength : valueLength;
  if (p + valueBytes > end) return false;
  node.value.assign(b.begin() + p, b.begin() + p + valueBytes);
  p += valueBytes;
  while ((p = AlignUp(p, 4)) < end) {
    VersionNode child;
    if (!ParseVersionNode(b, p, end, depth + 1, child, p)) return false;
    node.children.push_back(std::move(child));
  }
  return true;
}

void EmitVersionNode(const VersionNode& node, Bytes& out) {
  const std::size_t start = out.size();
  out.resize(start + BlockHeader::kSize, 0);
  for (char16_t c : node.key) Append16(out, c);
  Append16(out, 0);
  if (!node.value.empty() || !node.children.empty()) out.resize(AlignUp(out.size(), 4), 0);
  out.insert(out.end(), node.value.begin(), node.value.end());
  for (const VersionNode& child : node.children) {
    out.resize(AlignUp(out.size(), 4), 0);
    EmitVersionNode(child, out);
  }
  const std::size_t valueLength =
      node.type == BlockHeader::kText ? node.value.size() / 2 : node.value.size();
  Set(out, start, BlockHeader::Length, static_cast<std::uint32_t>(out.size() - start));
  Set(out, start, BlockHeader::ValueLength, static_cast<std::uint32_t>(valueLength));
  Set(out, start, BlockHeader::Type, node.type);
}

// `key` set to `text` in a string table, added at its end when missing.
void SetString(VersionNode& table, const std::u16string& key, const std::u16string& text) {
  Bytes value;
  for (char16_t c : text) Append16(value, c);
  Append16(value, 0);
  auto it = std::find_if(table.children.begin(), table.children.end(),
                         [&key](const VersionNode& s) { return s.key == key; });
  if (it == table.children.end()) {
    table.children.push_back({key, BlockHeader::kText, std::move(value), {}});
  } else {
    it->type = BlockHeader::kText;
    it->value = std::move(value);
  }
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
    for (VersionNode& table : info.children) {
      ++tables;
      for (const auto& [key, text] : values) {
        if (key.empty() || key.find(u'\0') != std::u16string::npos ||
            text.find(u'\0') != std::u16string::npos) {
          return std::nullopt;
        }
        SetString(table, key, text);
      }
    }
  }
  if (tables == 0) return std::nullopt;
  Bytes out;
  EmitVersionNode(root, out);
  if (out.size() > 0xFFFF) return std::nullopt;
  return out;
}

}  // namespace brenvale::pe
