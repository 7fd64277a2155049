// Windows: the brand is a resource of the exe, so that it survives code
// signing (a signature is appended to the file and would hide a trailer).
// Its bytes are the same checked block as the Linux launcher's trailer.
#include <windows.h>

#include <exception>

#include "brand/ResourceIds.h"
#include "platform/win32/WinBrand.h"

namespace brenvale {

std::optional<Brand> ReadOwnBrand() {
  HRSRC res =
      FindResourceW(nullptr, MAKEINTRESOURCEW(kBrandId), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL mem = res != nullptr ? LoadResource(nullptr, res) : nullptr;
  const void* data = mem != nullptr ? LockResource(mem) : nullptr;
  if (data == nullptr) return std::nullopt;
  // A brand too large for the memory left is no brand: the built-in artwork shows.
  try {
    return ReadBrandBlock(static_cast<const unsigned char*>(data), SizeofResource(nullptr, res));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brenvale
