// The image command: the folder is checked with the checker's rules and
// surveyed whole before anything is written, so that every name and file the
// disc could not carry faithfully is reported at once and nothing is written.
// libisofs then writes the image into a temporary file beside the output,
// renamed into place only when it is complete.
#include "image/ImageCommand.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "checker/Checker.h"
#include "image/FileStream.h"
#include "image/ImageRules.h"
#include "menu/IniEdit.h"
#include "menu/IniFile.h"
#include "menu/Text.h"
#include "platform/posix/AtomicFile.h"
#include "platform/posix/Paths.h"

// The application side of struct burn_source: this command reads the image
// stream itself, without libburn.
#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs/libisofs.h>

#ifndef BRENVALE_VERSION
#error "BRENVALE_VERSION must be defined (the project's version, from CMake)"
#endif

namespace brenvale {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: brenvale-image [--label LABEL] [--quiet] MEDIUM_FOLDER IMAGE.iso\n"
    "       brenvale-image --version | --help\n"
    "  Writes an ISO 9660 image of MEDIUM_FOLDER, its contents at the root, with Rock\n"
    "  Ridge (the exec bits, for Linux) and Joliet (the names as Windows shows them).\n"
    "  It checks the folder first with brenvale-check's rules (without the display's\n"
    "  geometry) and prints the findings. It refuses names that Joliet cannot hold and\n"
    "  files of 4 GiB or more, naming each, and then writes nothing.\n"
    "  --label: the volume label; default the label= of autorun.inf's [autorun], else\n"
    "  the folder's name. Joliet holds 16 characters of it, ISO 9660 32 of A-Z, 0-9, _.\n"
    "  --quiet: no progress and no closing line.\n"
    "  Exit status: 0 written, 1 refused (nothing written), 2 wrong usage or the folder\n"
    "  cannot be read.\n";

// Progress shows for images above this size, and on a terminal for any.
constexpr std::uint64_t kProgressAbove = 64u << 20;
constexpr std::size_t kMaxAutorunBytes = 1u << 20;

struct Message {
  std::string path;  // relative to the folder, "" for the folder itself
  std::string text;
};

std::string Quoted(const std::string& text) {
  return "\xE2\x80\x9C" + EscapeControls(MixedToUtf8(text)) + "\xE2\x80\x9D";
}

std::string Trimmed(std::string s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string Thousands(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Mebibytes(std::uint64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return buf;
}

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Bit 0: leave the process's locale alone. Names are UTF-8 whatever the
    // locale says, as Linux desktops take them, so the Joliet and Rock Ridge
    // names come out the same under LANG=C.
    iso_init_with_flag(1);
    iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
    // Nothing printed by the library itself; messages from WARNING up are
    // queued for us, and a WARNING already stops the write: at that level
    // libisofs reports a file it leaves out of a tree.
    iso_set_msgs_severities(const_cast<char*>("WARNING"), const_cast<char*>("NEVER"),
                            const_cast<char*>("brenvale-image"));
    iso_set_abort_severity(const_cast<char*>("WARNING"));
  });
}

// The library's queued messages, oldest first.
std::vector<std::string> LibraryMessages() {
  std::vector<std::string> out;
  int code = 0, image = 0;
  static char text[ISO_MSGS_MESSAGE_LEN];
  char severity[80];
  while (iso_obtain_msgs(const_cast<char*>("ALL"), &code, &image, text, severity) == 1) {
    out.push_back(std::string(severity) + ": " + text);
  }
  return out;
}

// The running system's own files: they change as they are read, and /proc
// holds links back to every folder (/proc/self/root), so a walk into them
// would never end. `real` is a path without links.
bool IsSystemPath(const std::string& real) {
  for (const char* top : {"/proc", "/sys", "/dev"}) {
    const std::size_t n = std::strlen(top);
    if (real.compare(0, n, top) == 0 && (real.size() == n || real[n] == '/')) return true;
  }
  return false;
}

// "/proc" of "/proc/1234/root".
std::string SystemTop(const std::string& real) {
  return real.substr(0, real.find('/', 1));
}

// The same for a folder wherever such a file system is mounted.
bool OnSystemFileSystem(const std::string& path) {
  constexpr long kProc = 0x9fa0, kSysfs = 0x62656572, kDevpts = 0x1cd1;
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return false;
  const auto type = static_cast<long>(fs.f_type);
  return type == kProc || type == kSysfs || type == kDevpts;
}

