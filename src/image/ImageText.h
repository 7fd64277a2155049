// How the image command's messages write what they name: a name or a text
// from the medium made safe for a terminal, byte counts with thousands
// separated, sizes in MiB.
#pragma once

#include <cstdint>
#include <string>

namespace brenvale {

// Any byte sequence as UTF-8 with its controls escaped.
std::string Escaped(const std::string& text);
// The same, “quoted”: how every message of the command names a file, a link,
// a label or a character, whether it comes from the medium or was made from
// it (a text without controls stays as it is).
std::string Quoted(const std::string& text);
// 4,294,967,295.
std::string Thousands(std::uint64_t n);
// "1.7 MiB".
std::string Mebibytes(std::uint64_t bytes);

}  // namespace brenvale
