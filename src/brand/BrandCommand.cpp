// The brand command: every input is read and checked before anything is
// written, and every file is written to a temporary name in its own folder
// and renamed, so a refusal or a failed write leaves no output behind.
#include "brand/BrandCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "brand/Artwork.h"
#include "brand/Brand.h"
#include "brand/PeResources.h"
#include "brand/ResourceIds.h"
#include "menu/IniEdit.h"
#include "picture/Bitmap.h"
#include "picture/Picture.h"
#include "platform/posix/AtomicFile.h"
#include "png/Png.h"
#include "text/Bytes.h"
#include "text/Case.h"
#include "text/Utf8.h"

namespace brenvale {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxExecutable = 256u << 20;
constexpr std::size_t kMaxAutorun = 64u << 10;

constexpr const char* kUsage =
    "usage: brenvale-brand [--picture FILE] [--icon FILE] [--site ADDRESS] [--title TEXT]\n"
    "                      INPUT OUTPUT\n"
    "       brenvale-brand --version\n"
    "  Copies the launcher INPUT (brenvale or brenvale.exe) to OUTPUT carrying the given\n"
    "  artwork. --picture: BMP (8 or 24 bits per pixel) or PNG, any size up to 4096 x 4096;\n"
    "  the window takes its size. --icon: ICO, or PNG made into 16, 24, 32 and 48 pixels.\n"
    "  --site: the http or https address the window's hotspots open. --title: the\n"
    "  application's name on its taskbar button, its window and its error box, instead of\n"
    "  \"Brenvale\": UTF-8 text of 1 to 64 characters, no control characters. What is not\n"
    "  given is kept from a branded INPUT, else the built-in one is used. An exe carries\n"
    "  the brand among its resources: its icon is the exe's own icon in Explorer, the title\n"
    "  is its product name and description, and it can be signed afterwards; with --icon,\n"
    "  autorun.inf beside OUTPUT points the medium's icon at the exe.\n";

struct Refusal {
  std::string text;
};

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

// A branded copy must be one this command can read again, to brand it anew.
void RefuseUnreadable(const std::vector<unsigned char>& copy) {
  if (copy.size() > kMaxExecutable) {
    throw Refusal{"the branded copy would be " + std::to_string(copy.size()) +
                  " bytes; at most " + std::to_string(kMaxExecutable) + " can be branded again"};
  }
}

enum class ExeKind { kElf, kPe };

// What the command line asks for, read and checked; unset pieces are kept.
struct Given {
  std::optional<std::vector<unsigned char>> picture, icon;
  std::optional<std::string> site, title;
};

Brand Merge(Brand brand, const Given& given) {
  if (given.picture) brand.picture = *given.picture;
  if (given.icon) brand.icon = *given.icon;
  if (given.site) brand.site = *given.site;
  if (given.title) brand.title = *given.title;
  return brand;
}

using pe::kRtGroupIcon;
using pe::kRtIcon;
using pe::kRtVersion;

bool IsId(const pe::ResourceKey& key, std::uint16_t id) {
  return key == pe::ResourceKey::Id(id);
}

// The exe's icon group `kIconId` and the images it lists give way to `ico`'s
// images, in the group's language; other icons stay.
void ReplaceIcon(std::vector<pe::Resource>& res, const std::vector<unsigned char>& ico,
                 const std::string& input) {
  std::uint16_t language = 0;
  std::set<std::uint16_t> listed;
  for (const pe::Resource& r : res) {
    if (!IsId(r.type, kRtGroupIcon) || !IsId(r.name, kIconId)) continue;
    language = r.language;
    // GRPICONDIR: 6 bytes, then 14 a member, the last two its RT_ICON number.
    for (std::size_t at = 6; at + 14 <= r.data.size(); at += 14) {
      listed.insert(static_cast<std::uint16_t>(U16(&r.data[at + 12])));
    }
  }
  res.erase(std::remove_if(res.begin(), res.end(),
                           [&](const pe::Resource& r) {
                             return (IsId(r.type, kRtGroupIcon) && IsId(r.name, kIconId)) ||
                                    (IsId(r.type, kRtIcon) && r.name.name.empty() &&
                                     listed.count(r.name.id) != 0);
                           }),
            res.end());
  std::uint16_t first = 1;
  for (const pe::Resource& r : res) {
    if (IsId(r.type, kRtIcon) && r.name.name.empty() && r.name.id >= first) first = r.name.id + 1;
  }
  std::string why;
  auto icons = pe::IconsFromIco(ico, first, &why);
  if (!icons || icons->images.empty())
    throw Refusal{input + ": the icon cannot be made into the exe's resources: " + why};
  for (std::size_t i = 0; i < icons->images.size(); ++i) {
    pe::Resource r;
    r.type = pe::ResourceKey::Id(kRtIcon);
    r.name = pe::ResourceKey::Id(static_cast<std::uint16_t>(first + i));
    r.language = language;
    r.data = std::move(icons->images[i]);
    res.push_back(std::move(r));
  }
  pe::Resource group;
  group.type = pe::ResourceKey::Id(kRtGroupIcon);
  group.name = pe::ResourceKey::Id(kIconId);
  group.language = language;
  group.data = std::move(icons->group);
  res.push_back(std::move(group));
}

// The exe as branded: the brand among its resources, where signing leaves it
// alone (a signature is appended to the file), and the icon and the title
// where Windows itself shows them.
std::vector<unsigned char> BrandExe(const std::vector<unsigned char>& exe, const std::string& input,
                                    const Given& given, std::ostream& err) {
  // An exe branded by an earlier release carries a trailer; its brand is kept
  // where nothing new is given, and the trailer goes.
  const BrandScan trailer = ScanBrand(exe.data(), exe.size());
  const std::vector<unsigned char> image(exe.begin(), exe.begin() + trailer.imageSize);
  std::string error;
  auto res = pe::ReadResources(image, error);
  if (!res) throw Refusal{input + ": " + error};
  Brand old = trailer.brand;
  bool damaged = trailer.state == BrandScan::State::kDamaged;
  std::uint16_t language = 0;
  for (auto it = res->begin(); it != res->end();) {
    if (IsId(it->type, kRtGroupIcon) && IsId(it->name, kIconId)) language = it->language;
    if (IsId(it->type, pe::kRtRcData) && IsId(it->name, kBrandId)) {
      if (auto block = ReadBrandBlock(it->data.data(), it->data.size())) {
        old = std::move(*block);
      } else {
        damaged = true;
      }
      it = res->erase(it);
    } else {
      ++it;
    }
  }
  if (damaged) {
    err << "brenvale-brand: warning: " << input
        << " carries a damaged brand; what it held is not kept\n";
  }
  Brand brand = Merge(old, given);
  // The icon lives in the icon group, where Explorer, the taskbar and
  // autorun.inf's icon= find it, and nowhere else.
  if (!brand.icon.empty()) ReplaceIcon(*res, brand.icon, input);
  brand.icon.clear();
  if (given.title) {
    const std::u16string title = ToUtf16(*given.title);
    for (pe::Resource& r : *res) {
      if (!IsId(r.type, kRtVersion)) continue;
      auto version =
          pe::SetVersionStrings(r.data, {{u"ProductName", title}, {u"FileDescription", title}});
      if (!version) throw Refusal{input + ": its version information cannot be read"};
      r.data = std::move(*version);
    }
  }
  pe::Resource block;
  block.type = pe::ResourceKey::Id(pe::kRtRcData);
  block.name = pe::ResourceKey::Id(kBrandId);
  block.language = language;
  block.data = EncodeBrand(brand);
  res->push_back(std::move(block));
  bool droppedSignature = false;
  auto out = pe::WriteResources(image, *res, error, &droppedSignature);
  if (!out) throw Refusal{input + ": " + error};
  RefuseUnreadable(*out);
  if (droppedSignature) {
    err << "brenvale-brand: warning: " << input
        << " was signed; the signature cannot cover the branded copy, so sign the copy again\n";
  }
  return std::move(*out);
}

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

// The picture as given, checked by decoding it as the launchers will.
struct Picture {
  std::vector<unsigned char> bytes;  // the file's own: a PNG stays a PNG
  std::optional<Image> png;          // a PNG's pixels, for a launcher that shows only BMP
};

Picture LoadPicture(const std::string& path, std::string& summary) {
  Picture p;
  p.bytes = ReadWhole(path, kMaxBrandPicture);
  const std::vector<unsigned char>& b = p.bytes;
  int w = 0, h = 0;
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') {
    // The depths the usage names: 8 or 24 bits, no alpha.
    std::string why;
    const auto img = DecodeBmp(b.data(), b.size(), &why, false);
    if (!img) throw Refusal{path + ": " + why};
    w = img->width, h = img->height;
  } else if (IsPngPicture(b.data(), b.size())) {
    std::string why;
    p.png = DecodePng(b.data(), b.size(), &why);
    if (!p.png) throw Refusal{path + ": " + why};
    w = p.png->width, h = p.png->height;
  } else {
    throw Refusal{path + ": not a BMP or PNG picture"};
  }
  summary += "picture " + std::to_string(w) + " x " + std::to_string(h) + ", ";
  return p;
}

