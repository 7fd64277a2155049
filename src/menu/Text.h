// Text as the window shows it: setup file bytes turned into UTF-8 for the
// toolkit, the '&' prefix convention of labels, and word wrapping for the
// description box. Pure functions, so they are tested without a display.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvale {

// Valid UTF-8 stays as it is; anything else is read byte by byte as
// Windows-1252, the code page such files were usually written in.
std::string ToDisplayUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
// One code point (at most U+10FFFF) appended as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// Text joined from pieces of different encodings (a report line quoting a
// Windows-1252 setup file): valid UTF-8 sequences stay, every other byte is
// read as Windows-1252.
std::string MixedToUtf8(std::string_view bytes);
// The code points of UTF-8 text; a byte that begins no valid sequence gives
// U+FFFD, as a toolkit shows it.
std::u32string CodePoints(std::string_view utf8);

// Display text made safe for a terminal: every C0 control, DEL and C1 control
// is written as an escape (\x1B, \u0085), so text from a received setup file
// can neither retitle nor clear it. `utf8` must be valid UTF-8.
std::string EscapeControls(std::string_view utf8);

// A caption with its prefix markers applied: a single '&' is not shown and
// underlines the character after it, "&&" shows one '&'.
struct PrefixedText {
  std::string shown;
  std::size_t mnemonicAt = std::string::npos;  // byte offset in `shown`
  std::size_t mnemonicLen = 0;                 // bytes of that character
};
PrefixedText ApplyPrefix(std::string_view utf8);

// ASCII letter case, as names in setup files, file names and web addresses
// take it: 'A'..'Z' fold to 'a'..'z', every other byte (UTF-8 ones too) stays.
constexpr char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool IsAsciiLetter(char c) {
  return FoldAscii(c) >= 'a' && FoldAscii(c) <= 'z';
}
std::string FoldCase(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix);

// Lines of `text` broken at blanks so that each fits `width` as `measure`
// says. A word wider than the box stays whole on a line of its own
// (`kKeepWhole`, the description box), or is broken between characters where
// the width runs out, the blanks before it dropped (`kBreak`, the error boxes).
// Line breaks in the text (CR, LF or CRLF) are kept; ExpandTabs expands tabs
// to 8-column stops beforehand, where they count.
struct TextLine {
  std::size_t begin = 0;  // byte range in the text
  std::size_t length = 0;
};
enum class LongWords { kKeepWhole, kBreak };
using MeasureFn = std::function<int(std::string_view)>;
std::string ExpandTabs(std::string_view text);
std::vector<TextLine> WrapText(std::string_view text, int width, const MeasureFn& measure,
                               LongWords longWords = LongWords::kKeepWhole);

}  // namespace brenvale
