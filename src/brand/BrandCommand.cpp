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
#include <memory>
#include <optional>
#include <set>

#include "brand/Artwork.h"
#include "brand/Brand.h"
#include "brand/PeImage.h"
#include "brand/PeResources.h"
#include "brand/ResourceIds.h"
#include "menu/IniEdit.h"
#include "picture/Bitmap.h"
#include "picture/Picture.h"
#include "platform/posix/AtomicFile.h"
#include "platform/posix/ElfFields.h"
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
    "                      INPUT OUTPUT [INPUT OUTPUT]...\n"
    "       brenvale-brand --version\n"
    "  Copies the launcher INPUT (brenvale, brenvale-arm64 or brenvale.exe) to OUTPUT\n"
    "  carrying the given artwork; each further pair is branded alike, and nothing is\n"
    "  written unless every one can be. --picture: BMP (8 or 24 bits per pixel) or PNG,\n"
    "  any size up to 4096 x 4096; the window takes its size. --icon: ICO, or PNG made into 16, 24, 32 and 48 pixels.\n"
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
    throw Refusal{"the branded copy would be " + std::to_string(copy.size()) + " bytes; at most " +
                  std::to_string(kMaxExecutable) + " can be branded again"};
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
    listed.merge(pe::IconIdsOfGroup(r.data));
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
    res.push_back({pe::ResourceKey::Id(kRtIcon),
                   pe::ResourceKey::Id(static_cast<std::uint16_t>(first + i)), language, 0,
                   std::move(icons->images[i])});
  }
  res.push_back({pe::ResourceKey::Id(kRtGroupIcon), pe::ResourceKey::Id(kIconId), language, 0,
                 std::move(icons->group)});
}

// The brand an exe carries, taken out of its resources: the block of this
// release, else the trailer of an earlier one; and the language of its icon
// group, which the new block takes.
struct OldBrand {
  Brand brand;
  bool damaged = false;
  std::uint16_t language = 0;
};

OldBrand TakeBrandBlock(std::vector<pe::Resource>& res, const BrandScan& trailer) {
  OldBrand old{trailer.brand, trailer.state == BrandScan::State::kDamaged, 0};
  for (auto it = res.begin(); it != res.end();) {
    if (IsId(it->type, kRtGroupIcon) && IsId(it->name, kIconId)) old.language = it->language;
    if (IsId(it->type, pe::kRtRcData) && IsId(it->name, kBrandId)) {
      if (auto block = ReadBrandBlock(it->data.data(), it->data.size())) {
        old.brand = std::move(*block);
      } else {
        old.damaged = true;
      }
      it = res.erase(it);
    } else {
      ++it;
    }
  }
  return old;
}