// Whether the launcher `exe` decodes PNG pictures: it carries kShowsPngMark
// then. One of an earlier release decodes only BMP.
bool ShowsPng(const std::vector<unsigned char>& exe) {
  const auto* mark = reinterpret_cast<const unsigned char*>(kShowsPngMark);
  return std::search(exe.begin(), exe.end(),
                     std::boyer_moore_horspool_searcher(mark, mark + kShowsPngMarkSize)) !=
         exe.end();
}

std::vector<unsigned char> LoadIcon(const std::string& path, std::string& summary) {
  std::vector<unsigned char> b = ReadWhole(path, kMaxBrandIcon);
  int w = 0, h = 0;
  if (b.size() >= 4 && U16(&b[0]) == 0 && U16(&b[2]) == 1) {
    std::string why;
    const std::size_t n = DecodeIco(b.data(), b.size(), &why).size();
    if (n == 0) throw Refusal{path + ": " + why};
    summary += "icon of " + std::to_string(n) + " images, ";
    return b;
  }
  if (PngSize(b, w, h)) {
    std::string error;
    auto img = DecodePng(b.data(), b.size(), &error);
    if (!img) throw Refusal{path + ": " + error};
    summary += "icon from " + std::to_string(w) + " x " + std::to_string(h) + " PNG, ";
    return EncodeIco(*img);
  }
  throw Refusal{path + ": not an ICO or PNG icon"};
}

