// The meaning of a link.
#include "menu/Link.h"
#include "text/Case.h"

namespace brenvale {

std::string_view ItemLink(const SectionView& section, std::string_view platformKey) {
  if (!platformKey.empty()) {
    const std::string_view own = ValueOf(section, platformKey);
    if (!own.empty()) return own;
  }
  return ValueOf(section, "Link");
}

bool HasUrlScheme(const std::string& target) {
  if (target.empty() || !IsAsciiLetter(target[0])) return false;
  std::size_t i = 1;
  while (i < target.size() && (IsAsciiLetter(target[i]) || (target[i] >= '0' && target[i] <= '9') ||
                               target[i] == '+' || target[i] == '-' || target[i] == '.')) {
    ++i;
  }
  return i >= 2 && i < target.size() && target[i] == ':';
}

LinkMeaning MeaningOf(std::string_view link, const std::string& programFolder) {
  LinkMeaning m;
  if (link.empty()) return m;
  if (link[0] == '{') {
    m.kind = LinkMeaning::Kind::SubMenu;
    // Without its first and last character, whatever the last one is.
    if (link.size() > 2) m.name = std::string(link.substr(1, link.size() - 2));
  } else if (link[0] == '#') {
    m.kind = LinkMeaning::Kind::SetupFile;
    m.name = std::string(link.substr(1, kMaxSetupFileName));
  } else {
    m.kind = LinkMeaning::Kind::Shell;
    // A drive letter or a URL scheme holds ':'; such a link goes out unchanged.
    m.target = link.find(':') != std::string_view::npos ? std::string(link)
                                                        : programFolder + std::string(link);
  }
  return m;
}

}  // namespace brenvale