// The title as the exe's product name and description, in every version resource.
void SetVersionTitle(std::vector<pe::Resource>& res, const std::string& title,
                     const std::string& input) {
  const std::u16string text = ToUtf16(title);
  for (pe::Resource& r : res) {
    if (!IsId(r.type, kRtVersion)) continue;
    auto version =
        pe::SetVersionStrings(r.data, {{u"ProductName", text}, {u"FileDescription", text}});
    if (!version) throw Refusal{input + ": its version information cannot be read"};
    r.data = std::move(*version);
  }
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
  const OldBrand old = TakeBrandBlock(*res, trailer);
  if (old.damaged) {
    err << "brenvale-brand: warning: " << input
        << " carries a damaged brand; what it held is not kept\n";
  }
  Brand brand = Merge(old.brand, given);
  // The icon lives in the icon group, where Explorer, the taskbar and
  // autorun.inf's icon= find it, and nowhere else.
  if (!brand.icon.empty()) ReplaceIcon(*res, brand.icon, input);
  brand.icon.clear();
  if (given.title) SetVersionTitle(*res, *given.title, input);
  res->push_back({pe::ResourceKey::Id(pe::kRtRcData), pe::ResourceKey::Id(kBrandId), old.language,
                  0, EncodeBrand(brand)});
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

// The launcher for Linux as branded: the brand in a trailer after its image.
std::vector<unsigned char> BrandElf(const std::vector<unsigned char>& exe, const std::string& input,
                                    const Given& given, std::ostream& err) {
  const BrandScan old = ScanBrand(exe.data(), exe.size());
  if (old.state == BrandScan::State::kDamaged) {
    err << "brenvale-brand: warning: " << input
        << " carries a damaged brand; it stays in the copy as unused bytes\n";
  }
  std::vector<unsigned char> copy(exe.begin(), exe.begin() + old.imageSize);
  const std::vector<unsigned char> trailer = EncodeBrand(Merge(old.brand, given));
  copy.insert(copy.end(), trailer.begin(), trailer.end());
  RefuseUnreadable(copy);
  return copy;
}

std::optional<ExeKind> KindOf(const std::vector<unsigned char>& b) {
  // A little-endian ELF file, of either class, that is a program.
  if (b.size() >= elf::kFileHeader32.size &&
      std::memcmp(b.data(), elf::Ident::kMagic, elf::Ident::Magic.width) == 0 &&
      b[elf::Ident::Data.offset] == elf::Ident::kLittle) {
    const unsigned type = Get(b, 0, elf::kFileHeader32.type);
    if (type == elf::kTypeExecutable || type == elf::kTypeShared) return ExeKind::kElf;
  }
  // A PE image that is an executable, not a DLL.
  using pe::DosHeader, pe::FileHeader;
  if (b.size() >= DosHeader::kSize && Get(b, 0, DosHeader::Magic) == DosHeader::kMagic) {
    const std::uint32_t at = Get(b, 0, DosHeader::NewHeader);
    if (at <= b.size() - (pe::kSignatureSize + FileHeader::kSize) && pe::IsPeSignature(b, at)) {
      const unsigned characteristics = Get(b, at + pe::kSignatureSize, FileHeader::Characteristics);
      if ((characteristics & FileHeader::kExecutableImage) && !(characteristics & FileHeader::kDll)) {
        return ExeKind::kPe;
      }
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

std::string Images(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " image" : " images");
}

// `drawnHere`: the copy is the Linux launcher, which draws its window's icon
// itself; Windows draws an exe's icon whatever its images are.
std::vector<unsigned char> LoadIcon(const std::string& path, bool drawnHere, std::string& summary) {
  std::vector<unsigned char> b = ReadWhole(path, kMaxBrandIcon);
  int w = 0, h = 0;
  if (b.size() >= 4 && U16(&b[0]) == 0 && U16(&b[2]) == 1) {
    std::string why;
    const std::size_t drawn = DecodeIco(b.data(), b.size(), &why).size();
    if (drawn == 0) throw Refusal{path + ": " + why};
    // The copy carries every image of the file (an exe's icon group, or the
    // whole file in the brand), also those that the Linux launcher cannot
    // draw, such as the PNG-compressed 256 x 256 one that Windows shows large.
    const std::size_t carried = ReadIcoDirectory(b.data(), b.size())->size();
    summary += "icon of " + Images(carried);
    if (drawnHere && drawn < carried) {
      summary += " of which the launcher draws " + std::to_string(drawn);
    }
    summary += ", ";
    return b;
  }
  if (PngSize(b, w, h)) {
    std::string error;
    auto img = DecodePng(b.data(), b.size(), &error);
    if (!img) throw Refusal{path + ": " + error};
    std::vector<unsigned char> ico = EncodeIco(*img);
    summary += "icon of " + Images(ReadIcoDirectory(ico.data(), ico.size())->size()) + " from " +
               std::to_string(w) + " x " + std::to_string(h) + " PNG, ";
    return ico;
  }
  throw Refusal{path + ": not an ICO or PNG icon"};
}

// autorun.inf with its [autorun] icon= line pointing at `icon`; other lines
// stay as they were. A new one opens the exe too.
std::string PointAutorunAt(const std::string& existing, const std::string& exe,
                           const std::string& icon) {
  if (existing.empty()) return "[autorun]\r\nopen=" + exe + "\r\nicon=" + icon + "\r\n";
  return SetIniValue(existing, kAutorunSection, "icon", icon);
}

// The command line as given: the options' values and the files, in pairs.
struct Options {
  std::optional<std::string> picturePath, iconPath, site, title;
  std::vector<std::string> files;
};

// The options, or nullopt when the command ends here with `status`: after
// the usage or the version, or at a mistake, which `err` tells.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err, int& status) {
  Options o;
  status = 2;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h" || a == "--version") {
      out << (a == "--version" ? "brenvale-brand " BRENVALE_VERSION "\n" : kUsage);
      status = 0;
      return std::nullopt;
    }
    std::optional<std::string>* slot = a == "--picture" ? &o.picturePath
                                       : a == "--icon"  ? &o.iconPath
                                       : a == "--site"  ? &o.site
                                       : a == "--title" ? &o.title
                                                        : nullptr;
    if (slot != nullptr) {
      if (i + 1 >= args.size() || slot->has_value()) {
        err << "brenvale-brand: " << a
            << (slot->has_value() ? " given twice\n" : " needs a value\n") << kUsage;
        return std::nullopt;
      }
      *slot = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      err << "brenvale-brand: unknown option " << a << "\n" << kUsage;
      return std::nullopt;
    } else {
      o.files.push_back(a);
    }
  }
  if (o.files.empty() || o.files.size() % 2 != 0 ||
      (!o.picturePath && !o.iconPath && !o.site && !o.title)) {
    err << "brenvale-brand: give INPUT, OUTPUT (and more pairs of them) and at least one of "
           "--picture, --icon, --site, --title\n"
        << kUsage;
    return std::nullopt;
  }
  return o;
}