// Whether `real` is `folder` or lies inside it (both without links).
bool Inside(const std::string& real, const std::string& folder) {
  return real.compare(0, folder.size(), folder) == 0 &&
         (real.size() == folder.size() || real[folder.size()] == '/' || folder == "/");
}

// Walks the folder, collecting what cannot go on the disc as it is, and adds
// each entry that can to the image's tree while nothing has been refused.
class Survey {
 public:
  explicit Survey(IsoImage* image) : image_(image) {}

  // `real`: `abs` without links, which say where a followed link leads.
  void Walk(const std::string& abs, const std::string& real, const std::string& rel, IsoDir* dir,
            bool pathWarned) {
    DIR* d = opendir(abs.c_str());
    if (d == nullptr) {
      problems.push_back({rel, std::string("the folder cannot be read: ") + std::strerror(errno)});
      return;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());

    std::map<std::string, std::string> folded;  // Windows's form of each name -> the first name
    for (const std::string& name : names) {
      const std::string childRel = rel.empty() ? name : rel + "/" + name;
      const std::string childAbs = abs + "/" + name;
      std::string childReal = real == "/" ? "/" + name : real + "/" + name;
      bool add = dir != nullptr;
      const std::string why = JolietNameProblem(name);
      if (!why.empty()) {
        problems.push_back({childRel, why});
        add = false;
      } else {
        const std::string windows = WindowsNameProblem(name);
        if (!windows.empty()) warnings.push_back({childRel, windows});
        const auto [it, fresh] = folded.emplace(WindowsFold(name), name);
        if (!fresh) {
          warnings.push_back({childRel, "differs from " + Quoted(it->second) +
                                            " only in letter case, which Windows ignores: "
                                            "people on Windows reach only one of the two"});
        }
      }

      struct stat st {};
      if (lstat(childAbs.c_str(), &st) != 0) {
        problems.push_back({childRel, std::string("cannot be read: ") + std::strerror(errno)});
        continue;
      }
      if (S_ISLNK(st.st_mode)) {
        // Joliet has no symbolic links, so Windows would not see the entry at
        // all: the disc holds what the link names, for both platforms.
        char target[4096];
        const ssize_t n = readlink(childAbs.c_str(), target, sizeof target - 1);
        const std::string to(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (stat(childAbs.c_str(), &st) != 0) {
          problems.push_back({childRel, errno == ELOOP
                                            ? "a symbolic link to " + Quoted(to) +
                                                  " in a circle of links: it names nothing"
                                            : "a symbolic link to " + Quoted(to) +
                                                  ", which does not exist: it names nothing"});
          continue;
        }
        std::error_code ec;
        childReal = fs::canonical(childAbs, ec).string();
        if (IsSystemPath(childReal)) {
          problems.push_back({childRel, "a symbolic link to " + Quoted(to) + ", which leads into " +
                                            SystemTop(childReal) +
                                            ", the running system's own files: they change as "
                                            "they are read, and a disc cannot hold them"});
          continue;
        }
        if (!Inside(childReal, root_)) {
          warnings.push_back({childRel, "a symbolic link to " + Quoted(to) +
                                            ", outside the folder (" + Quoted(childReal) +
                                            "): the disc holds a copy of it, for Windows (Joliet "
                                            "has no links) and Linux alike; make sure it belongs "
                                            "on the medium"});
        } else {
          notes.push_back({childRel, "a symbolic link to " + Quoted(to) +
                                         ": the disc holds a copy of what it names, for Windows "
                                         "(Joliet has no links) and Linux alike"});
        }
      }
      const bool folder = S_ISDIR(st.st_mode);
      if (!folder && !S_ISREG(st.st_mode)) {
        problems.push_back({childRel, FileKindOf(st.st_mode) +
                                          ", not a file or a folder: a disc holds "
                                          "no such thing"});
        continue;
      }
      bool warned = pathWarned;
      if (!warned && why.empty() && IsValidUtf8(childRel)) {
        const std::size_t length = 3 + Utf16Length(childRel);  // "D:\" first
        if (length > kWindowsPathMax) {
          warnings.push_back(
              {childRel, "its path on the disc is " + std::to_string(length) +
                             " characters long with the drive (D:\\...), and Windows programs "
                             "open paths of up to " +
                             std::to_string(kWindowsPathMax) + ": people on Windows cannot open " +
                             (folder ? "what is in it" : "it")});
          warned = true;
        }
      }

      if (folder) {
        if (IsSystemPath(childReal) || OnSystemFileSystem(childAbs)) {
          problems.push_back({childRel, "a folder of the running system's own files (" +
                                            Quoted(childReal) +
                                            "): they change as they are read, and a disc cannot "
                                            "hold them"});
          continue;
        }
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) {
          problems.push_back({childRel,
                              "a symbolic link to a folder that holds it: the disc "
                              "would never end"});
          continue;
        }
        IsoNode* node = add ? Add(dir, name, childAbs, childRel, st) : nullptr;
        ++folders;
        ancestors_.push_back(id);
        Walk(childAbs, childReal, childRel,
             node != nullptr ? reinterpret_cast<IsoDir*>(node) : nullptr, warned);
        ancestors_.pop_back();
        continue;
      }
      const auto size = static_cast<std::uint64_t>(st.st_size);
      if (size > kMaxFileBytes) {
        problems.push_back({childRel, Thousands(size) +
                                          " bytes: ISO 9660 holds files of up to 4 GiB less one "
                                          "byte (" +
                                          Thousands(kMaxFileBytes) +
                                          "); split it into smaller files"});
        add = false;
      }
      // Without waiting: it may have become a pipe since it was looked at.
      std::string unreadable;
      const int fd = OpenRegularFile(childAbs, &st, unreadable);
      if (fd < 0) {
        problems.push_back({childRel, unreadable});
        add = false;
      } else {
        close(fd);
      }
      ++files;
      bytes += size;
      if (add) Add(dir, name, childAbs, childRel, st);
    }
  }

