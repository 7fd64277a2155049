// Reading setup files from the disk.
#include "platform/posix/SetupFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "platform/posix/Paths.h"
#include "platform/posix/RegularFile.h"

namespace brenvale {

std::shared_ptr<const IniFile> ReadSetupFile(const std::string& path) {
  // Only a regular file is read: a folder, a FIFO or a device named like the
  // setup file, or put in its place while the launcher runs, must neither
  // fail loudly nor block the launcher. C stdio, not iostreams: a read error
  // (a scratched disc) must give no file, and libstdc++'s filebuf throws from
  // underflow on EIO.
  std::FILE* f = OpenRegularFileStream(path);
  if (f == nullptr) return nullptr;
  // One buffer of the file's size, read into directly: the reader keeps this
  // one copy of the bytes, never a grown or a second one.
  std::string bytes;
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && st.st_size > 0)
    bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      // Probe before growing: a string grown past its size doubles its buffer.
      const int c = std::fgetc(f);
      if (c == EOF) break;
      bytes.resize(have + (1 << 16));  // the file grew since, or has no size
      bytes[have++] = static_cast<char>(c);
    }
    const std::size_t n = std::fread(&bytes[have], 1, bytes.size() - have, f);
    if (n == 0) break;
    have += n;
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return nullptr;
  bytes.resize(have);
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
