// Reading setup files from the disk.
#include "platform/posix/SetupFiles.h"

#include <cstdio>
#include <utility>

#include "platform/posix/Paths.h"

namespace brenvale {

std::shared_ptr<const IniFile> ReadSetupFile(const std::string& path) {
  // Only a regular file is read: a folder, a FIFO or a device named like the
  // setup file must neither fail loudly nor block the launcher.
  if (!IsRegularFile(path)) return nullptr;
  // C stdio, not iostreams: a read error (a scratched disc) must give no
  // file, and libstdc++'s filebuf throws from underflow on EIO.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  std::string bytes;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return nullptr;
  return std::make_shared<const IniFile>(IniFile::ParseOwned(std::move(bytes)));
}

DiskSetupSource::DiskSetupSource(std::string programFolder)
    : programFolder_(std::move(programFolder)) {}

std::string DiskSetupSource::PathOf(const std::string& setupFileName) const {
  return ResolveCase(programFolder_ + SlashPath(setupFileName));
}

std::shared_ptr<const IniFile> DiskSetupSource::Read(const std::string& setupFileName) {
  return ReadSetupFile(PathOf(setupFileName));
}

}  // namespace brenvale