  // `abs`: the folder without links.
  void Start(const std::string& abs, const struct stat& st) {
    IsoDir* root = iso_image_get_root(image_);
    Attributes(reinterpret_cast<IsoNode*>(root), st, true);
    ancestors_.push_back({st.st_dev, st.st_ino});
    root_ = abs;
    Walk(abs, abs, "", root, false);
    ancestors_.clear();
  }

  std::vector<Message> problems, warnings, notes;
  std::uint64_t bytes = 0, files = 0, folders = 0;

 private:
  static void Attributes(IsoNode* node, const struct stat& st, bool folder) {
    iso_node_set_permissions(node, DiscMode(st.st_mode, folder));
    iso_node_set_uid(node, 0);
    iso_node_set_gid(node, 0);
    iso_node_set_mtime(node, st.st_mtime);
    iso_node_set_atime(node, st.st_atime);
    iso_node_set_ctime(node, st.st_ctime);
  }

  // Nothing is added once something has been refused: that image is not written.
  IsoNode* Add(IsoDir* dir, const std::string& name, const std::string& abs, const std::string& rel,
               const struct stat& st) {
    if (!problems.empty()) return nullptr;
    IsoNode* node = nullptr;
    int r = ISO_OUT_OF_MEM;
    if (S_ISDIR(st.st_mode)) {
      IsoDir* made = nullptr;
      r = iso_image_add_new_dir(image_, dir, name.c_str(), &made);
      node = reinterpret_cast<IsoNode*>(made);
    } else if (IsoStream* stream = NewFileStream(abs, rel, st)) {
      // The file takes the stream's reference.
      IsoFile* made = nullptr;
      r = iso_image_add_new_file(image_, dir, name.c_str(), stream, &made);
      if (r < 0) iso_stream_unref(stream);
      node = reinterpret_cast<IsoNode*>(made);
    }
    if (r < 0 || node == nullptr) {
      problems.push_back({rel, std::string("libisofs cannot add it: ") + iso_error_to_msg(r)});
      return nullptr;
    }
    Attributes(node, st, S_ISDIR(st.st_mode));
    return node;
  }

  IsoImage* image_;
  std::string root_;                                // the folder without links
  std::vector<std::pair<dev_t, ino_t>> ancestors_;  // folders on the way down, links followed
};

