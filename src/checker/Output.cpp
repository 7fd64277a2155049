// The checker's output: findings as compiler-style lines, the model as JSON,
// and one section as the launcher reads it.
#include <sstream>

#include "checker/Checker.h"
#include "platform/posix/SetupFiles.h"
#include "text/Escape.h"
#include "text/Utf8.h"

namespace brenvale {
namespace {

// A named string of the model: the text as the launcher shows it, and where
// its bytes are not UTF-8, those bytes too (hex), so that nothing is lost.
std::string Field(const char* name, const std::string& bytes) {
  std::string out = std::string("\"") + name + "\": " + JsonString(bytes);
  if (!IsValidUtf8(bytes)) {
    static const char* hex = "0123456789abcdef";
    out += std::string(", \"") + name + "_bytes\": \"";
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      out += hex[c >> 4];
      out += hex[c & 15];
    }
    out += '"';
  }
  return out;
}

void JsonBox(std::ostringstream& o, const LabelBox& b, bool measured) {
  o << "{\"left\": " << b.left << ", \"top\": " << b.top;
  if (measured) {
    o << ", \"width\": " << b.width << ", \"height\": " << b.height << "}";
  } else {
    o << ", \"width\": null, \"height\": null}";
  }
}

void JsonPlatform(std::ostringstream& o, const PlatformLink& p) {
  o << "{\"key\": " << JsonString(p.key) << ", " << Field("link", p.link)
    << ", \"kind\": " << JsonString(p.kind) << ", " << Field("target", p.target)
    << ", \"opens\": " << (p.opens.empty() ? std::string("null") : JsonString(p.opens)) << "}";
}

void JsonCaptioned(std::ostringstream& o, const std::optional<CaptionedLabel>& c, bool measured) {
  if (!c) {
    o << "null";
    return;
  }
  o << "{" << Field("caption", c->caption) << ", \"label\": ";
  JsonBox(o, c->label, measured);
  o << "}";
}

// A box's text with the line breaks the box shows: a carriage return, alone
// or before a line feed, breaks the line there.
std::string AsShown(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

void JsonBoxes(std::ostringstream& o, const BoxModel& b) {
  o << "{\"caption\": " << JsonString(AsShown(b.caption))
    << ", \"button\": " << JsonString(AsShown(b.button))
    << ", \"not_found\": " << JsonString(AsShown(b.notFound))
    << ", \"corrupt\": " << JsonString(AsShown(b.corrupt))
    << ", \"failed\": " << JsonString(AsShown(b.failed))
    << ", \"range_error\": " << JsonString(AsShown(b.rangeError)) << "}";
}

}  // namespace

std::string JsonString(const std::string& bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : ToDisplayUtf8(bytes)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c != 0x7F) {
      out += ch;  // UTF-8 passes as it is
    } else {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "\"";
}

std::string FormatFindings(const Report& report) {
  std::ostringstream o;
  for (const Finding& f : report.findings) {
    // Valid UTF-8 whatever the setup file's encoding, and no control character
    // from a received file reaches the terminal.
    // Line 0 is about the file as a whole: "file: warning: text", as compilers write it.
    o << EscapeControls(MixedToUtf8(f.file));
    if (f.line > 0) o << ":" << f.line;
    o << (f.note ? ": note: " : ": warning: ") << EscapeControls(MixedToUtf8(f.text)) << "\n";
  }
  return o.str();
}

std::string ModelJson(const Report& report) {
  std::ostringstream o;
  const bool m = report.geometryChecked;
  o << "{\n  \"geometry\": " << (m ? "true" : "false") << ",\n  \"menus\": [";
  for (std::size_t i = 0; i < report.menus.size(); ++i) {
    const MenuModel& menu = report.menus[i];
    o << (i ? "," : "") << "\n    {\n      " << Field("file", menu.file) << ",\n      "
      << Field("menu", menu.menu)
      << ",\n      \"layout\": " << (menu.title ? "\"titled\"" : "\"plain\"")
      << ",\n      \"title\": ";
    JsonCaptioned(o, menu.title, m);
    o << ",\n      \"items\": [";
    for (std::size_t k = 0; k < menu.items.size(); ++k) {
      const ItemModel& it = menu.items[k];
      o << (k ? "," : "") << "\n        {" << Field("caption", it.caption) << ", "
        << Field("link", it.link) << ", " << Field("description", it.description)
        << ", \"kind\": " << JsonString(it.kind) << ", " << Field("target", it.target)
        << ", \"label\": ";
      JsonBox(o, it.label, m);
      // Each launcher's own reading: Linux takes LinuxLink before Link.
      o << ", \"platforms\": {\"linux\": ";
      JsonPlatform(o, it.onLinux);
      o << ", \"windows\": ";
      JsonPlatform(o, it.onWindows);
      o << "}}";
    }
    o << (menu.items.empty() ? "]" : "\n      ]") << ",\n      \"exit\": ";
    JsonCaptioned(o, menu.exit, m);
    o << ",\n      \"languages\": [";
    for (std::size_t k = 0; k < menu.languages.size(); ++k) {
      const LanguageModel& l = menu.languages[k];
      o << (k ? "," : "") << "\n        {" << Field("name", l.name) << ", " << Field("link", l.link)
        << ", " << Field("target", l.target) << ", \"label\": ";
      JsonBox(o, l.label, m);
      o << "}";
    }
    o << (menu.languages.empty() ? "]" : "\n      ]") << ",\n      \"boxes\": ";
    JsonBoxes(o, menu.boxes);
    o << "\n    }";
  }
  o << (report.menus.empty() ? "]" : "\n  ]") << ",\n  \"findings\": [";
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& f = report.findings[i];
    o << (i ? "," : "") << "\n    {" << Field("file", f.file)
      << ", \"line\": " << (f.line > 0 ? std::to_string(f.line) : "null")
      << ", \"text\": " << JsonString(MixedToUtf8(f.text))
      << ", \"severity\": " << (f.note ? "\"note\"" : "\"warning\"") << "}";
  }
  o << (report.findings.empty() ? "]" : "\n  ]") << "\n}\n";
  return o.str();
}

std::string SectionJson(const std::string& path, const std::string& section) {
  const std::shared_ptr<const IniFile> file = ReadSetupFile(path);
  const IniFile ini = file ? *file : IniFile();
  std::ostringstream o;
  o << "{\n  \"section\": " << JsonString(section)
    << ",\n  \"found\": " << (ini.FindSection(section) ? "true" : "false") << ",\n  \"keys\": [";
  const SectionValues values = ini.ReadSectionValues(section);
  for (std::size_t i = 0; i < values.size(); ++i) {
    o << (i ? "," : "") << "\n    {" << Field("name", values[i].first) << ", "
      << Field("value", values[i].second) << "}";
  }
  o << (values.empty() ? "]" : "\n  ]") << "\n}\n";
  return o.str();
}

}  // namespace brenvale
