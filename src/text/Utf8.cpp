#include "text/Utf8.h"

#include <algorithm>

namespace brenvale {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

constexpr bool IsSurrogate(char32_t cp) {
  return cp >= 0xD800 && cp <= 0xDFFF;
}

// Windows-1252 bytes 0x80..0x9F; the five undefined ones map to themselves.
constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCp1252(std::string& out, char ch) {
  const auto b = static_cast<unsigned char>(ch);
  AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b);
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view s, std::size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) return {b, 1};
  std::size_t len;
  char32_t min;
  // 0xC0, 0xC1 and 0xF5 to 0xFF start no sequence: the first two only
  // overlong ones, the rest only values above U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, min = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  if (len > s.size() - at) return {kReplacement, 1};
  char32_t cp = b & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[at + k]);
    if ((c & 0xC0) != 0x80) return {kReplacement, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || IsSurrogate(cp)) return {kReplacement, 1};
  return {cp, len};
}

namespace {

// `visit` with every character's code point, U+FFFD for a byte that starts none.
template <typename Visit>
void EachCodePoint(std::string_view utf8, Visit&& visit) {
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = DecodeUtf8(utf8, i);
    visit(c.cp);
    i += c.length;
  }
}

}  // namespace

std::size_t Utf8Length(std::string_view s, std::size_t at) {
  const Utf8Char c = DecodeUtf8(s, at);
  // U+FFFD of one byte is the mark of a byte that starts nothing.
  return c.length == 1 && c.cp == kReplacement ? 0 : c.length;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8Length(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::u32string CodePoints(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  EachCodePoint(utf8, [&](char32_t cp) { out += cp; });
  return out;
}

std::size_t PreviousCharacter(std::string_view s, std::size_t end) {
  // Back over continuation bytes to the lead, as far as a sequence reaches;
  // a stray continuation byte counts as a character of its own.
  for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
    const std::size_t at = end - back;
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) {
      return Utf8Length(s, at) == back ? at : end - 1;
    }
  }
  return end - 1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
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

std::string ToUtf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) AppendUtf8(out, cp);
  return out;
}

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  EachCodePoint(utf8, [&](char32_t cp) { AppendUtf16(out, cp); });
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t n = 0;
  EachCodePoint(utf8, [&](char32_t cp) { n += cp >= 0x10000 ? 2 : 1; });
  return n;
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2 + bytes.size() / 8);
  auto unit = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u);  // an unpaired surrogate comes out as U+FFFD
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacement);
  return out;
}

UnmarkedUtf16 GuessUnmarkedUtf16(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") return UnmarkedUtf16::No;
  // The first 512 code units: a few lines of a setup file.
  const std::size_t units = std::min<std::size_t>(bytes.size() / 2, 512);
  if (units < 4) return UnmarkedUtf16::No;
  std::size_t zeroEven = 0, zeroOdd = 0;
  for (std::size_t i = 0; i < units; ++i) {
    zeroEven += bytes[2 * i] == '\0';
    zeroOdd += bytes[2 * i + 1] == '\0';
  }
  // Most units of one side zero, and at most one in eight of the other.
  if (zeroOdd * 4 >= units * 3 && zeroEven * 8 <= units) return UnmarkedUtf16::LittleEndian;
  if (zeroEven * 4 >= units * 3 && zeroOdd * 8 <= units) return UnmarkedUtf16::BigEndian;
  return UnmarkedUtf16::No;
}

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

}  // namespace brenvale
