// Letter-case resolution against the directory listings of the disk.
#include "platform/posix/Paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "menu/Text.h"

namespace fs = std::filesystem;

namespace brenvale {

std::string SlashPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  // A dangling symbolic link still names an entry in its folder.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

namespace {

// The entry of `dir` whose name matches `name` ignoring letter case, or "".
std::string FindFolded(const std::string& dir, const std::string& name) {
  std::error_code ec;
  std::vector<std::string> hits;
  for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (EqualsIgnoreCase(entry, name)) hits.push_back(std::move(entry));
  }
  if (hits.empty()) return std::string();
  return *std::min_element(hits.begin(), hits.end());
}

}  // namespace

std::string ResolveCase(const std::string& path) {
  if (path.empty() || PathExists(path)) return path;

  std::string resolved;
  std::size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  bool lost = false;  // once a component is missing, the rest stays as written
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string comp = path.substr(pos, slash - pos);
    std::string next = comp;
    if (!lost && !comp.empty() && comp != "." && comp != "..") {
      if (!PathExists(resolved + comp)) {
        std::string found = FindFolded(resolved, comp);
        if (found.empty() && !IsValidUtf8(comp)) {
          // A name written in Windows-1252 for a file that media made on
          // Windows show under its UTF-8 name: the same rule as the display's.
          const std::string recoded = ToDisplayUtf8(comp);
          found = PathExists(resolved + recoded) ? recoded : FindFolded(resolved, recoded);
        }
        if (found.empty()) {
          lost = true;
        } else {
          next = found;
        }
      }
    }
    resolved += next;
    if (slash < path.size()) resolved += '/';
    pos = slash + 1;
  }
  return resolved;
}

}  // namespace brenvale
