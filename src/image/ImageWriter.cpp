#include "image/ImageWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "image/FileStream.h"
#include "image/ImageText.h"
#include "platform/posix/AtomicFile.h"

#ifndef BRENVALE_VERSION
#error "BRENVALE_VERSION must be defined (the project's version, from CMake)"
#endif

namespace brenvale {
namespace {

// Progress shows for images above this size, and on a terminal for any.
constexpr std::uint64_t kProgressAbove = 64u << 20;

struct OptsDeleter {
  void operator()(IsoWriteOpts* opts) const { iso_write_opts_free(opts); }
};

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

// SOURCE_DATE_EPOCH as ISO 9660 writes a volume time, in UTC: "YYYYMMDDhhmmss00".
std::string VolumeTime(std::int64_t epoch) {
  const auto t = static_cast<time_t>(epoch);
  struct tm utc {};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S00", &utc);
  return text;
}

// How the image's trees are written; nullptr when libisofs cannot make its options.
std::unique_ptr<IsoWriteOpts, OptsDeleter> WriteOptions(std::optional<std::int64_t> epoch) {
  IsoWriteOpts* raw = nullptr;
  if (iso_write_opts_new(&raw, 0) < 0) return nullptr;
  std::unique_ptr<IsoWriteOpts, OptsDeleter> opts(raw);
  iso_write_opts_set_iso_level(opts.get(), 1);  // the plain tree for the oldest readers
  // Folders deeper than ISO 9660's 8 levels stay where they are, as
  // xorriso -as mkisofs -r writes them: relocated, libarchive refuses the
  // image and isoinfo and fuseiso show the moved folder at the root.
  iso_write_opts_set_allow_deep_paths(opts.get(), 1);
  iso_write_opts_set_rockridge(opts.get(), 1);
  iso_write_opts_set_joliet(opts.get(), 1);
  iso_write_opts_set_joliet_long_names(opts.get(), 1);
  // Joliet's 240 bytes of path bind no reader (its folders hold names, not
  // paths); over it libisofs would leave files out of the Joliet tree.
  iso_write_opts_set_joliet_longer_paths(opts.get(), 1);
  iso_write_opts_set_no_force_dots(opts.get(), 2);      // "README" stays so for Windows
  iso_write_opts_set_dir_rec_mtime(opts.get(), 1 | 2);  // Windows shows the files' own times
  iso_write_opts_set_aaip(opts.get(), 0);
  if (epoch) {
    // The volume's times from it, in UTC so that the builder's time zone
    // leaves no trace; it never expires, as without it.
    std::string created = VolumeTime(*epoch);
    const auto t = static_cast<time_t>(*epoch);
    iso_write_opts_set_pvd_times(opts.get(), t, t, 0, t, created.data());
    iso_write_opts_set_always_gmt(opts.get(), 1);
    // No file serial numbers (Rock Ridge 1.10's PX): libisofs hands them out
    // in an order that varies from run to run, so two images of one folder
    // differed there alone; readers number the files themselves.
    iso_write_opts_set_rrip_version_1_10(opts.get(), 1);
  }
  return opts;
}

// Copies the stream's `total` bytes into `file`. "" on success, else what failed.
std::string CopyStream(struct burn_source* bs, std::uint64_t total, AtomicFile& file,
                       Progress& progress, std::uint64_t& written) {
  std::vector<unsigned char> buffer(256u << 10);
  std::string failure;
  written = 0;
  while (written < total) {
    // Reads of exactly what is left: the last block then ends the stream.
    const auto want = static_cast<int>(std::min<std::uint64_t>(buffer.size(), total - written));
    const int n = bs->version >= 1 && bs->read_xt != nullptr ? bs->read_xt(bs, buffer.data(), want)
                                                             : bs->read(bs, buffer.data(), want);
    if (n <= 0) {
      return "libisofs stopped after " + Thousands(written) + " of " + Thousands(total) + " bytes";
    }
    if (!file.Write(buffer.data(), static_cast<std::size_t>(n), failure)) return failure;
    written += static_cast<std::uint64_t>(n);
    progress.Update(written);
  }
  return failure;
}

// Streams the image from libisofs into `file`. "" on success, else what failed.
std::string StreamImage(IsoImage* image, AtomicFile& file, std::ostream& err,
                        const ImageOptions& options, bool terminal, std::uint64_t& written) {
  const auto opts = WriteOptions(options.epoch);
  if (!opts) return "libisofs cannot make its options";
  struct burn_source* bs = nullptr;
  const int r = iso_image_create_burn_source(image, opts.get(), &bs);
  if (r < 0 || bs == nullptr) return std::string("libisofs: ") + iso_error_to_msg(r);

  const auto total = static_cast<std::uint64_t>(bs->get_size(bs));
  Progress progress(err, total, !options.quiet && (total > kProgressAbove || terminal), terminal);
  std::string failure = CopyStream(bs, total, file, progress, written);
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

// What went wrong with the files and in the library while the image was
// written. The failure that stops the image when a file did not read as
// surveyed (libisofs would have written zeros in its place), else "".
std::string PrintWriteFailures(const ImageOptions& options, std::ostream& err) {
  const auto files = TakeStreamFailures();
  for (const auto& [rel, why] : files) {
    err << options.Shown(rel) << ": error: " << Escaped(why) << "\n";
  }
  for (const std::string& m : LibraryMessages()) {
    err << "brenvale-image: libisofs: " << Escaped(m) << "\n";
  }
  if (files.empty()) return "";
  return files.size() == 1
             ? "1 file above did not read as it was surveyed"
             : Thousands(files.size()) + " files above did not read as they were surveyed";
}

}  // namespace

ImagePtr NewImage(const VolumeLabels& labels, std::optional<std::int64_t> epoch) {
  InitLibrary();
  LibraryMessages();  // nothing left over from an earlier image
  auto now = static_cast<time_t>(epoch.value_or(0));
  iso_nowtime(&now, epoch ? 1 : 2);
  IsoImage* raw = nullptr;
  if (iso_image_new(labels.passed.c_str(), &raw) < 0 || raw == nullptr) return nullptr;
  ImagePtr image(raw);
  iso_image_set_volume_id(image.get(), labels.passed.c_str());
  iso_image_set_application_id(image.get(), "BRENVALE-IMAGE " BRENVALE_VERSION);
  iso_tree_set_follow_symlinks(image.get(), 1);
  iso_image_set_ignore_aclea(image.get(), 1 | 2);
  return image;
}

bool WriteImageFile(IsoImage* image, const ImageOptions& options, bool terminal, std::ostream& err,
                    std::uint64_t& written) {
  AtomicFile file;
  std::string failure;
  if (!file.Open(options.output, "", failure)) {
    err << "brenvale-image: " << options.ShownOutput()
        << ": error: cannot write: " << Escaped(failure) << "; nothing written\n";
    return false;
  }
  TakeStreamFailures();  // none left over from an earlier image
  failure = StreamImage(image, file, err, options, terminal, written);
  const std::string files = PrintWriteFailures(options, err);
  if (!files.empty()) failure = files;
  if (failure.empty()) file.Commit(NewFileMode(0666), failure);
  if (!failure.empty()) {
    err << "brenvale-image: " << options.ShownOutput()
        << ": error: cannot write the image: " << Escaped(failure) << "; nothing written\n";
    return false;
  }
  return true;
}

}  // namespace brenvale
