// What the brand command's steps share: the refusal that ends it with nothing
// written, the files it reads whole, and the pieces the options give.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "brand/Brand.h"

namespace brenvale::brand {

constexpr std::size_t kMaxExecutable = 256u << 20;

// Thrown by any step: the command says `text` and writes nothing.
struct Refusal {
  std::string text;
};

// The file at `path`, refused when it is larger than `limit`.
std::vector<unsigned char> ReadWhole(const std::string& path, std::size_t limit);

// A branded copy must be one this command can read again, to brand it anew.
void RefuseUnreadable(const std::vector<unsigned char>& copy);

// What the command line asks for, read and checked; unset pieces are kept.
struct Given {
  std::optional<std::vector<unsigned char>> picture, icon;
  std::optional<std::string> site, title;
};

Brand Merge(Brand brand, const Given& given);

}  // namespace brenvale::brand
