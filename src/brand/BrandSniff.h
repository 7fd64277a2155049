// What kind of launcher the brand command is given, told from its bytes.
#pragma once

#include <optional>
#include <vector>

namespace brenvale::brand {

enum class ExeKind { kElf, kPe };

// ELF or PE, by their headers; nullopt for any other file.
std::optional<ExeKind> KindOf(const std::vector<unsigned char>& b);

// Whether the launcher `exe` decodes PNG pictures: it carries kShowsPngMark
// then. One of an earlier release decodes only BMP.
bool ShowsPng(const std::vector<unsigned char>& exe);

}  // namespace brenvale::brand
