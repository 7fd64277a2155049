#include "image/FileStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/posix/AtomicFile.h"

namespace brenvale {
namespace {

// struct iso_stream, whose member "class" C++ cannot name: the same layout.
struct StreamLayout {
  IsoStreamIface* klass;
  int refcount;
  void* data;
};

struct FileData {
  std::string path, rel;
  struct stat st;
  int fd = -1;
};

FileData* Data(IsoStream* s) {
  return static_cast<FileData*>(reinterpret_cast<StreamLayout*>(s)->data);
}

// Streams are opened on libisofs's writing thread.
std::mutex g_failuresLock;
std::vector<std::pair<std::string, std::string>> g_failures;

int Open(IsoStream* s) {
  FileData* d = Data(s);
  if (d->fd >= 0) return ISO_FILE_ALREADY_OPENED;
  std::string why;
  d->fd = OpenRegularFile(d->path, &d->st, why);
  if (d->fd < 0) {
    const std::lock_guard<std::mutex> lock(g_failuresLock);
    g_failures.emplace_back(d->rel, why);
    return ISO_FILE_ERROR;
  }
  return 1;
}

int Close(IsoStream* s) {
  FileData* d = Data(s);
  if (d->fd < 0) return ISO_FILE_NOT_OPENED;
  close(d->fd);
  d->fd = -1;
  return 1;
}

off_t Size(IsoStream* s) {
  return Data(s)->st.st_size;
}

// The whole count unless the file ends: libisofs takes a short read as its end.
int Read(IsoStream* s, void* buf, size_t count) {
  FileData* d = Data(s);
  if (d->fd < 0) return ISO_FILE_NOT_OPENED;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(d->fd, static_cast<char*>(buf) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ISO_FILE_READ_ERROR;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int>(done);
}

int Repeatable(IsoStream*) {
  return 1;
}

// As libisofs's own files give it (its local file system is number 1), so
// that a file reached twice (through a link) is stored once.
void Id(IsoStream* s, unsigned int* fs, dev_t* dev, ino_t* ino) {
  *fs = 1;
  *dev = Data(s)->st.st_dev;
  *ino = Data(s)->st.st_ino;
}

void Free(IsoStream* s) {
  FileData* d = Data(s);
  if (d->fd >= 0) close(d->fd);
  delete d;
}

// Version 0 of the interface: the size never changes once surveyed.
IsoStreamIface MakeFileClass() {
  IsoStreamIface c{};
  c.version = 0;
  std::memcpy(c.type, "brfl", 4);
  c.open = Open;
  c.close = Close;
  c.get_size = Size;
  c.read = Read;
  c.is_repeatable = Repeatable;
  c.get_id = Id;
  c.free = Free;
  return c;
}
IsoStreamIface kFileClass = MakeFileClass();

}  // namespace

int OpenRegularFile(const std::string& path, const struct stat* expected, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = FileKindOf(st.st_mode) + " now, not the file it was";
  } else if (expected != nullptr &&
             (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino)) {
    why = "replaced by another file while the image was made";
  } else {
    // Reads of a regular file never wait; the flag goes all the same.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  close(fd);
  return -1;
}

IsoStream* NewFileStream(const std::string& path, const std::string& rel, const struct stat& st) {
  // libisofs frees the struct with free() once its last reference goes.
  auto* stream = static_cast<StreamLayout*>(std::malloc(sizeof(StreamLayout)));
  if (stream == nullptr) return nullptr;
  FileData* d = new (std::nothrow) FileData{path, rel, st, -1};
  if (d == nullptr) {
    std::free(stream);
    return nullptr;
  }
  stream->klass = &kFileClass;
  stream->refcount = 1;
  stream->data = d;
  return reinterpret_cast<IsoStream*>(stream);
}

std::vector<std::pair<std::string, std::string>> TakeStreamFailures() {
  const std::lock_guard<std::mutex> lock(g_failuresLock);
  return std::move(g_failures);
}

}  // namespace brenvale