// Whether OUTPUT names a file that can be written; `err` says why not.
bool IsFileToWrite(const std::string& output, std::ostream& err) {
  if (output.empty() || output.back() == '/') {
    err << "brenvale-brand: OUTPUT " << (output.empty() ? "is empty" : "names a folder")
        << ": give the name of the file to write\n";
    return false;
  }
  // A rename would put a file in the place of a pipe or a device (as root,
  // /dev/null). A folder is refused as any output that cannot be written.
  if (const std::string kind = NotARegularFile(output); !kind.empty() && kind != "a folder") {
    err << "brenvale-brand: " << output << ": " << kind
        << ", not a file: give the name of a file to write\n";
    return false;
  }
  return true;
}

// The picture for the launcher `exe`: as given, or as BMP for one that shows no PNG.
std::vector<unsigned char> PictureFor(const std::vector<unsigned char>& exe,
                                      const std::string& path, std::string& summary) {
  Picture picture = LoadPicture(path, summary);
  if (picture.png && !ShowsPng(exe)) {
    // A launcher of an earlier release would show its built-in picture
    // instead: it gets the pixels as the BMP it decodes, at 3 bytes a pixel.
    picture.bytes = EncodeBmp24(*picture.png, kPictureBackground);
    summary += "as BMP for a launcher that shows no PNG, ";
  }
  return std::move(picture.bytes);
}

// Every piece the options give, read and checked; `summary` lists them.
Given ReadGiven(const Options& o, const std::vector<unsigned char>& exe, std::string& summary) {
  Given given;
  if (o.picturePath) given.picture = PictureFor(exe, *o.picturePath, summary);
  if (o.iconPath) given.icon = LoadIcon(*o.iconPath, KindOf(exe) == ExeKind::kElf, summary);
  if (o.site) {
    if (!IsWebAddress(*o.site)) {
      throw Refusal{"--site " + *o.site +
                    ": not an http:// or https:// address of printable "
                    "characters without blanks, at most 2047 long"};
    }
    given.site = *o.site;
    summary += "site " + *o.site + ", ";
  }
  if (o.title) {
    if (!IsBrandTitle(*o.title)) {
      throw Refusal{"--title: not a title of 1 to " + std::to_string(kMaxBrandTitle) +
                    " characters of UTF-8 text without control characters"};
    }
    given.title = *o.title;
    summary += "title \"" + *o.title + "\", ";
  }
  return given;
}

