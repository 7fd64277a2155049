// Previews: the window drawn offscreen by FltkForm itself, so that a picture
// equals what the launcher shows, written as PNG with libpng (the checker's
// dependency; the launcher has none).
#include "checker/Preview.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "menu/Mains.h"
#include "menu/IniFile.h"
#include "menu/Text.h"
#include "ui/fltk/FltkForm.h"

namespace brenvale {
namespace {

// Setup files' bytes as the window shows them (UTF-8 or Windows-1252), escaped.
std::string Html(const std::string& bytes) {
  std::string out;
  // The bytes are made UTF-8 first: each byte of a character beyond ASCII is then above 0x7F and
  // matches none of the four cases, so only real marks are replaced.
  for (char c : ToDisplayUtf8(bytes)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

bool WritePng(const std::string& path, const Image& image, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = path + ": cannot be written";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // With no error handlers given, libpng reports a failure by jumping back to this setjmp, which
  // then returns nonzero: the block is skipped and the cleanup below still runs.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8,
                 image.depth == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows lie one after another without padding: at 640 pixels and depth 3 a row is 1920 bytes
    // and row 2 starts at byte 3840. The product is taken in size_t, so a large picture does not
    // overflow an int.
    const std::size_t stride = static_cast<std::size_t>(image.width) * image.depth;
    for (int y = 0; y < image.height; ++y) {
      png_write_row(png, const_cast<png_bytep>(&image.pixels[stride * y]));
    }
    png_write_end(png, nullptr);
    // Set after the last libpng call that can jump, so after a failure ok still holds the false it
    // had before setjmp.
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose stands first in the test so that the file is closed even when ok is false; it also
  // writes out what is still buffered, so a full disk may show only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    error = path + ": cannot be written";
    std::remove(path.c_str());
  }
  return ok;
}

bool Previews::Prepare(std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (!std::filesystem::is_directory(dir_, ec)) {
    error = dir_ + ": cannot make this folder";
    return false;
  }
  // An empty dir_ is no directory and has returned above, so back() has a character. Save and
  // Finish join dir_ and a name directly and need this slash.
  if (dir_.back() != '/') dir_ += '/';
  return true;
}

void Previews::Save(const std::string& name, const Image& image) {
  std::string error;
  // The first failure is kept and later pictures are still tried; Finish reports it.
  if (!WritePng(dir_ + name, image, error) && error_.empty()) error_ = error;
}

void Previews::Shoot(const MenuModel& model, TMainForm& form) {
  Sheet sheet{model.file, model.menu, {}};
  // The sheet is appended only at the end, so its number is the size plus one: the third menu's
  // pictures begin with menu-3. ShootWindows gets the same number from the sheet's position.
  const std::string stem = "menu-" + std::to_string(sheets_.size() + 1);
  // The menu alone comes first in each sheet: ShootWindows inserts after it and Finish links to
  // front().
  sheet.shots.push_back({stem + ".png", "", -1});
  Save(sheet.shots.back().picture, surface_.Render());
  for (const EntryLabel& label : form.Labels()) {
    const TSetupItem* item = form.ItemOf(label);
    if (label.Kind != EntryLabel::Role::Item || item == nullptr || item->Description.empty()) {
      continue;
    }
    // Highlighted as the pointer over it highlights it, then cleared as the background does.
    form.Dispatch([&] { form.laItemMouseMove(label.Id); });
    const std::string name = stem + "-item-" + std::to_string(label.Index) + ".png";
    sheet.shots.push_back({name, label.Caption, label.Index});
    Save(name, surface_.Render());
    form.Dispatch([&] { form.imBackMouseMove(); });
  }
  sheets_.push_back(std::move(sheet));
}

void Previews::ShootWindows(const MenuModel& model, TMainForm&) {
  if (windows_ == nullptr) return;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    Sheet& sheet = sheets_[i];
    if (sheet.file != model.file || sheet.menu != model.menu) continue;
    const std::string name = "menu-" + std::to_string(i + 1) + "-windows.png";
    // Beside the menu's own picture.
    sheet.shots.insert(sheet.shots.begin() + 1, {name, "", -1, true});
    Save(name, windows_->Render());
    return;
  }
}

bool Previews::Finish(const Report& report, std::string& error) {
  std::ostringstream o;
  o << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Brenvale previews</title>\n"
       "<style>body{font-family:sans-serif} figure{display:inline-block;margin:8px;"
       "vertical-align:top} figcaption{font-size:small} img{border:1px solid #888}</style>\n"
       "</head><body>\n<h1>Brenvale previews</h1>\n";
  o << "<h2>Findings</h2>\n";
  if (report.findings.empty()) o << "<p>None.</p>\n";
  o << "<ul>\n";
  for (const Finding& f : report.findings) {
    // The picture of the item the finding is about, else of its menu, else of its file.
    std::string link;
    for (const Sheet& s : sheets_) {
      if (s.file != f.file) continue;
      // The first sheet of the file stands in until the finding's own menu turns up; a finding
      // without a menu keeps it.
      if (link.empty()) link = s.shots.front().picture;
      if (f.menu.empty() || FoldCase(s.menu) != FoldCase(f.menu)) continue;
      link = s.shots.front().picture;
      for (const Shot& shot : s.shots) {
        // The test of f.item keeps a finding with a negative item from matching the pictures of
        // the menu alone, whose item is -1.
        if (f.item >= 0 && shot.item == f.item) link = shot.picture;
      }
      break;
    }
    const std::string place = f.line > 0 ? f.file + ":" + std::to_string(f.line) : f.file;
    const std::string text = Html(place + ": " + f.text);
    o << "<li>" << (link.empty() ? text : "<a href=\"" + link + "\">" + text + "</a>") << "</li>\n";
  }
  o << "</ul>\n";
  for (const Sheet& s : sheets_) {
    o << "<h2 id=\"" << s.shots.front().picture << "\">" << Html(s.file) << " &mdash; "
      << Html(s.menu) << "</h2>\n<div>\n";
    for (const Shot& shot : s.shots) {
      o << "<figure><a href=\"" << shot.picture << "\"><img src=\"" << shot.picture
        << "\" alt=\"\"></a><figcaption>"
        << (shot.windows           ? std::string("the menu in brenvale.exe's window (Windows)")
            : shot.caption.empty() ? std::string("the menu")
                                   : "highlighted: " + Html(shot.caption))
        << "</figcaption></figure>\n";
    }
    o << "</div>\n";
  }
  o << "</body></html>\n";
  // A failed picture ends it before index.html is written, so no new sheet links to a picture that
  // is missing.
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  const std::string index = dir_ + "index.html";
  std::ofstream out(index, std::ios::binary | std::ios::trunc);
  out << o.str();
  // Closed before the test, since the last buffered bytes are written here and a failure shows
  // only then in the stream's state.
  out.close();
  if (!out) {
    error = index + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace brenvale
