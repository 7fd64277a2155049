// The brand command: every input is read and checked before anything is
// written, and every file is written to a temporary name in its own folder
// and renamed, so a refusal or a failed write leaves no output behind.
#include "brand/BrandCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "brand/Artwork.h"
#include "brand/Brand.h"
#include "ui/Bitmap.h"

namespace brenvale {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxExecutable = 256u << 20;
constexpr std::size_t kMaxAutorun = 64u << 10;
// Where a picture has no pixel, the window's own background colour shows.
constexpr unsigned char kWindowBackground[3] = {20, 70, 129};

constexpr const char* kUsage =
    "usage: brenvale-brand [--picture FILE] [--icon FILE] [--site ADDRESS] INPUT OUTPUT\n"
    "  Copies the launcher INPUT (brenvale or brenvale.exe) to OUTPUT carrying the given\n"
    "  artwork. --picture: BMP (8 or 24 bits per pixel) or PNG, any size up to 4096 x 4096;\n"
    "  the window takes its size. --icon: ICO, or PNG made into 16, 24, 32 and 48 pixels.\n"
    "  --site: the http or https address the window's hotspots open. What is not given is\n"
    "  kept from a branded INPUT, else the built-in one is used. For an exe the icon is\n"
    "  also written as OUTPUT's name with .ico, and autorun.inf beside OUTPUT points at it.\n";

struct Refusal {
  std::string text;
};

std::uint32_t U32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
unsigned U16(const unsigned char* p) {
  return p[0] | (p[1] << 8);
}

std::vector<unsigned char> ReadWhole(const std::string& path, std::size_t limit) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) throw Refusal{path + ": cannot be read: no such file"};
  if (!fs::is_regular_file(st)) throw Refusal{path + ": cannot be read: not a file"};
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw Refusal{path + ": cannot be read: " + ec.message()};
  if (size > limit) {
    throw Refusal{path + ": too large (" + std::to_string(size) + " bytes; at most " +
                  std::to_string(limit) + ")"};
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
    throw Refusal{path + ": cannot be read: " + std::strerror(errno)};
  }
  return bytes;
}

enum class ExeKind { kElf, kPe };

std::optional<ExeKind> KindOf(const std::vector<unsigned char>& b) {
  if (b.size() >= 52 &&
      std::memcmp(b.data(),
                  "\x7f"
                  "ELF",
                  4) == 0 &&
      b[5] == 1) {
    const unsigned type = U16(&b[16]);
    if (type == 2 || type == 3) return ExeKind::kElf;  // executable or position-independent
  }
  if (b.size() >= 64 && b[0] == 'M' && b[1] == 'Z') {
    const std::uint32_t pe = U32(&b[60]);
    if (pe <= b.size() - 24 && std::memcmp(&b[pe], "PE\0\0", 4) == 0) {
      const unsigned characteristics = U16(&b[pe + 22]);
      if ((characteristics & 0x0002) && !(characteristics & 0x2000)) return ExeKind::kPe;
    }
  }
  return std::nullopt;
}

