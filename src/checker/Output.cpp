// The checker's output: findings as compiler-style lines, the model as JSON,
// and one section as the launcher reads it.
#include <sstream>

#include "checker/Checker.h"
#include "platform/posix/SetupFiles.h"

namespace brenvale {
namespace {

void JsonBox(std::ostringstream& o, const LabelBox& b, bool measured) {
  o << "{\"left\": " << b.left << ", \"top\": " << b.top;
  if (measured) {
    o << ", \"width\": " << b.width << ", \"height\": " << b.height << "}";
  } else {
    o << ", \"width\": null, \"height\": null}";
  }
}

void JsonCaptioned(std::ostringstream& o, const std::optional<CaptionedLabel>& c, bool measured) {
  if (!c) {
    o << "null";
    return;
  }
  o << "{\"caption\": " << JsonString(c->caption) << ", \"label\": ";
  JsonBox(o, c->label, measured);
  o << "}";
}

}  // namespace

std::string JsonString(const std::string& bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7F) {
      out += ch;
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
    o << f.file << ":" << f.line << ": warning: " << f.text << "\n";
  }
  return o.str();
}

std::string ModelJson(const Report& report) {
  std::ostringstream o;
  const bool m = report.geometryChecked;
  o << "{\n  \"geometry\": " << (m ? "true" : "false") << ",\n  \"menus\": [";
  for (std::size_t i = 0; i < report.menus.size(); ++i) {
    const MenuModel& menu = report.menus[i];
    o << (i ? "," : "") << "\n    {\n      \"file\": " << JsonString(menu.file)
      << ",\n      \"menu\": " << JsonString(menu.menu)
      << ",\n      \"layout\": " << (menu.title ? "\"titled\"" : "\"plain\"")
      << ",\n      \"title\": ";
    JsonCaptioned(o, menu.title, m);
    o << ",\n      \"items\": [";
    for (std::size_t k = 0; k < menu.items.size(); ++k) {
      const ItemModel& it = menu.items[k];
      o << (k ? "," : "") << "\n        {\"caption\": " << JsonString(it.caption)
        << ", \"link\": " << JsonString(it.link)
        << ", \"description\": " << JsonString(it.description)
        << ", \"kind\": " << JsonString(it.kind) << ", \"target\": " << JsonString(it.target)
        << ", \"label\": ";
      JsonBox(o, it.label, m);
      o << "}";
    }
    o << (menu.items.empty() ? "]" : "\n      ]") << ",\n      \"exit\": ";
    JsonCaptioned(o, menu.exit, m);
    o << ",\n      \"languages\": [";
    for (std::size_t k = 0; k < menu.languages.size(); ++k) {
      const LanguageModel& l = menu.languages[k];
      o << (k ? "," : "") << "\n        {\"name\": " << JsonString(l.name)
        << ", \"link\": " << JsonString(l.link) << ", \"target\": " << JsonString(l.target)
        << ", \"label\": ";
      JsonBox(o, l.label, m);
      o << "}";
    }
    o << (menu.languages.empty() ? "]" : "\n      ]") << "\n    }";
  }
  o << (report.menus.empty() ? "]" : "\n  ]") << ",\n  \"findings\": [";
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& f = report.findings[i];
    o << (i ? "," : "") << "\n    {\"file\": " << JsonString(f.file) << ", \"line\": " << f.line
      << ", \"text\": " << JsonString(f.text) << "}";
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
    o << (i ? "," : "") << "\n    {\"name\": " << JsonString(values[i].first)
      << ", \"value\": " << JsonString(values[i].second) << "}";
  }
  o << (values.empty() ? "]" : "\n  ]") << "\n}\n";
  return o.str();
}

}  // namespace brenvale
