// Version information (RT_VERSION): its string values set, the rest kept.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brenvale::pe {

// A VS_VERSIONINFO resource with the given string values set (replaced, or
// added when missing) in every string table of its StringFileInfo; the rest
// is kept, with every length and padding recomputed. nullopt when malformed
// or without any string table.
std::optional<std::vector<unsigned char>> SetVersionStrings(
    const std::vector<unsigned char>& versionInfo,
    const std::vector<std::pair<std::u16string, std::u16string>>& values);

}  // namespace brenvale::pe
