// The error boxes' messages, from their words in the menu's language.
#include "menu/Boxes.h"

#include "menu/Shell.h"

namespace brenvale {

std::string WithCode(std::string_view text, int code) {
  const std::string digits = std::to_string(code);
  std::string out;
  out.reserve(text.size() + digits.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds test lets a lone '%' at the end be copied as it stands. Pairs are taken from left
    // to right: with code 5, "%d%%d" gives "5%%d".
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
      out += digits;
      ++i;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += "%%";  // shows as written, and its second '%' starts no "%d"
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ShellErrorLead(int result, const BoxWordFn& word, bool withCode) {
  if (result == kFileNotFound || result == kPathNotFound) {
    return word(box_words::kNotFound) + ":\r";
  }
  if (result == kBadFormat) return word(box_words::kCorrupt) + ":\r";
  if (result == kNoTerminal) return word(box_words::kNeedsTerminal) + ":\r";
  // Only this text takes the code: for result 5 the untranslated word reads "An error 5 occured
  // while executing". A translation without "%d" shows no code.
  const std::string failed = word(box_words::kFailed);
  return (withCode ? WithCode(failed, result) : failed) + " \r";
}

// The target is appended after the code is filled in, so a "%d" in a file name stays as it is.
std::string ShellErrorText(int result, std::string_view target, const BoxWordFn& word) {
  return ShellErrorLead(result, word).append(target);
}

}  // namespace brenvale