// autorun.inf beside OUTPUT, when the copy's icon is to be the medium's.
struct Autorun {
  bool point = false;
  std::string path, existing;
};

Autorun ReadAutorun(bool point, const fs::path& outPath) {
  Autorun a;
  a.point = point;
  const fs::path dir = outPath.has_parent_path() ? outPath.parent_path() : fs::path(".");
  a.path = (dir / "autorun.inf").string();
  if (point && fs::exists(a.path)) {
    const auto bytes = ReadWhole(a.path, kMaxAutorun);
    a.existing.assign(bytes.begin(), bytes.end());
  }
  return a;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
}

// One branded copy, made in memory before anything is written.
struct Planned {
  std::string output;
  std::vector<unsigned char> copy;
  mode_t mode = 0755;
  Autorun autorun;
  std::string summary;
};

Planned Plan(const Options& o, const std::string& input, const std::string& output,
             std::ostream& err) {
  Planned p;
  p.output = output;
  const std::vector<unsigned char> exe = ReadWhole(input, kMaxExecutable);
  const auto kind = KindOf(exe);
  if (!kind) throw Refusal{input + ": not a Linux (ELF) or Windows (PE) executable"};
  const Given given = ReadGiven(o, exe, p.summary);
  // The medium's icon in Explorer comes from autorun.inf: it names the exe's own.
  p.autorun = ReadAutorun(*kind == ExeKind::kPe && given.icon.has_value(), fs::path(output));
  p.copy = *kind == ExeKind::kPe ? BrandExe(exe, input, given, err) : BrandElf(exe, input, given, err);
  p.mode = ModeOf(input);
  if (p.summary.size() >= 2) p.summary.resize(p.summary.size() - 2);
  return p;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  int status = 0;
  const std::optional<Options> o = ParseOptions(args, out, err, status);
  if (!o) return status;
  for (std::size_t i = 1; i < o->files.size(); i += 2) {
    if (!IsFileToWrite(o->files[i], err)) return 2;
  }

  // Everything is read and checked, for every pair, before anything is written.
  std::vector<Planned> plans;
  for (std::size_t i = 0; i < o->files.size(); i += 2) {
    plans.push_back(Plan(*o, o->files[i], o->files[i + 1], err));
  }
  // Every file is written beside its place first and put there only once all
  // are written, so that a copy that cannot be written leaves the others as they were.
  struct Staged {
    std::string path;
    mode_t mode;
    std::unique_ptr<AtomicFile> file = std::make_unique<AtomicFile>();
  };
  std::vector<Staged> staged;
  const auto stage = [&staged](const std::string& path, const std::vector<unsigned char>& bytes,
                               mode_t mode) {
    staged.push_back({path, mode});
    std::string error;
    if (!staged.back().file->Open(path, "brand-", error) ||
        !staged.back().file->Write(bytes.data(), bytes.size(), error)) {
      throw Refusal{path + ": cannot be written: " + error};
    }
  };
  std::string said;
  for (const Planned& p : plans) {
    stage(p.output, p.copy, p.mode);
    const fs::path outPath(p.output);
    const std::string iconAt = outPath.filename().string() + ",0";
    said += "wrote " + p.output + " (" + p.summary + ")\n";
    if (p.autorun.point) {
      const std::string inf =
          PointAutorunAt(p.autorun.existing, outPath.filename().string(), iconAt);
      stage(p.autorun.path, std::vector<unsigned char>(inf.begin(), inf.end()), 0644);
      said += "wrote " + p.autorun.path + " (icon=" + iconAt + ")\n";
    }
  }
  for (Staged& f : staged) {
    std::string error;
    if (!f.file->Commit(f.mode, error)) throw Refusal{f.path + ": cannot be written: " + error};
  }
  out << said;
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