struct ImageDeleter {
  void operator()(IsoImage* image) const { iso_image_unref(image); }
};
struct OptsDeleter {
  void operator()(IsoWriteOpts* opts) const { iso_write_opts_free(opts); }
};

class Progress {
 public:
  Progress(std::ostream& err, std::uint64_t total, bool show, bool terminal)
      : err_(err), total_(total), show_(show), terminal_(terminal) {}
  void Update(std::uint64_t done) {
    if (!show_) return;
    const auto now = std::chrono::steady_clock::now();
    // On a terminal the line is rewritten each second; in a log, a line every 5 s.
    if (now - last_ < (terminal_ ? std::chrono::seconds(1) : std::chrono::seconds(5)) &&
        done < total_) {
      return;
    }
    last_ = now;
    const int percent = total_ == 0 ? 100 : static_cast<int>(done * 100 / total_);
    err_ << (terminal_ ? "\r" : "") << "brenvale-image: " << percent << "% (" << Mebibytes(done)
         << " of " << Mebibytes(total_) << ")" << (terminal_ ? "" : "\n");
    if (terminal_ && done >= total_) err_ << "\n";
    err_.flush();
  }

 private:
  std::ostream& err_;
  std::uint64_t total_;
  bool show_, terminal_;
  std::chrono::steady_clock::time_point last_{};
};

