// Text from a received file made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace brenvale {

// Every C0 control, DEL and C1 control is written as an escape (\x1B,
// \u0085), so text from a received setup file can neither retitle nor clear
// the terminal. `utf8` must be valid UTF-8.
std::string EscapeControls(std::string_view utf8);

}  // namespace brenvale
