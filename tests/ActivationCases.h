// The activation cases in tests/activation-cases.txt, which the end-to-end
// tests of both platforms run against the real program, so that the two are
// held to the same boxes and texts.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace brenvale::test {

struct ActivationCase {
  std::string link;     // as the setup file writes it; "" for an item without one
  std::string holds;    // "nothing", "damaged-program" or "document"
  std::string caption;  // of the box that activation opens
  std::string text;     // of that box, with "{target}" for the shell target

  // The box's text when the program lies in `programFolder` (ending in its
  // separator): the shell target is that folder followed by the link.
  std::string BoxText(const std::string& programFolder) const {
    std::string out = text;
    if (const std::size_t at = out.find("{target}"); at != std::string::npos) {
      out.replace(at, 8, programFolder + link);
    }
    return out;
  }
};

// The table's cases in its order; empty when the file cannot be read or a
// line of it is not a case.
inline std::vector<ActivationCase> ReadActivationCases(const std::string& path) {
  std::vector<ActivationCase> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::size_t pos = 0;
    for (;;) {
      const std::size_t bar = line.find(" | ", pos);
      f.push_back(line.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
      if (bar == std::string::npos) break;
      pos = bar + 3;
    }
    if (f.size() != 4) return {};  // a case mistyped is no case dropped unseen
    for (std::string& s : f) {
      while (!s.empty() && s.front() == ' ') s.erase(0, 1);
      while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    std::string text;
    for (std::size_t i = 0; i < f[3].size(); ++i) {
      if (f[3].compare(i, 2, "\\r") == 0) {
        text += '\r';
        ++i;
      } else {
        text += f[3][i];
      }
    }
    out.push_back({f[0], f[1], f[2], text});
  }
  return out;
}

}  // namespace brenvale::test
