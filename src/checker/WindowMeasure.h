// The description box's layout measured with the launcher's own window and
// fonts, as the checker's geometry rules take it.
#pragma once

#include <utility>

#include "checker/Checker.h"
#include "menu/Geometry.h"
#include "ui/fltk/FltkForm.h"

namespace brenvale {

// `surface` must outlive the function returned.
inline DescriptionMeasure DescriptionMeasureOf(const FltkForm& surface) {
  return [&surface](const std::string& text) {
    DescriptionLayout layout;
    layout.size = DescriptionBox::Measure(surface.fonts(), text, geometry::kDescription.width);
    for (DescriptionBox::Line& l : DescriptionBox::Lines(
             surface.fonts(), text, geometry::kDescription.width, layout.lineHeight)) {
      layout.lines.push_back({std::move(l.shown), l.width});
    }
    return layout;
  };
}

}  // namespace brenvale
