/*
 * Formats names, counts and sizes for messages; text becomes UTF-8 before its controls are
 * escaped, and Quoted sets its marks around the result.
 */
#include "image/ImageText.h"

#include <cstdio>

#include "text/Escape.h"
#include "text/Utf8.h"

namespace brenvale {

std::string Escaped(const std::string& text) {
  return EscapeControls(MixedToUtf8(text));
}

std::string Quoted(const std::string& text) {
  return "\xE2\x80\x9C" + Escaped(text) + "\xE2\x80\x9D";
}

std::string Thousands(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits is left: 1234567 gives 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Mebibytes(std::uint64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return buf;
}

}  // namespace brenvale
