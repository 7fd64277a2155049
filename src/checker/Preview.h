// brenvale-check --preview: a PNG of every menu reached as the launcher's
// window draws it, one more for each item with a description, highlighted,
// and index.html, a contact sheet of them all with the findings linked to
// their pictures. Picture names are made from counters, never from what a
// setup file holds.
#pragma once

#include <string>
#include <vector>

#include "checker/Checker.h"
#include "picture/Bitmap.h"

namespace brenvale {

class FltkForm;
class TMainForm;

// An RGB image as a PNG file; false with `error` set when it cannot be written.
bool WritePng(const std::string& path, const Image& image, std::string& error);

class Previews {
 public:
  Previews(std::string dir, FltkForm& surface) : dir_(std::move(dir)), surface_(surface) {}
  // Makes the folder; false with `error` set when it cannot be made.
  bool Prepare(std::string& error);
  // The MenuShown of the walk: pictures of the menu as `form` shows it.
  void Shoot(const MenuModel& model, TMainForm& form);
  // The Windows launcher's window, where its picture is of another size:
  // each menu is drawn in it too, beside the Linux launcher's.
  void AlsoWindows(FltkForm& surface) { windows_ = &surface; }
  // The MenuShown of the walk in that window.
  void ShootWindows(const MenuModel& model, TMainForm& form);
  // Writes index.html; false with `error` set when a picture or the sheet could not be written.
  bool Finish(const Report& report, std::string& error);

 private:
  struct Shot {
    std::string picture;  // file name in the folder
    std::string caption;  // the highlighted item's caption; empty for the menu alone
    int item = -1;        // index of the highlighted item
    bool windows = false;  // drawn in the Windows launcher's window
  };
  struct Sheet {
    std::string file, menu;
    std::vector<Shot> shots;  // the menu first
  };
  void Save(const std::string& name, const Image& image);

  std::string dir_;
  FltkForm& surface_;
  FltkForm* windows_ = nullptr;
  std::vector<Sheet> sheets_;
  std::string error_;
};

}  // namespace brenvale
