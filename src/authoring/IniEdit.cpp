// SetIniValue. The text is cut into lines exactly where IniFile counts them
// (LF, CR LF or a lone CR ends one), so that its line numbers name lines here.
#include "authoring/IniEdit.h"

#include <vector>

#include "menu/IniFile.h"
#include "menu/Text.h"

namespace brenvale {
namespace {

struct Line {
  std::string_view text, end;  // `end`: its line break, "" for a last line without one
};

std::vector<Line> Lines(std::string_view text) {
  std::vector<Line> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::size_t next = end;
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    out.push_back({text.substr(pos, end - pos), text.substr(end, next - end)});
    pos = next;
  }
  return out;
}

std::string Utf16(std::string_view utf8, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  auto unit = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (const char32_t c : CodePoints(utf8)) {
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

}  // namespace

std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value) {
  const IniFile ini = IniFile::Parse(bytes);
  const bool utf16 =
      ini.encoding() == IniFile::Encoding::Utf16LE || ini.encoding() == IniFile::Encoding::Utf16BE;
  // The text IniFile read: a UTF-16 file's is its UTF-8, edited there.
  const std::vector<Line> lines = Lines(ini.text());
  const std::string edited = std::string(key) + "=" + std::string(value);

  // What becomes of each line (1-based): kept, replaced by the edited line,
  // dropped, or followed by it.
  enum class Fate : unsigned char { Keep, Replace, Drop, Before };
  std::vector<Fate> fate(lines.size() + 1, Fate::Keep);
  const IniSection* s = ini.FindSection(section);
  if (s != nullptr) {
    int last = s->line;
    bool found = false;
    for (const IniKey& k : s->keys) {
      last = k.line;
      if (!EqualsIgnoreCase(k.name, key)) continue;
      fate[static_cast<std::size_t>(k.line)] = found ? Fate::Drop : Fate::Replace;
      found = true;
    }
    if (!found) fate[static_cast<std::size_t>(last)] = Fate::Before;
  }
  std::string out;
  out.reserve(ini.text().size() + edited.size() + section.size() + 8);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const std::string_view end = l.end.empty() ? std::string_view("\r\n") : l.end;
    switch (fate[i + 1]) {
      case Fate::Keep:
        out.append(l.text).append(l.end);
        break;
      case Fate::Replace:
        out.append(edited).append(end);
        break;
      case Fate::Drop:
        break;
      case Fate::Before:
        out.append(l.text).append(end).append(edited).append("\r\n");
        break;
    }
  }
  if (s == nullptr) {
    if (!lines.empty() && lines.back().end.empty()) out += "\r\n";
    out.append("[").append(section).append("]\r\n").append(edited).append("\r\n");
  }
  return utf16 ? Utf16(out, ini.encoding() == IniFile::Encoding::Utf16BE) : out;
}

}  // namespace brenvale
