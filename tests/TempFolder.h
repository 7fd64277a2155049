// A fresh folder under the system's temporary directory, removed with
// everything in it when the test ends.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace brenvale::test {

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brenvale-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl + "/";
  }
  ~TempFolder() {
    std::error_code ec;
    // Make everything writable again so that a test's read-only files go too.
    // Links are passed over: run as root, a chmod through a link to /dev/null
    // would change the system's own node. remove_all removes links, not targets.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      SetModeOfOwn(it->path().string(), 0700);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Ends in '/', like a program folder.
  const std::string& path() const { return path_; }

  std::string Write(const std::string& name, const std::string& bytes, unsigned mode = 0644) const {
    const std::string full = path_ + name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary | std::ios::trunc) << bytes;
    SetModeOfOwn(full, mode);
    return full;
  }
  std::string MakeDir(const std::string& name) const {
    std::filesystem::create_directories(path_ + name);
    return path_ + name;
  }

 private:
  // Sets the mode of the entry itself, never of what a link points to.
  static void SetModeOfOwn(const std::string& path, unsigned mode) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    // Where the C library cannot do it without /proc, the entry is known not to be a link.
    if (fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) chmod(path.c_str(), mode);
  }

  std::string path_;
};

}  // namespace brenvale::test