// Writes `bytes` to `path` whole or not at all.
void WriteAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                     mode_t mode) {
  AtomicFile file;
  std::string error;
  if (!file.Open(path, "brand-", error) || !file.Write(bytes.data(), bytes.size(), error) ||
      !file.Commit(mode, error)) {
    throw Refusal{path + ": cannot be written: " + error};
  }
}

// autorun.inf with its [autorun] icon= line pointing at `icon`; other lines
// stay as they were. A new one opens the exe too.
std::string PointAutorunAt(const std::string& existing, const std::string& exe,
                           const std::string& icon) {
  if (existing.empty()) return "[autorun]\r\nopen=" + exe + "\r\nicon=" + icon + "\r\n";
  return SetIniValue(existing, kAutorunSection, "icon", icon);
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> picturePath, iconPath, site, title;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    }
    if (a == "--version") {
      out << "brenvale-brand " BRENVALE_VERSION "\n";
      return 0;
    }
    std::optional<std::string>* slot = a == "--picture" ? &picturePath
                                       : a == "--icon"  ? &iconPath
                                       : a == "--site"  ? &site
                                       : a == "--title" ? &title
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
  if (files.size() != 2 || (!picturePath && !iconPath && !site && !title)) {
    err << "brenvale-brand: give INPUT, OUTPUT and at least one of --picture, --icon, --site, "
           "--title\n"
        << kUsage;
    return 2;
  }
  const std::string& input = files[0];
  const std::string& output = files[1];
  if (output.empty() || output.back() == '/') {
    err << "brenvale-brand: OUTPUT " << (output.empty() ? "is empty" : "names a folder")
        << ": give the name of the file to write\n";
    return 2;
  }
  // A rename would put a file in the place of a pipe or a device (as root,
  // /dev/null). A folder is refused as any output that cannot be written.
  if (const std::string kind = NotARegularFile(output); !kind.empty() && kind != "a folder") {
    err << "brenvale-brand: " << output << ": " << kind
        << ", not a file: give the name of a file to write\n";
    return 2;
  }

  // Everything is read and checked before anything is written.
  const std::vector<unsigned char> exe = ReadWhole(input, kMaxExecutable);
  const auto kind = KindOf(exe);
  if (!kind) throw Refusal{input + ": not a Linux (ELF) or Windows (PE) executable"};
  std::string summary;
  Given given;
  if (picturePath) {
    Picture picture = LoadPicture(*picturePath, summary);
    if (picture.png && !ShowsPng(exe)) {
      // A launcher of an earlier release would show its built-in picture
      // instead: it gets the pixels as the BMP it decodes, at 3 bytes a pixel.
      picture.bytes = EncodeBmp24(*picture.png, kPictureBackground);
      summary += "as BMP for a launcher that shows no PNG, ";
    }
    given.picture = std::move(picture.bytes);
  }
  if (iconPath) given.icon = LoadIcon(*iconPath, summary);
  if (site) {
    if (!IsWebAddress(*site)) {
      throw Refusal{"--site " + *site +
                    ": not an http:// or https:// address of printable "
                    "characters without blanks, at most 2047 long"};
    }
    given.site = *site;
    summary += "site " + *site + ", ";
  }
  if (title) {
    if (!IsBrandTitle(*title)) {
      throw Refusal{"--title: not a title of 1 to " + std::to_string(kMaxBrandTitle) +
                    " characters of UTF-8 text without control characters"};
    }
    given.title = *title;
    summary += "title \"" + *title + "\", ";
  }
  // The medium's icon in Explorer comes from autorun.inf: it names the exe's own.
  const bool pointAutorun = *kind == ExeKind::kPe && given.icon.has_value();
  std::string existingAutorun;
  const fs::path outPath(output);
  const fs::path dir = outPath.has_parent_path() ? outPath.parent_path() : fs::path(".");
  const std::string autorun = (dir / "autorun.inf").string();
  if (pointAutorun && fs::exists(autorun)) {
    const auto bytes = ReadWhole(autorun, kMaxAutorun);
    existingAutorun.assign(bytes.begin(), bytes.end());
  }

  std::vector<unsigned char> copy;
  if (*kind == ExeKind::kPe) {
    copy = BrandExe(exe, input, given, err);
  } else {
    const BrandScan old = ScanBrand(exe.data(), exe.size());
    if (old.state == BrandScan::State::kDamaged) {
      err << "brenvale-brand: warning: " << input
          << " carries a damaged brand; it stays in the copy as unused bytes\n";
    }
    copy.assign(exe.begin(), exe.begin() + old.imageSize);
    const std::vector<unsigned char> trailer = EncodeBrand(Merge(old.brand, given));
    copy.insert(copy.end(), trailer.begin(), trailer.end());
    RefuseUnreadable(copy);
  }
  struct stat st;
  const mode_t mode = stat(input.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  WriteAtomically(output, copy, mode);
  const std::string iconAt = outPath.filename().string() + ",0";
  if (pointAutorun) {
    const std::string inf = PointAutorunAt(existingAutorun, outPath.filename().string(), iconAt);
    WriteAtomically(autorun, std::vector<unsigned char>(inf.begin(), inf.end()), 0644);
  }
  if (summary.size() >= 2) summary.resize(summary.size() - 2);
  out << "wrote " << output << " (" << summary << ")\n";
  if (pointAutorun) out << "wrote " << autorun << " (icon=" << iconAt << ")\n";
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
