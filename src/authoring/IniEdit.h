// Changing one value of an INI file (autorun.inf, which the authoring
// commands point at their output) while every other line stays byte for
// byte: the section and the key are found by IniFile itself, so the line
// edited is the one the profile functions read, whatever form its header
// takes ("[ AutoRun ]", "[AUTORUN]").
#pragma once

#include <string>
#include <string_view>

namespace brenvale {

// The section of autorun.inf that Windows reads.
inline constexpr std::string_view kAutorunSection = "autorun";

// `bytes` with `key` of the first section named `section` set to `value`:
// the key's first line there becomes "key=value" (keeping its line end),
// further lines of that key in the section go (a later one wins on some
// readers), and a missing key is added after the section's last key, a
// missing section at the end. Added lines end in CR LF, as Windows writes
// them. A UTF-16 file stays UTF-16, in its byte order.
std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace brenvale
