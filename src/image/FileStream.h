// A file of the medium as libisofs reads it into the image: opened without
// blocking and checked to be the very regular file the survey saw, so that
// a file replaced meanwhile by a pipe or a device (or by anything else) stops
// the image with an error instead of hanging the write or copying other bytes.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs/libisofs.h>

namespace brenvale {

// Opens `path` for reading without waiting (a pipe with no writer, a device
// that blocks) and checks that it is a regular file; when `expected` is given
// it must also be that file (device and inode). The descriptor, else -1 with
// `why` saying what `path` turned out to be.
int OpenRegularFile(const std::string& path, const struct stat* expected, std::string& why);

// A new stream of `path` (`rel` in the medium), as `st` describes it (its
// size is what the image holds); nullptr when memory runs out. The caller
// holds its one reference.
IsoStream* NewFileStream(const std::string& path, const std::string& rel, const struct stat& st);

// Numbers the streams, in the order given, by the files they read: each file
// gets the position of the first stream of it, the same for every path to
// one file. libisofs stores a file once by that number and numbers the
// image's files in its order, so the image follows the medium's tree, not
// the inode numbers, which differ in every copy of the folder.
void NumberFileStreams(const std::vector<IsoStream*>& streams);

// The files that could not be opened while the image was written, each with
// its `rel` and what it had become; emptied.
std::vector<std::pair<std::string, std::string>> TakeStreamFailures();

}  // namespace brenvale
