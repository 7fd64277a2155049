// Letter case as names in setup files, file names and web addresses take it:
// ASCII only. 'A'..'Z' fold to 'a'..'z'; every other byte, UTF-8 ones too,
// stays, as the system's own profile and file functions compare names.
#pragma once

#include <string>
#include <string_view>

namespace brenvale {

constexpr char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool IsAsciiLetter(char c) {
  return FoldAscii(c) >= 'a' && FoldAscii(c) <= 'z';
}
std::string FoldCase(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix);

}  // namespace brenvale
