// Reading and editing autorun.inf beside a branded exe.
#include "brand/BrandAutorun.h"

#include <cstddef>
#include <vector>

#include "brand/BrandInput.h"
#include "authoring/IniEdit.h"

namespace brenvale::brand {
namespace {

namespace fs = std::filesystem;

// The most that ReadAutorun lets ReadWhole take, 64 KiB.
constexpr std::size_t kMaxAutorun = 64u << 10;

}  // namespace

Autorun ReadAutorun(bool point, const fs::path& outPath) {
  Autorun a;
  a.point = point;
  // A bare file name has no parent path, so the current folder stands in.
  const fs::path dir = outPath.has_parent_path() ? outPath.parent_path() : fs::path(".");
  a.path = (dir / "autorun.inf").string();
  // A missing file leaves `existing` empty, which PointAutorunAt takes as the sign to write a new
  // one.
  if (point && fs::exists(a.path)) {
    const auto bytes = ReadWhole(a.path, kMaxAutorun);
    a.existing.assign(bytes.begin(), bytes.end());
  }
  return a;
}

std::string PointAutorunAt(const std::string& existing, const std::string& exe,
                           const std::string& icon) {
  if (existing.empty()) return "[autorun]\r\nopen=" + exe + "\r\nicon=" + icon + "\r\n";
  // Just the icon value changes here; an open= line already there stays, whatever it starts.
  return SetIniValue(existing, kAutorunSection, "icon", icon);
}

}  // namespace brenvale::brand
