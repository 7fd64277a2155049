// The .rsrc section's tree of directories (types, their names, each name's
// languages) built from a list of resources, for the rewrite of the image.
// ReadResources (PeResources.h) reads one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brand/PeFields.h"
#include "brand/PeResources.h"

namespace brenvale::pe {

// The serialized tree for a section at `rva`: directories breadth first, then
// the names, then the data entries, then the data, each datum 8-aligned.
// nullopt with `error` set for keys Windows could not look up, two resources
// of the same type, name and language, or a tree past 4 GB.
std::optional<Bytes> BuildTree(const std::vector<Resource>& resources, std::uint32_t rva,
                               std::string& error);

}  // namespace brenvale::pe
