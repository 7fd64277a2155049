#include "menu/Text.h"

#include <algorithm>

namespace brenvale {

PrefixedText ApplyPrefix(std::string_view s) {
  PrefixedText t;
  t.shown.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      t.shown += s[i];
      continue;
    }
    if (i + 1 >= s.size()) break;  // a trailing '&' marks nothing and shows nothing
    if (s[i + 1] == '&') {
      t.shown += '&';
      ++i;
      continue;
    }
    // The character after the marker is underlined; it may be several bytes.
    std::size_t len = Utf8Length(s, i + 1);
    if (len == 0) len = 1;
    if (t.mnemonicAt == std::string::npos) {
      t.mnemonicAt = t.shown.size();
      t.mnemonicLen = len;
    }
    t.shown.append(s.substr(i + 1, len));
    i += len;
  }
  return t;
}

std::string ExpandTabs(std::string_view text) {
  std::string out;
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\t') {
      do {
        out += ' ';
        ++column;
      } while (column % 8 != 0);
    } else {
      out += c;
      column = (c == '\r' || c == '\n') ? 0 : column + 1;
    }
  }
  return out;
}

std::vector<TextLine> WrapText(std::string_view text, int width, const MeasureFn& measure,
                               LongWords longWords) {
  std::vector<TextLine> lines;
  std::size_t pos = 0;
  while (true) {
    // One paragraph: up to the next CR, LF or CRLF.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();

    std::size_t lineStart = pos;
    while (true) {
      // Greedily add words while the line still fits.
      std::size_t fitEnd = lineStart;  // end of the last word that fits
      std::size_t scan = lineStart;
      while (scan < end) {
        std::size_t wordStart = scan;
        while (wordStart < end && text[wordStart] == ' ') ++wordStart;
        std::size_t wordEnd = wordStart;
        while (wordEnd < end && text[wordEnd] != ' ') ++wordEnd;
        const bool first = fitEnd == lineStart;
        if (first && (longWords == LongWords::kKeepWhole || wordStart == wordEnd)) {
          fitEnd = scan = wordEnd;  // the line's first word, whatever its width
          continue;
        }
        if (measure(text.substr(lineStart, wordEnd - lineStart)) <= width) {
          fitEnd = scan = wordEnd;
          continue;
        }
        if (!first) break;
        // The first word is too wide: as many of its characters as fit, one at least.
        lineStart = wordStart;
        std::size_t at = wordStart;
        while (at < wordEnd) {
          const std::size_t n = std::max<std::size_t>(1, Utf8Length(text, at));
          if (at != lineStart && measure(text.substr(lineStart, at + n - lineStart)) > width) break;
          at += n;
        }
        fitEnd = scan = at;
        if (at < wordEnd) break;  // the rest of the word starts the next line
      }
      lines.push_back({lineStart, fitEnd - lineStart});
      lineStart = fitEnd;
      while (lineStart < end && text[lineStart] == ' ') ++lineStart;  // blanks at a break vanish
      if (lineStart >= end) break;
    }

    if (end >= text.size()) break;
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

WrappedText WrapDescription(std::string_view utf8, int width, const MeasureFn& measure) {
  WrappedText out;
  out.text = ApplyPrefix(ExpandTabs(utf8));
  out.lines = WrapText(out.text.shown, width, measure);
  return out;
}

}  // namespace brenvale
