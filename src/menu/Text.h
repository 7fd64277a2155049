// Text as the window shows it: the '&' prefix convention of labels, and word
// wrapping for the description box and the error boxes, over the text
// library's UTF-8, letter case and escapes (src/text/), which the menu's
// users get with it. Pure functions, so they are tested without a display.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/Case.h"
#include "text/Escape.h"
#include "text/Utf8.h"

namespace brenvale {

// A caption with its prefix markers applied: a single '&' is not shown and
// underlines the character after it, "&&" shows one '&'.
struct PrefixedText {
  std::string shown;
  std::size_t mnemonicAt = std::string::npos;  // byte offset in `shown`
  std::size_t mnemonicLen = 0;                 // bytes of that character
};
PrefixedText ApplyPrefix(std::string_view utf8);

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

// The description box's text as both windows draw it: tabs expanded, then
// the prefix markers applied, and what is shown broken into lines of `width`
// pixels as `measure` (the window's own measure of its description font) says.
struct WrappedText {
  PrefixedText text;
  std::vector<TextLine> lines;  // ranges in text.shown
};
WrappedText WrapDescription(std::string_view utf8, int width, const MeasureFn& measure);

}  // namespace brenvale
