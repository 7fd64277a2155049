#include "image/FileStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "image/ImageText.h"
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
  struct stat st;  // as the survey saw it: the image holds st_size bytes
  int fd = -1;
  std::uint64_t offset = 0;  // read since the open
  bool ended = false;        // the end reached and the file found as surveyed
  ino_t serial = 0;          // NumberFileStreams's
};

FileData* Data(IsoStream* s) {
  return static_cast<FileData*>(reinterpret_cast<StreamLayout*>(s)->data);
}

constexpr unsigned kFileSystemId = 0x62726662;  // "brfb"

// Streams are opened on libisofs's writing thread.
std::mutex g_failuresLock;
std::vector<std::pair<std::string, std::string>> g_failures;

void Fail(const FileData* d, const std::string& why) {
  const std::lock_guard<std::mutex> lock(g_failuresLock);
  g_failures.emplace_back(d->rel, why);
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// How the open file differs from what the survey saw, or "": the image's
// directory records already hold the surveyed size.
std::string Changed(const FileData* d) {
  struct stat now {};
  if (fstat(d->fd, &now) != 0) return std::string("cannot be read: ") + std::strerror(errno);
  if (now.st_size != d->st.st_size) {
    return "changed while the image was made: " +
           Thousands(static_cast<std::uint64_t>(now.st_size)) + " bytes now, " +
           Thousands(static_cast<std::uint64_t>(d->st.st_size)) + " when the folder was surveyed";
  }
  if (!SameTime(now.st_mtim, d->st.st_mtim) || !SameTime(now.st_ctim, d->st.st_ctim)) {
    return "changed while the image was made: written to since the folder was surveyed";
  }
  return "";
}

int Open(IsoStream* s) {
  FileData* d = Data(s);
  if (d->fd >= 0) return ISO_FILE_ALREADY_OPENED;
  std::string why;
  d->fd = OpenRegularFile(d->path, &d->st, why);
  if (d->fd >= 0) why = Changed(d);
  if (!why.empty()) {
    if (d->fd >= 0) close(d->fd);
    d->fd = -1;
    Fail(d, why);
    return ISO_FILE_ERROR;
  }
  d->offset = 0;
  d->ended = false;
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

// Reads up to `count` bytes; fewer only at the end of the file.
ssize_t ReadFully(int fd, char* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, buf + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// The whole count, never past the surveyed size. A file that ends before it
// or has grown past it, or was written to meanwhile, is an error: libisofs
// would pad it with zeros or cut it, and say nothing.
int Read(IsoStream* s, void* buf, size_t count) {
  FileData* d = Data(s);
  if (d->fd < 0) return ISO_FILE_NOT_OPENED;
  const auto size = static_cast<std::uint64_t>(d->st.st_size);
  const size_t want = static_cast<size_t>(std::min<std::uint64_t>(count, size - d->offset));
  const ssize_t n = ReadFully(d->fd, static_cast<char*>(buf), want);
  if (n < 0) {
    Fail(d, std::string("cannot be read: ") + std::strerror(errno));
    return ISO_FILE_READ_ERROR;
  }
  d->offset += static_cast<std::uint64_t>(n);
  if (static_cast<size_t>(n) == want && d->offset < size) return static_cast<int>(n);
  if (d->ended) return static_cast<int>(n);
  // The end, where the survey put it or before: the file must be as it was then.
  d->ended = true;
  std::string why = Changed(d);
  if (why.empty() && d->offset < size) {
    why = "changed while the image was made: it ended after " + Thousands(d->offset) + " of the " +
          Thousands(size) + " bytes it had when the folder was surveyed";
  }
  if (!why.empty()) {
    Fail(d, why);
    return ISO_FILE_READ_ERROR;
  }
  return static_cast<int>(n);
}

int Repeatable(IsoStream*) {
  return 1;
}

// A file reached twice (through a link) has one number, and is stored once.
// The file system number is none of libisofs's own (1 its local files, 2
// those of images it reads).
void Id(IsoStream* s, unsigned int* fs, dev_t* dev, ino_t* ino) {
  *fs = kFileSystemId;
  *dev = 0;
  *ino = Data(s)->serial;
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
  FileData* d = new (std::nothrow) FileData{path, rel, st};
  if (d == nullptr) {
    std::free(stream);
    return nullptr;
  }
  stream->klass = &kFileClass;
  stream->refcount = 1;
  stream->data = d;
  return reinterpret_cast<IsoStream*>(stream);
}

void NumberFileStreams(const std::vector<IsoStream*>& streams) {
  std::vector<std::size_t> order(streams.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto id = [&streams](std::size_t i) {
    const struct stat& st = Data(streams[i])->st;
    return std::pair{st.st_dev, st.st_ino};
  };
  std::stable_sort(order.begin(), order.end(),
                   [&id](std::size_t a, std::size_t b) { return id(a) < id(b); });
  ino_t first = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || id(order[k]) != id(order[k - 1])) first = order[k] + 1;
    Data(streams[order[k]])->serial = first;
  }
}

std::vector<std::pair<std::string, std::string>> TakeStreamFailures() {
  const std::lock_guard<std::mutex> lock(g_failuresLock);
  return std::move(g_failures);
}

}  // namespace brenvale
