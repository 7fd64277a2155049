// The disc image's rules on names, labels and modes: what Joliet and Windows
// refuse in a name, the labels Windows and Linux show, and the modes the
// files get, each a pure function so that the tests need no disk.
#include "image/ImageRules.h"

#include <locale.h>
#include <wctype.h>

#include <cstdio>

#include "image/ImageText.h"
#include "text/Utf8.h"

namespace brenvale {
namespace {

bool IsControl(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
}

// Joliet's own list; libisofs writes '_' in their place.
bool JolietForbids(char32_t cp) {
  return cp == '*' || cp == '/' || cp == ':' || cp == ';' || cp == '?' || cp == '\\';
}

std::string Hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// How a character is named in a message: itself where it is printable.
std::string Shown(char32_t cp) {
  if (IsControl(cp)) return "the control character U+" + Hex(cp, 4);
  std::string character;
  AppendUtf8(character, cp);
  return Quoted(character);
}

// The label that udev gives Linux desktops (libblkid's reading of the two
// descriptors): Joliet's 16 characters, where the ISO 9660 id agrees with
// each (letter case aside; its '_' stands for any character), then the rest
// of the ISO 9660 id; Joliet's alone where they disagree. Both fields are
// padded with blanks, which it drops from the end.
std::string UdevLabel(const std::u32string& joliet, const std::string& iso) {
  std::u32string j = joliet.substr(0, kJolietLabelMax);
  j.resize(kJolietLabelMax, U' ');
  std::string a = iso;
  a.resize(kIsoLabelMax, ' ');
  const auto upper = [](char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  std::u32string merged;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const auto ac = static_cast<char32_t>(static_cast<unsigned char>(a[i]));
    if (ac == '_') {
      merged += j[i];
    } else if (j[i] == '_') {
      merged += ac;
    } else if (upper(ac) == upper(j[i])) {
      merged += ac >= 'A' && ac <= 'Z' ? j[i] : ac;
    } else {
      merged = j;
      a.clear();
      break;
    }
  }
  for (std::size_t i = merged.size(); i < a.size(); ++i) {
    merged += static_cast<char32_t>(static_cast<unsigned char>(a[i]));
  }
  while (!merged.empty() && (merged.back() == ' ' || merged.back() == '\t')) merged.pop_back();
  return ToUtf8(merged);
}

}  // namespace

std::string JolietNameProblem(std::string_view name) {
  if (!IsValidUtf8(name)) {
    std::string bytes;
    for (char c : name) {
      const auto b = static_cast<unsigned char>(c);
      bytes += b >= 0x20 && b < 0x7F ? std::string(1, c) : "\\x" + Hex(b, 2);
    }
    return "the name is not UTF-8 text (" + bytes +
           "), so it has no Joliet name for Windows: rename it";
  }
  std::vector<std::string> why;
  for (char32_t cp : CodePoints(name)) {
    if (IsControl(cp) || JolietForbids(cp)) {
      why.push_back("it holds " + Shown(cp) + ", which Joliet names cannot");
      break;
    }
    if (cp > 0xFFFF) {
      why.push_back("it holds U+" + Hex(cp, 4) +
                    ", a character beyond the UCS-2 that Joliet names are written in");
      break;
    }
  }
  const std::size_t length = Utf16Length(name);
  if (length > kJolietNameMax) {
    why.push_back("the name is " + std::to_string(length) + " characters long, and Joliet holds " +
                  std::to_string(kJolietNameMax));
  }
  std::string out;
  for (const std::string& w : why) out += (out.empty() ? "" : "; ") + w;
  return out;
}

std::string WindowsNameProblem(std::string_view name) {
  const std::string tail = ": people on Windows cannot open it";
  for (char32_t cp : CodePoints(name)) {
    if (cp == '"' || cp == '<' || cp == '>' || cp == '|') {
      return "the name holds " + Shown(cp) + ", which Windows forbids in names" + tail;
    }
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return std::string("the name ends in ") + (name.back() == '.' ? "a dot" : "a blank") +
           ", which Windows drops from the names it opens" + tail;
  }
  // The devices that Windows finds under these names in every folder, with
  // any extension.
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  bool device = false;
  for (const char* d : kDevices) device = device || base == d;
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
      base[3] >= '1' && base[3] <= '9') {
    device = true;
  }
  if (device) return Quoted(base) + " is the name of a device on Windows" + tail;
  return "";
}

std::string WindowsFold(std::string_view name) {
  // Windows compares names by upper-casing every character; the C library's
  // Unicode tables come close. Without a UTF-8 locale, ASCII alone.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::u32string cps = CodePoints(name);
  for (char32_t& cp : cps) {
    if (utf8 != static_cast<locale_t>(0) && cp <= 0xFFFF) {
      cp = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), utf8));
    } else if (cp >= 'a' && cp <= 'z') {
      cp = cp - 'a' + 'A';
    }
  }
  return ToUtf8(cps);
}

VolumeLabels MakeVolumeLabels(std::string_view label) {
  VolumeLabels out;
  std::u32string cps = CodePoints(label);
  bool replaced = false;
  for (char32_t& cp : cps) {
    if (IsControl(cp) || JolietForbids(cp) || cp > 0xFFFF) {
      cp = '_';
      replaced = true;
    }
  }
  out.passed = ToUtf8(cps);
  if (replaced) {
    out.changes.push_back(
        "control characters, characters beyond UCS-2 and * / : ; ? \\ become _: " +
        Quoted(out.passed));
  }

  // Joliet: the first 16 characters; the rest of the field is blanks, which
  // readers drop.
  std::u32string joliet = cps.substr(0, kJolietLabelMax);
  while (!joliet.empty() && joliet.back() == ' ') joliet.pop_back();
  out.joliet = ToUtf8(joliet);
  if (cps.size() > kJolietLabelMax) {
    out.changes.push_back("Windows shows " + Quoted(out.joliet) + ": a Joliet label holds " +
                          std::to_string(kJolietLabelMax) + " characters");
  }

  // ISO 9660: libisofs writes '_' for each character that is no d-character
  // once upper-cased, and keeps 32 bytes.
  for (char32_t cp : cps) {
    if (out.iso.size() == kIsoLabelMax) break;
    if (cp >= 'a' && cp <= 'z') cp = cp - 'a' + 'A';
    const bool d = (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
    out.iso += d ? static_cast<char>(cp) : '_';
  }
  if (out.iso != out.passed) {
    out.changes.push_back("the ISO 9660 volume id, for systems that read no Joliet, is " +
                          Quoted(out.iso) + " (" + std::to_string(kIsoLabelMax) +
                          " of A-Z, 0-9 and _)");
  }
  out.linuxLabel = UdevLabel(cps, out.iso);
  return out;
}

unsigned DiscMode(unsigned mode, bool folder, bool launcher) {
  const bool exec = folder || launcher || (mode & 0111) != 0;
  return 0444 | (exec ? 0111 : 0);
}

bool IsMediumLauncher(std::string_view rel) {
  static constexpr std::string_view kLaunchers[] = {"brenvale", "brenvale-arm64", "brenvale.exe",
                                                    "autorun.sh"};
  for (std::string_view l : kLaunchers) {
    if (rel == l) return true;
  }
  return false;
}

}  // namespace brenvale
