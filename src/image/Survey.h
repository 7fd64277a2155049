// The survey of a medium folder: walked whole before anything is written,
// every name and file that the disc could not carry faithfully collected
// (and what it carries otherwise than the folder holds it: links, names that
// Windows cannot open), and each entry that can go on it added to the image's
// tree while nothing has been refused. Its limits: links are followed, never
// into the running system's own files (/proc, /sys, /dev) nor round a circle;
// pipes, sockets and devices are refused, and files too large for one
// ISO 9660 extent. A link is judged by where it leads before it is followed:
// into /proc, /sys or /dev, to the medium or to a folder that holds it, it is
// refused at once.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs/libisofs.h>

namespace brenvale {

// Whether `path` is a folder of the running system's own files: they change
// as they are read, and /proc holds links back to every folder
// (/proc/self/root), so a walk into them would never end. `real`: `path`
// without links.
bool IsSystemFolder(const std::string& path, const std::string& real);

struct SurveyMessage {
  std::string path;  // relative to the folder, "" for the folder itself
  std::string text;
};

class Survey {
 public:
  // `epoch`: SOURCE_DATE_EPOCH, the latest time that a file keeps.
  Survey(IsoImage* image, std::optional<std::int64_t> epoch) : image_(image), epoch_(epoch) {}

  // Walks the folder `abs` (without links; `st` its status) into the image's root.
  void Start(const std::string& abs, const struct stat& st);

  std::vector<SurveyMessage> problems, warnings, notes;
  std::uint64_t bytes = 0, files = 0, folders = 0;

 private:
  // One entry of a folder as the walk meets it.
  struct Entry {
    std::string name, abs, rel;
    std::string real;  // `abs` without links: where a followed link leads
    struct stat st {};
    bool nameHeld = true;  // Joliet holds the name as it is
    bool add = false;      // it goes into the tree
  };

  void Walk(const std::string& abs, const std::string& real, const std::string& rel, IsoDir* dir,
            bool pathWarned);
  bool ReadNames(const std::string& abs, const std::string& rel, std::vector<std::string>& names);
  void Visit(Entry& e, IsoDir* dir, bool pathWarned, std::map<std::string, std::string>& folded);
  void CheckName(Entry& e, std::map<std::string, std::string>& folded);
  bool FollowLink(Entry& e);
  bool HoldsIt(const struct stat& st) const;
  bool WarnLongPath(const Entry& e, bool folder, bool pathWarned);
  void EnterFolder(Entry& e, IsoDir* dir, bool pathWarned);
  void TakeFile(Entry& e, IsoDir* dir);
  IsoNode* Add(IsoDir* dir, const Entry& e);

  void Attributes(IsoNode* node, const struct stat& st, bool folder, bool launcher = false) const;

  IsoImage* image_;
  std::optional<std::int64_t> epoch_;
  std::string root_;                                // the folder without links
  std::vector<std::pair<dev_t, ino_t>> ancestors_;  // folders on the way down, links followed
  std::vector<IsoStream*> streams_;                 // the files added, in the walk's order
};

}  // namespace brenvale