std::vector<unsigned char> LoadPicture(const std::string& path, std::string& summary) {
  std::vector<unsigned char> b = ReadWhole(path, kMaxBrandPicture);
  const std::string side = " pixels; at most " + std::to_string(kMaxPictureSide) + " on each side";
  int w = 0, h = 0;
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') {
    if (b.size() < 54 || U32(&b[14]) < 40) throw Refusal{path + ": damaged BMP (short header)"};
    const auto sw = static_cast<std::int32_t>(U32(&b[18]));
    const auto sh = static_cast<std::int32_t>(U32(&b[22]));
    const unsigned bpp = U16(&b[28]);
    if (bpp != 8 && bpp != 24) {
      throw Refusal{path + ": BMP with " + std::to_string(bpp) +
                    " bits per pixel; only 8 or 24 are taken"};
    }
    if (U32(&b[30]) != 0) throw Refusal{path + ": compressed BMP; only uncompressed is taken"};
    const std::int64_t ah = sh < 0 ? -static_cast<std::int64_t>(sh) : sh;
    if (sw <= 0 || ah <= 0 || sw > kMaxPictureSide || ah > kMaxPictureSide) {
      throw Refusal{path + ": BMP of " + std::to_string(sw) + " x " + std::to_string(ah) + side};
    }
    auto img = DecodeBmp(b.data(), b.size());
    if (!img) throw Refusal{path + ": damaged BMP (pixels or colour table cut short)"};
    w = img->width, h = img->height;
  } else if (PngSize(b, w, h)) {
    std::string error;
    auto img = DecodePng(b, error);
    if (!img) throw Refusal{path + ": " + error};
    b = EncodeBmp24(*img, kWindowBackground);
  } else {
    throw Refusal{path + ": not a BMP or PNG picture"};
  }
  summary += "picture " + std::to_string(w) + " x " + std::to_string(h) + ", ";
  return b;
}

std::vector<unsigned char> LoadIcon(const std::string& path, std::string& summary) {
  std::vector<unsigned char> b = ReadWhole(path, kMaxBrandIcon);
  int w = 0, h = 0;
  if (b.size() >= 4 && U16(&b[0]) == 0 && U16(&b[2]) == 1) {
    const std::size_t n = DecodeIco(b.data(), b.size()).size();
    if (n == 0) {
      throw Refusal{path +
                    ": the icon holds no image the launcher can show (uncompressed "
                    "8, 24 or 32 bits per pixel)"};
    }
    summary += "icon of " + std::to_string(n) + " images, ";
    return b;
  }
  if (PngSize(b, w, h)) {
    std::string error;
    auto img = DecodePng(b, error);
    if (!img) throw Refusal{path + ": " + error};
    summary += "icon from " + std::to_string(w) + " x " + std::to_string(h) + " PNG, ";
    return EncodeIco(*img);
  }
  throw Refusal{path + ": not an ICO or PNG icon"};
}

