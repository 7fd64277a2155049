// The meaning of a link.
#include "menu/Link.h"

namespace brenvale {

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
