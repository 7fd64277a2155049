// autorun.inf beside a branded exe, whose icon= line makes the exe's icon
// the medium's.
#pragma once

#include <filesystem>
#include <string>

namespace brenvale::brand {

// autorun.inf beside OUTPUT, when the copy's icon is to be the medium's.
struct Autorun {
  bool point = false;
  std::string path, existing;
};

// The file beside `outPath`, read when `point`.
Autorun ReadAutorun(bool point, const std::filesystem::path& outPath);

// autorun.inf with its [autorun] icon= line pointing at `icon`; other lines
// stay as they were. A new one opens the exe too.
std::string PointAutorunAt(const std::string& existing, const std::string& exe,
                           const std::string& icon);

}  // namespace brenvale::brand
