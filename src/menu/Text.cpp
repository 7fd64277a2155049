#include "menu/Text.h"

#include <algorithm>

namespace brenvale {
namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not valid.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len;
  unsigned min;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  unsigned cp = b & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Windows-1252 bytes 0x80..0x9F; the five undefined ones map to themselves.
constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8Length(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string EscapeControls(std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      // U+0080..U+009F: C1 controls, such as CSI, which terminals obey too.
      const auto c = static_cast<unsigned char>(utf8[++i]);
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += utf8[i];
    }
  }
  return out;
}

namespace {

void AppendCp1252(std::string& out, char ch) {
  const auto b = static_cast<unsigned char>(ch);
  AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b);
}

}  // namespace

std::string ToDisplayUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) AppendCp1252(out, ch);
  return out;
}

std::string MixedToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = Utf8Length(bytes, i);
    if (len == 0) {
      AppendCp1252(out, bytes[i++]);
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t len = Utf8Length(utf8, i);
    if (len == 0) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t cp = len == 1 ? lead : lead & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out += cp;
    i += len;
  }
  return out;
}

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

std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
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

}  // namespace brenvale
