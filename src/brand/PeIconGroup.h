// Icon groups: the RT_ICON images and the RT_GROUP_ICON directory that an
// ICO file becomes among an exe's resources, and the images a group lists.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brenvale::pe {

// An ICO file's images as RT_ICON resources to be numbered firstId,
// firstId + 1, ..., and the RT_GROUP_ICON data that lists them by those ids.
// nullopt for a malformed ICO (by the launchers' rules, picture/Bitmap.h's
// ReadIcoDirectory) or ids past 65535; then `refusal` (when given) says why.
struct IconResources {
  std::vector<std::vector<unsigned char>> images;
  std::vector<unsigned char> group;
};
std::optional<IconResources> IconsFromIco(const std::vector<unsigned char>& ico,
                                          std::uint16_t firstId, std::string* refusal = nullptr);

// The RT_ICON numbers an RT_GROUP_ICON's members name, as many members as
// its bytes hold whole.
std::set<std::uint16_t> IconIdsOfGroup(const std::vector<unsigned char>& group);

}  // namespace brenvale::pe
