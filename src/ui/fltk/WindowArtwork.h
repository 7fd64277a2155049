// What the menu window shows and opens that an author may replace: the
// background picture, the icon's images, the hotspots' web-site address and
// the application title.
// Made once at start from the brand carried in the launcher's file, each
// piece falling back to the built-in one when the brand lacks it or it does
// not decode, so that no brand can stop the menu.
#pragma once

#include <string>
#include <vector>

#include "brand/Brand.h"
#include "menu/Look.h"
#include "picture/Bitmap.h"

namespace brenvale {

struct Artwork {
  Image picture;             // RGB, any size up to the decoder's limit
  std::vector<Image> icons;  // RGBA; empty: the desktop's default icon
  std::string site;
  std::string title =
      look::kDefaultTitle;  // the taskbar's text and the application error box's caption
};

// The built-in picture and icon with `site`.
Artwork BuiltInArtwork(const std::string& site);

// `brand`'s pieces where they decode, the built-in ones (and `site`) elsewhere.
Artwork ArtworkOf(const Brand* brand, const std::string& site);

}  // namespace brenvale
