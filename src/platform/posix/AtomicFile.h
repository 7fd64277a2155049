// A file written whole or not at all: the bytes go to a temporary file
// beside the target (so that the rename stays on one file system), which is
// flushed to the disk and renamed over the target only once complete. A
// signal that ends the program meanwhile removes the temporary file first.
// The authoring commands write every output through it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace brenvale {

// What a file of `mode` that is no regular file is, as messages name it:
// "a folder", "a named pipe", "a socket", "a device".
std::string FileKindOf(mode_t mode);

// What an existing `path` is when it is no regular file that a rename may
// replace ("a named pipe", "a device", "a folder", "a socket"); "" when it
// is a regular file (a link to one counts) or does not exist. Renaming over
// a pipe or a device node would put a file in its place: as root, over
// /dev/null.
std::string NotARegularFile(const std::string& path);

class AtomicFile {
 public:
  AtomicFile() = default;
  // Removes the temporary file unless Commit succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the temporary file ".NAME.<tag>XXXXXX" beside `target`; false with
  // `error` set (the system's reason, or what `target` is instead of a
  // regular file) when that fails.
  bool Open(const std::string& target, const std::string& tag, std::string& error);
  // The temporary file, open for writing.
  int fd() const { return fd_; }
  const std::string& temporaryPath() const { return temp_; }

  // Writes all of `bytes`; false with `error` set when that fails.
  bool Write(const void* bytes, std::size_t n, std::string& error);
  // Gives the file `mode`, flushes it to the disk and renames it over the
  // target; false with `error` set, and the temporary file removed, when any
  // step fails or the target has meanwhile become something else than a file.
  bool Commit(mode_t mode, std::string& error);

 private:
  void Discard();

  int fd_ = -1;
  int slot_ = -1;  // in the table the signal handler reads
  std::string target_, temp_;
};

// The permissions a newly made file gets under the process's umask.
mode_t NewFileMode(mode_t wanted);

}  // namespace brenvale
