#include "image/VolumeLabel.h"

#include <unistd.h>

#include "image/FileStream.h"
#include "image/ImageText.h"
#include "authoring/IniEdit.h"
#include "menu/IniFile.h"
#include "platform/posix/Paths.h"
#include "text/Utf8.h"

namespace brenvale {
namespace {

constexpr std::size_t kMaxAutorunBytes = 1u << 20;

std::string Trimmed(std::string s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The label and the note that says where it came from.
std::string ChosenLabel(const std::string& given, const std::string& fromAutorun,
                        const std::string& name, std::ostream& err) {
  if (given.empty() && !fromAutorun.empty()) return fromAutorun;
  if (given.empty()) {
    std::string label = LabelText(name);
    if (label.empty()) label = "BRENVALE";
    err << "brenvale-image: note: no --label and no label= in autorun.inf's [autorun]: the "
           "volume label is "
        << Quoted(label) << "\n";
    return label;
  }
  if (!fromAutorun.empty() && fromAutorun != given) {
    err << "brenvale-image: note: Windows Explorer shows autorun.inf's label= "
        << Quoted(fromAutorun) << " for the disc; its volume label is " << Quoted(given) << "\n";
  }
  return given;
}

}  // namespace

std::string LabelText(const std::string& raw) {
  return Trimmed(ToDisplayUtf8(raw));
}

std::string AutorunLabel(const std::string& folder) {
  std::string unreadable;
  const int fd = OpenRegularFile(ResolveCase(folder + "autorun.inf"), nullptr, unreadable);
  if (fd < 0) return "";
  std::string bytes(kMaxAutorunBytes + 1, '\0');
  std::size_t got = 0;
  for (ssize_t n; got < bytes.size() && (n = read(fd, &bytes[got], bytes.size() - got)) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got > kMaxAutorunBytes) return "";
  bytes.resize(got);
  return LabelText(IniFile::Parse(bytes).ReadString(kAutorunSection, "label"));
}

VolumeLabels ChooseVolumeLabels(const std::string& given, const std::string& folder,
                                const std::string& name, std::ostream& err) {
  const std::string label = ChosenLabel(given, AutorunLabel(folder), name, err);
  VolumeLabels labels = MakeVolumeLabels(label);
  for (const std::string& change : labels.changes) {
    err << "brenvale-image: label " << Quoted(label) << ": " << change << "\n";
  }
  if (labels.linuxLabel != labels.joliet) {
    err << "brenvale-image: warning: label " << Quoted(label) << ": Windows shows the disc as "
        << Quoted(labels.joliet) << " and Linux as " << Quoted(labels.linuxLabel)
        << " (udev adds the rest of the ISO 9660 id to Joliet's 16 characters); a label of up to "
        << kJolietLabelMax << " characters shows the same on both\n";
  }
  return labels;
}

}  // namespace brenvale