// Writes `bytes` to `path` through a temporary file in the same folder, so
// that `path` is either untouched or complete.
void WriteAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                     mode_t mode) {
  fs::path target(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmp = (dir / ("." + target.filename().string() + ".brand-XXXXXX")).string();
  const int fd = mkstemp(tmp.data());
  if (fd < 0) throw Refusal{path + ": cannot be written: " + std::strerror(errno)};
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(tmp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(tmp.c_str());
    throw Refusal{path + ": cannot be written: " + std::strerror(error)};
  }
}

// autorun.inf with its [autorun] icon= line pointing at `icon`; other lines
// stay as they were.
std::string PointAutorunAt(const std::string& existing, const std::string& exe,
                           const std::string& icon) {
  if (existing.empty()) return "[autorun]\r\nopen=" + exe + "\r\nicon=" + icon + "\r\n";
  std::string out;
  bool inAutorun = false, done = false;
  std::size_t pos = 0;
  auto lower = [](std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
  };
  while (pos < existing.size()) {
    std::size_t end = existing.find('\n', pos);
    end = end == std::string::npos ? existing.size() : end + 1;
    std::string line = existing.substr(pos, end - pos);
    pos = end;
    std::string key = lower(line.substr(0, line.find_first_of("\r\n")));
    key.erase(0, key.find_first_not_of(" \t"));
    if (!key.empty() && key[0] == '[') {
      if (inAutorun && !done) out += "icon=" + icon + "\r\n", done = true;
      inAutorun = key.rfind("[autorun]", 0) == 0;
    } else if (inAutorun && key.rfind("icon", 0) == 0 &&
               key.find_first_not_of(" \t", 4) != std::string::npos &&
               key[key.find_first_not_of(" \t", 4)] == '=') {
      if (done) continue;  // a second icon= line would win on some systems
      out += "icon=" + icon + "\r\n";
      done = true;
      continue;
    }
    if (!line.empty() && line.back() != '\n' && pos >= existing.size()) line += "\r\n";
    out += line;
  }
  if (!done) out += inAutorun ? "icon=" + icon + "\r\n" : "[autorun]\r\nicon=" + icon + "\r\n";
  return out;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> picturePath, iconPath, site;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    }
    std::optional<std::string>* slot = a == "--picture" ? &picturePath
                                       : a == "--icon"  ? &iconPath
                                       : a == "--site"  ? &site
                                                        : nullptr;
    if (slot != nullptr) {
      if (i + 1 >= args.size() || slot->has_value()) {
        err << "brenvale-brand: " << a
            << (slot->has_value() ? " given twice\n" : " needs a value\n") << kUsage;
        return 2;
      }
      *slot = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      err << "brenvale-brand: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2 || (!picturePath && !iconPath && !site)) {
    err << "brenvale-brand: give INPUT, OUTPUT and at least one of --picture, --icon, --site\n"
        << kUsage;
    return 2;
  }
  const std::string& input = files[0];
  const std::string& output = files[1];

  // Everything is read and checked before anything is written.
  const std::vector<unsigned char> exe = ReadWhole(input, kMaxExecutable);
  const auto kind = KindOf(exe);
  if (!kind) throw Refusal{input + ": not a Linux (ELF) or Windows (PE) executable"};
  std::string summary;
  const BrandScan old = ScanBrand(exe.data(), exe.size());
  Brand brand = old.brand;
  if (old.state == BrandScan::State::kDamaged) {
    err << "brenvale-brand: warning: " << input
        << " carries a damaged brand; it stays in the copy as unused bytes\n";
  }
  if (picturePath) brand.picture = LoadPicture(*picturePath, summary);
  if (iconPath) brand.icon = LoadIcon(*iconPath, summary);
  if (site) {
    if (!IsWebAddress(*site)) {
      throw Refusal{"--site " + *site +
                    ": not an http:// or https:// address of printable "
                    "characters without blanks, at most 2047 long"};
    }
    brand.site = *site;
    summary += "site " + *site + ", ";
  }
  std::string existingAutorun;
  const fs::path outPath(output);
  const fs::path dir = outPath.has_parent_path() ? outPath.parent_path() : fs::path(".");
  const std::string autorun = (dir / "autorun.inf").string();
  const std::string icoName = outPath.stem().string() + ".ico";
  const bool icoBeside = *kind == ExeKind::kPe && !brand.icon.empty();
  if (icoBeside && fs::exists(autorun)) {
    const auto bytes = ReadWhole(autorun, kMaxAutorun);
    existingAutorun.assign(bytes.begin(), bytes.end());
  }

  std::vector<unsigned char> copy(exe.begin(), exe.begin() + old.imageSize);
  const std::vector<unsigned char> trailer = EncodeBrand(brand);
  copy.insert(copy.end(), trailer.begin(), trailer.end());
  struct stat st;
  const mode_t mode = stat(input.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  WriteAtomically(output, copy, mode);
  if (icoBeside) {
    // Explorer takes an exe's icon from its resources, which stay as built;
    // the medium's icon comes from autorun.inf instead.
    WriteAtomically((dir / icoName).string(), brand.icon, 0644);
    const std::string inf = PointAutorunAt(existingAutorun, outPath.filename().string(), icoName);
    WriteAtomically(autorun, std::vector<unsigned char>(inf.begin(), inf.end()), 0644);
  }
  if (summary.size() >= 2) summary.resize(summary.size() - 2);
  out << "wrote " << output << " (" << summary << ")\n";
  if (icoBeside) out << "wrote " << (dir / icoName).string() << " and " << autorun << "\n";
  return 0;
}

}  // namespace

int RunBrandCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Run(args, out, err);
  } catch (const Refusal& r) {
    err << "brenvale-brand: " << r.text << "\n";
  } catch (const std::exception& e) {
    err << "brenvale-brand: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace brenvale
