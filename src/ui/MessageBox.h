// The error box and the application error box: modal, centred on the screen,
// a stop icon, the text with its carriage returns as line breaks, and one
// "OK" button that Enter and Esc both press.
#pragma once

#include <string>

class Fl_Window;

namespace brenvale {

// Returns when the box has been closed. `text` is setup-file bytes.
void RunMessageBox(const std::string& caption, const std::string& text);

// The box open at the moment and its text as shown, or nullptr and "".
Fl_Window* OpenMessageBox();
std::string OpenMessageBoxText();

}  // namespace brenvale
