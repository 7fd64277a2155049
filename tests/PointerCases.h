// The pointer cases in tests/pointer-cases.txt, which the menu logic's tests
// and both window layers' tests run, so that the layers are held to the same
// rules of hit testing, capture and the hotspots as the logic itself.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "menu/Mains.h"
#include "menu/Geometry.h"

namespace brenvale::test {

struct PointerStep {
  // Leave: the pointer goes off the window, no button held. MadeUp: the
  // toolkit or the system makes up a move where the pointer rests.
  enum class Kind { Move, Press, Release, Key, Leave, MadeUp } kind = Kind::Move;
  std::string target;  // Move; Press, Release: where the pointer jumps to first, or ""
  PointerButton button = PointerButton::Left;  // Press, Release
  int key = 0;                                 // Key: the key map's code
};

struct PointerCase {
  std::string name;
  std::vector<PointerStep> steps;
  std::string highlighted;  // a caption, or "none"
  int siteOpens = 0;
  int shellOpens = 0;  // of targets other than the site
  std::string menu;
};

// The picture the cases are laid out on: wide and tall enough for both hotspots.
inline constexpr int kPointerPictureWidth = 640;
inline constexpr int kPointerPictureHeight = 400;

// The setup file the cases are written for.
inline const char kPointerSetup[] =
    "[MainMenu0]\nCaption=Alpha\nLink=alpha.txt\nDescription=The first entry\n"
    "[MainMenu1]\nCaption=Beta\nLink={Sub}\nDescription=A sub-menu\n"
    "[MainMenu2]\nCaption=Gamma\nLink=gamma.txt\n"
    "[Sub0]\nTitle=Sub title\nCaption=Back\nLink={MainMenu}\n"
    "[Languages]\nEnglish=setup.ini\n";

namespace pointer_cases_detail {

inline std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

inline std::vector<std::string> Split(const std::string& line, const std::string& by) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = line.find(by, pos);
    out.push_back(Trim(line.substr(pos, at == std::string::npos ? std::string::npos : at - pos)));
    if (at == std::string::npos) return out;
    pos = at + by.size();
  }
}

inline std::optional<PointerButton> ButtonNamed(const std::string& name) {
  if (name == "left") return PointerButton::Left;
  if (name == "middle") return PointerButton::Middle;
  if (name == "right") return PointerButton::Right;
  return std::nullopt;
}

inline int KeyNamed(const std::string& name) {
  if (name == "down") return vkDown;
  if (name == "up") return vkUp;
  if (name == "enter") return vkReturn;
  return 0;
}

}  // namespace pointer_cases_detail

// The table's cases in its order; empty when the file cannot be read or a
// line of it is not a case, so that a mistyped case fails the test.
// `sourceDir` is the project's folder on the build machine: Wine finds it on
// its drive Z:.
inline std::vector<PointerCase> ReadPointerCases(const std::string& sourceDir) {
  using namespace pointer_cases_detail;
  std::vector<PointerCase> out;
#ifdef _WIN32
  std::ifstream in("Z:" + sourceDir + "/tests/pointer-cases.txt");
#else
  std::ifstream in(sourceDir + "/tests/pointer-cases.txt");
#endif
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Split(line, " | ");
    if (f.size() != 6) return {};
    PointerCase c;
    c.name = f[0];
    for (const std::string& text : Split(f[1], ";")) {
      std::istringstream words(text);
      std::string verb, arg, at, where, more;
      words >> verb >> arg >> at >> where >> more;
      PointerStep step;
      const bool placed = at == "at" && !where.empty() && more.empty();
      if (verb == "move" && !arg.empty() && at.empty()) {
        step.kind = PointerStep::Kind::Move;
        step.target = arg;
      } else if ((verb == "press" || verb == "release") && ButtonNamed(arg) &&
                 (at.empty() || placed)) {
        step.kind = verb == "press" ? PointerStep::Kind::Press : PointerStep::Kind::Release;
        step.button = *ButtonNamed(arg);
        step.target = where;
      } else if ((verb == "leave" || verb == "made-up") && arg.empty()) {
        step.kind = verb == "leave" ? PointerStep::Kind::Leave : PointerStep::Kind::MadeUp;
      } else if (verb == "key" && KeyNamed(arg) != 0) {
        step.kind = PointerStep::Kind::Key;
        step.key = KeyNamed(arg);
      } else {
        return {};
      }
      c.steps.push_back(step);
    }
    c.highlighted = f[2];
    c.siteOpens = std::stoi(f[3]);
    c.shellOpens = std::stoi(f[4]);
    c.menu = f[5];
    out.push_back(c);
  }
  return out;
}

struct PicturePoint {
  int x, y;
};

// Where a target of the cases lies in the picture, for the menu shown now:
// the middle of its rectangle. Labels are found by role, so that "item0" is
// the first item of whichever menu is up. False for a target not on show.
// "TARGET:last" is its rectangle's last pixel (bottom right), "TARGET:past"
// the pixel right of its last column; "window:last" and "window:past" the
// picture's last column and the column at its width.
inline bool PointOf(const TMainForm& form, const std::string& name, PicturePoint& out) {
  namespace g = geometry;
  const std::size_t colon = name.find(':');
  const std::string target = name.substr(0, colon);
  const std::string edge = colon == std::string::npos ? "" : name.substr(colon + 1);
  auto middle = [&out, &edge](const g::Rect& r) {
    if (edge == "last") {
      out = {r.left + r.width - 1, r.top + r.height - 1};
    } else if (edge == "past") {
      out = {r.left + r.width, r.top + r.height / 2};
    } else {
      out = {r.left + r.width / 2, r.top + r.height / 2};
    }
    return edge.empty() || edge == "last" || edge == "past";
  };
  if (target == "window") return middle({0, 250, kPointerPictureWidth, 100});
  if (target == "background") return out = {20, 300}, true;
  if (target == "outside") return out = {-20, 50}, true;
  if (target == "description") return middle(g::kDescription);
  if (target == "vline") return out = {g::kVertLine.left, 250}, true;
  if (target == "shape1") return middle(g::kShape1);
  if (target == "shape2") return middle(g::kShape2);
  EntryLabel::Role role = EntryLabel::Role::Item;
  int index = 0;
  if (target == "title") {
    role = EntryLabel::Role::Title;
  } else if (target == "exit") {
    role = EntryLabel::Role::Exit;
  } else if (target.rfind("lang", 0) == 0) {
    role = EntryLabel::Role::Language;
    index = std::stoi(target.substr(4));
  } else if (target.rfind("item", 0) == 0) {
    index = std::stoi(target.substr(4));
  } else {
    return false;
  }
  for (const EntryLabel& l : form.Labels()) {
    if (l.Kind == role && l.Index == index) return middle({l.Left, l.Top, l.Width, l.Height});
  }
  return false;
}

inline std::string HighlightOf(const TMainForm& form) {
  const EntryLabel* h = form.Highlighted();
  return h == nullptr ? std::string("none") : h->Caption;
}

}  // namespace brenvale::test
