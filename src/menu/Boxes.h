// The words of the error boxes and how their messages are put together. Each
// word is a key of the setup file's [Dictionary]: where the dictionary gives a
// text for it, that text shows in its place, so the boxes speak the menu's
// language; where it gives none, the word itself shows.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brenvale {

namespace box_words {
inline constexpr const char* kCaption = "Error";  // the error box's caption
inline constexpr const char* kButton = "OK";      // both boxes' one button
inline constexpr const char* kNotFound = "Unable to find file";
inline constexpr const char* kCorrupt = "File is corrupt";
// "%d" stands for the shell's result code.
inline constexpr const char* kFailed = "An error %d occured while executing";
inline constexpr const char* kRangeError = "Range check error";
// A shell script that found no terminal window to run in (Linux).
inline constexpr const char* kNeedsTerminal =
    "This script needs a terminal window, and none was found";
}  // namespace box_words

// A word's text as it shows, display text (UTF-8).
using BoxWordFn = std::function<std::string(const char* word)>;

// `text` with every "%d" in it replaced by `code` in decimal. Nothing else is
// read: a translated text is never a format, so "%s", "%n" or "%%" show as
// they are written.
std::string WithCode(std::string_view text, int code);

// The error box's message for a failed open with the shell result `result`
// (32 or below): the word for the result, then, on a line of its own after a
// carriage return, `target` (display text) as the shell was handed it.
std::string ShellErrorText(int result, std::string_view target, const BoxWordFn& word);
// That message up to the target. `withCode` false keeps "%d" where the code
// goes, for a report that names no one result.
std::string ShellErrorLead(int result, const BoxWordFn& word, bool withCode = true);

}  // namespace brenvale