// Streams the image from libisofs into `file`. "" on success, else what failed.
std::string WriteImage(IsoImage* image, AtomicFile& file, std::ostream& err, bool quiet,
                       bool terminal, std::uint64_t& written) {
  IsoWriteOpts* raw = nullptr;
  if (iso_write_opts_new(&raw, 0) < 0) return "libisofs cannot make its options";
  std::unique_ptr<IsoWriteOpts, OptsDeleter> opts(raw);
  iso_write_opts_set_iso_level(opts.get(), 1);  // the plain tree for the oldest readers
  iso_write_opts_set_rockridge(opts.get(), 1);
  iso_write_opts_set_joliet(opts.get(), 1);
  iso_write_opts_set_joliet_long_names(opts.get(), 1);
  // Joliet's 240 bytes of path bind no reader (its folders hold names, not
  // paths); over it libisofs would leave files out of the Joliet tree.
  iso_write_opts_set_joliet_longer_paths(opts.get(), 1);
  iso_write_opts_set_no_force_dots(opts.get(), 2);      // "README" stays so for Windows
  iso_write_opts_set_dir_rec_mtime(opts.get(), 1 | 2);  // Windows shows the files' own times
  iso_write_opts_set_aaip(opts.get(), 0);

  struct burn_source* bs = nullptr;
  const int r = iso_image_create_burn_source(image, opts.get(), &bs);
  if (r < 0 || bs == nullptr) return std::string("libisofs: ") + iso_error_to_msg(r);

  const auto total = static_cast<std::uint64_t>(bs->get_size(bs));
  Progress progress(err, total, !quiet && (total > kProgressAbove || terminal), terminal);
  std::vector<unsigned char> buffer(256u << 10);
  std::string failure;
  written = 0;
  while (written < total) {
    // Reads of exactly what is left: the last block then ends the stream.
    const auto want = static_cast<int>(std::min<std::uint64_t>(buffer.size(), total - written));
    const int n = bs->version >= 1 && bs->read_xt != nullptr ? bs->read_xt(bs, buffer.data(), want)
                                                             : bs->read(bs, buffer.data(), want);
    if (n <= 0) {
      failure =
          "libisofs stopped after " + Thousands(written) + " of " + Thousands(total) + " bytes";
      break;
    }
    if (!file.Write(buffer.data(), static_cast<std::size_t>(n), failure)) break;
    written += static_cast<std::uint64_t>(n);
    progress.Update(written);
  }
  if (!failure.empty()) bs->cancel(bs);
  // The generator's thread ends on its own after the last block, or after a cancel.
  while (iso_image_generator_is_running(image) == 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const int state = iso_ring_buffer_get_status(bs, nullptr, nullptr);
  if (failure.empty() && (state == 3 || state == 7)) failure = "libisofs failed while writing";
  bs->free_data(bs);
  std::free(bs);
  return failure;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
  std::string label;
  bool labelGiven = false, quiet = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    } else if (a == "--version") {
      out << "brenvale-image " BRENVALE_VERSION "\n";
      return 0;
    } else if (a == "--quiet" || a == "-q") {
      quiet = true;
    } else if (a == "--label") {
      if (i + 1 >= args.size() || labelGiven) {
        err << "brenvale-image: --label " << (labelGiven ? "given twice" : "needs a value") << "\n"
            << kUsage;
        return 2;
      }
      label = args[++i];
      labelGiven = true;
    } else if (a.size() > 1 && a[0] == '-') {
      err << "brenvale-image: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    err << "brenvale-image: give MEDIUM_FOLDER and IMAGE.iso\n" << kUsage;
    return 2;
  }
  if (labelGiven) {
    label = Trimmed(ToDisplayUtf8(label));
    if (label.empty()) {
      err << "brenvale-image: --label needs at least one character that is not a blank\n";
      return 2;
    }
  }
  const std::string folder = files[0];
  const std::string output = files[1];
  const std::string shownFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  auto shown = [&](const std::string& rel) {
    return EscapeControls(MixedToUtf8(rel.empty() ? folder : shownFolder + rel));
  };
  const std::string shownOutput = EscapeControls(MixedToUtf8(output));
  if (output.empty() || output.back() == '/') {
    err << "brenvale-image: IMAGE.iso " << (output.empty() ? "is empty" : "names a folder")
        << ": give the name of the image file to write\n"
        << kUsage;
    return 2;
  }
  // A rename would put a file in the place of a pipe or a device (as root,
  // /dev/null). A folder is refused with the other problems below.
  const std::string outputKind = NotARegularFile(output);
  if (!outputKind.empty() && outputKind != "a folder") {
    err << "brenvale-image: " << shownOutput << ": " << outputKind
        << ", not a file: give the name of the image file to write\n";
    return 2;
  }

  struct stat folderStat {};
  DIR* probe = stat(folder.c_str(), &folderStat) == 0 && S_ISDIR(folderStat.st_mode)
                   ? opendir(folder.c_str())
                   : nullptr;
  if (probe == nullptr) {
    err << "brenvale-image: " << shown("") << ": cannot read this folder\n";
    return 2;
  }
  closedir(probe);
  std::error_code ec;
  const fs::path folderAbs = fs::canonical(folder, ec);
  if (ec || IsSystemPath(folderAbs.string()) || OnSystemFileSystem(folderAbs.string())) {
    err << "brenvale-image: " << shown("")
        << ": the running system's own files (/proc, /sys, /dev) make no medium\n";
    return 2;
  }

  // The checker's findings, which do not stop the image.
  const Report report = CheckFolder(shownFolder, nullptr, {});
  if (!report.readable) {
    err << "brenvale-image: " << shown("") << ": cannot read this folder\n";
    return 2;
  }
  err << FormatFindings(report);
  err << "brenvale-image: note: the check had no display: places, sizes and fitting were not "
         "checked; brenvale-check on the folder, with a display, checks the layout\n";

  // The label: given, else the one Windows Explorer shows from autorun.inf.
  std::string autorunLabel;
  const std::string autorun = ResolveCase(shownFolder + "autorun.inf");
  std::string unreadable;
  if (const int fd = OpenRegularFile(autorun, nullptr, unreadable); fd >= 0) {
    std::string bytes(kMaxAutorunBytes + 1, '\0');
    std::size_t got = 0;
    for (ssize_t n; got < bytes.size() && (n = read(fd, &bytes[got], bytes.size() - got)) > 0;) {
      got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got <= kMaxAutorunBytes) {
      bytes.resize(got);
      autorunLabel =
          Trimmed(ToDisplayUtf8(IniFile::Parse(bytes).ReadString(kAutorunSection, "label")));
    }
  }
  if (!labelGiven && !autorunLabel.empty()) {
    label = autorunLabel;
  } else if (!labelGiven) {
    label = Trimmed(ToDisplayUtf8(folderAbs.filename().string()));
    if (label.empty()) label = "BRENVALE";
    err << "brenvale-image: note: no --label and no label= in autorun.inf's [autorun]: the "
           "volume label is "
        << Quoted(label) << "\n";
  } else if (!autorunLabel.empty() && autorunLabel != label) {
    err << "brenvale-image: note: Windows Explorer shows autorun.inf's label= "
        << Quoted(autorunLabel) << " for the disc; its volume label is " << Quoted(label) << "\n";
  }
  const VolumeLabels labels = MakeVolumeLabels(label);
  for (const std::string& change : labels.changes) {
    err << "brenvale-image: label " << Quoted(label) << ": " << change << "\n";
  }

  InitLibrary();
  LibraryMessages();  // nothing left over from an earlier image
  IsoImage* rawImage = nullptr;
  if (iso_image_new(labels.passed.c_str(), &rawImage) < 0 || rawImage == nullptr) {
    err << "brenvale-image: libisofs cannot make an image\n";
    return 1;
  }
  std::unique_ptr<IsoImage, ImageDeleter> image(rawImage);
  iso_image_set_volume_id(image.get(), labels.passed.c_str());
  iso_image_set_application_id(image.get(), "BRENVALE-IMAGE " BRENVALE_VERSION);
  iso_tree_set_follow_symlinks(image.get(), 1);
  iso_image_set_ignore_aclea(image.get(), 1 | 2);

  // The image may not lie in the folder it is made of, nor be a folder.
  std::vector<std::string> outputProblems;
  const fs::path outAbs = fs::weakly_canonical(fs::absolute(output, ec), ec);
  const fs::path inside = outAbs.lexically_relative(folderAbs);
  if (!inside.empty() && *inside.begin() != "..") {
    outputProblems.push_back(
        "the image would lie inside the folder it is made of: write it "
        "outside");
  }
  if (outputKind == "a folder") outputProblems.push_back("a folder: give the image's file name");
  Survey survey(image.get());
  // libisofs takes absolute paths of the local file system.
  survey.Start(folderAbs.string(), folderStat);

  for (const Message& m : survey.notes) {
    err << shown(m.path) << ": note: " << EscapeControls(MixedToUtf8(m.text)) << "\n";
  }
  for (const Message& m : survey.warnings) {
    err << shown(m.path) << ": warning: " << EscapeControls(MixedToUtf8(m.text)) << "\n";
  }
  for (const Message& m : survey.problems) {
    err << shown(m.path) << ": error: " << EscapeControls(MixedToUtf8(m.text)) << "\n";
  }
  for (const std::string& text : outputProblems) {
    err << shownOutput << ": error: " << text << "\n";
  }
  const std::size_t refused = survey.problems.size() + outputProblems.size();
  if (refused > 0) {
    err << "brenvale-image: refused: " << refused << (refused == 1 ? " thing" : " things")
        << " above cannot go on the disc as it is; nothing written\n";
    return 1;
  }

  const auto t0 = std::chrono::steady_clock::now();
  AtomicFile file;
  std::string failure;
  if (!file.Open(output, "", failure)) {
    err << "brenvale-image: " << shownOutput
        << ": error: cannot write: " << EscapeControls(MixedToUtf8(failure))
        << "; nothing written\n";
    return 1;
  }
  std::uint64_t written = 0;
  TakeStreamFailures();  // none left over from an earlier image
  failure = WriteImage(image.get(), file, err, quiet, terminal, written);
  if (failure.empty()) file.Commit(NewFileMode(0666), failure);
  for (const auto& [rel, why] : TakeStreamFailures()) {
    err << shown(rel) << ": error: " << EscapeControls(MixedToUtf8(why)) << "\n";
  }
  for (const std::string& m : LibraryMessages()) {
    err << "brenvale-image: libisofs: " << EscapeControls(MixedToUtf8(m)) << "\n";
  }
  if (!failure.empty()) {
    err << "brenvale-image: " << shownOutput
        << ": error: cannot write the image: " << EscapeControls(MixedToUtf8(failure))
        << "; nothing written\n";
    return 1;
  }
  if (!quiet) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    out << "brenvale-image: wrote " << EscapeControls(MixedToUtf8(output)) << ": "
        << Mebibytes(written) << " (" << Thousands(written) << " bytes), label "
        << Quoted(labels.joliet) << ", " << survey.files << (survey.files == 1 ? " file" : " files")
        << " in " << survey.folders + 1 << (survey.folders == 0 ? " folder" : " folders") << ", in "
        << time << "\n";
  }
  return 0;
}

}  // namespace

int RunImageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool errIsTerminal) {
  return Run(args, out, err, errIsTerminal);
}

}  // namespace brenvale
