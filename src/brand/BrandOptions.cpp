// The brand command's usage and the reading of its command line.
#include "brand/BrandOptions.h"


#include "platform/posix/AtomicFile.h"

namespace brenvale::brand {
namespace {

// Turns the argument list into Options in a single pass and tests an output name before it is
// written to. An option takes the argument after it as its value, and what is neither option nor
// value is a file name, kept in order so that INPUT and OUTPUT alternate. Mistakes are told on
// `err` together with this usage text, while a request for help prints it on `out`.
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

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err, int& status) {
  Options o;
  // Preset to wrong usage, so each mistake below just returns nullopt. It is still 2 when Options
  // are returned, so the caller may use it only with nullopt.
  status = 2;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Acts as soon as it is reached, before the file count is checked, but a mistake further left
    // is reported first. As an option's value it is not seen here: `--title --help` sets the title
    // to "--help".
    if (a == "--help" || a == "-h" || a == "--version") {
      out << (a == "--version" ? "brenvale-brand " BRENVALE_VERSION "\n" : kUsage);
      status = 0;
      return std::nullopt;
    }
    // Points at the field that the option fills; null means `a` is not an option with a value.
    std::optional<std::string>* slot = a == "--picture" ? &o.picturePath
                                       : a == "--icon"  ? &o.iconPath
                                       : a == "--site"  ? &o.site
                                       : a == "--title" ? &o.title
                                                        : nullptr;
    if (slot != nullptr) {
      // A repeat is tested along with a missing value, and wins in the message: `--site x --site`
      // at the end of the line says "given twice". The value itself is not examined, so it may
      // begin with a dash.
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
      // A lone "-" and an empty argument also land here as file names.
      o.files.push_back(a);
    }
  }
  // An odd count leaves an INPUT without its OUTPUT: three names are refused, four make the pairs
  // 0-1 and 2-3.
  if (o.files.empty() || o.files.size() % 2 != 0 ||
      (!o.picturePath && !o.iconPath && !o.site && !o.title)) {
    err << "brenvale-brand: give INPUT, OUTPUT (and more pairs of them) and at least one of "
           "--picture, --icon, --site, --title\n"
        << kUsage;
    return std::nullopt;
  }
  return o;
}

// Reports by its return value and `err`, unlike the steps that throw Refusal. True does not
// promise that the write will succeed, since a folder named without a trailing slash passes.
bool IsFileToWrite(const std::string& output, std::ostream& err) {
  // The empty test comes first because back() on an empty string is undefined.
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

}  // namespace brenvale::brand
