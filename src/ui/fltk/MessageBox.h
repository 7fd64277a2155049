// The error box and the application error box: modal dialogs of the menu
// window, centred on the screen, a stop icon, the text with its carriage
// returns as line breaks and wrapped to fit the screen, and one button ("OK",
// or its word in the menu's language) that Enter and Esc both press. Ctrl+C
// copies the caption, the whole text and the button.
#pragma once

#include <string>
#include <vector>

class Fl_Window;

namespace brenvale {

// Returns when the box has been closed. `text` and `button` are setup-file
// bytes, shown as written ('@' and '&' are no markup here); `owner` is the
// window the box belongs to (nullptr: none). `scale` is the menu window's: the
// box's font, icon, button and margins follow it.
void RunMessageBox(const std::string& caption, const std::string& text, Fl_Window* owner,
                   double scale = 1, const std::string& button = "OK");

// A box's `text` (setup-file bytes) as the box shows it: UTF-8, with its
// carriage returns, alone or before a line feed, as line breaks ('\n').
std::string BoxText(const std::string& text);

// `text` (UTF-8, '\n' breaking lines) broken into lines no wider than `width`
// in the box's font at `scale`: at blanks where a word fits, anywhere where it does not.
std::vector<std::string> BoxLines(const std::string& text, int width, double scale = 1);

// The box open at the moment and its text as shown, or nullptr and "".
Fl_Window* OpenMessageBox();
std::string OpenMessageBoxText();

}  // namespace brenvale
