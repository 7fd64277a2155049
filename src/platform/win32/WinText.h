// Setup-file bytes as the system's W functions take them: bytes that are valid
// UTF-8 are UTF-8, any others are in the ANSI code page, as the launcher's
// setup files were written on Windows.
#pragma once

#include <string>
#include <string_view>

namespace brenvale::win32 {

bool IsUtf8(std::string_view bytes);

// Setup-file bytes to UTF-16.
std::wstring Wide(std::string_view bytes);

// The same for text that may begin with `utf8Prefix` (the program folder,
// which the system gave as UTF-16 and the launcher keeps as UTF-8): each piece
// is decoded by its own rule before they are joined, so a link in the ANSI
// code page behind the folder does not turn the folder's letters into others.
std::wstring Wide(std::string_view bytes, std::string_view utf8Prefix);

std::string Utf8(std::wstring_view wide);

}  // namespace brenvale::win32
