// How the window looks, beside its geometry (menu/Geometry.h): the colours,
// the faces and their sizes, the line thickness, and the texts it shows until
// a setup file or a brand says otherwise. The window layers, the checker's
// previews, the layout picture and the brand command all read them from here.
#pragma once

namespace brenvale::look {

struct Rgb {
  unsigned char r, g, b;
};

// Every entry label, the description text and the connector lines.
inline constexpr Rgb kEntryRed{239, 49, 56};
// The window's own colour: it shows under transparent pixels of a picture.
inline constexpr Rgb kFormColour{20, 70, 129};
inline constexpr unsigned char kFormColourBytes[3] = {kFormColour.r, kFormColour.g, kFormColour.b};
// The disc of the error boxes' stop sign, where the toolkit has no system icon.
inline constexpr Rgb kStopSign{200, 30, 30};

// The window's font, which entry labels take the face of, and its height.
inline constexpr const char kFormFace[] = "Arial";
inline constexpr int kFormFontPx = 27;
// `laDescription`'s font and character height.
inline constexpr const char kDescriptionFace[] = "Tahoma";
inline constexpr int kDescriptionPx = 13;

// The underline of the highlighted entry and of a prefix marker's character,
// for a font of `px` pixels: its thickness, and its top below the baseline.
// Both windows draw it so, whatever the face's own underline says.
inline constexpr int UnderlineThickness(int px) {
  return px >= 20 ? 2 : 1;
}
inline constexpr int UnderlineOffset(int px) {
  return 1 + px / 16;
}

// Thickness of the connector lines shVert and shHorz.
inline constexpr int kLineThickness = 2;

// The taskbar's text and the application error box's caption without a brand.
inline constexpr const char kDefaultTitle[] = "Brenvale";
// `laDescription`'s caption until the first highlight sets it.
inline constexpr const char kPlaceholderCaption[] = "laDescription";
// Where the hotspots lead when neither the build nor a brand names a site.
inline constexpr const char kDefaultSite[] = "https://example.org/";

}  // namespace brenvale::look

namespace brenvale {

// Where a picture's pixel is transparent, the window's own colour shows: the
// background that the launchers and the brand command lay pictures over.
inline constexpr const unsigned char* kPictureBackground = look::kFormColourBytes;

}  // namespace brenvale
