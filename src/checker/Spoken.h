// How a screen reader hears an entry's caption: the text the label shows
// (the setup file's bytes decoded and the '&' markers applied, as on the
// screen), whether that text has anything to read, and a form of it in which
// two captions read alike are equal.
#pragma once

#include <string>
#include <string_view>

namespace brenvale {

// The label's text, in UTF-8, from the caption's bytes as the setup file holds them.
std::string ShownCaption(std::string_view bytes);

enum class Audible {
  kWords,      // a letter or a digit, of any script
  kNothing,    // no text at all
  kBlanks,     // only white space, controls and invisible format characters
  kMarksOnly,  // punctuation and symbols (with blanks, perhaps), no letter or digit
};
// `shown`: UTF-8 text as ShownCaption gives it.
Audible AudibleIn(std::string_view shown);

// `shown` as a reader's ear takes it: letter case folded (in every script),
// each run of blanks and controls one space and none at either end, invisible
// format characters (soft hyphen, zero-width space) left out. Two captions
// that give the same text read the same.
std::u32string HeardAs(std::string_view shown);

}  // namespace brenvale
