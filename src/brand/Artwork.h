// The brand command's picture work: scaling, and the BMP and ICO forms the
// launchers read. Authoring side only; PNG is decoded with the launchers' own
// decoder (png/Png.h), so the command takes what they will show.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "menu/Look.h"
#include "picture/Bitmap.h"
#include "picture/Picture.h"
#include "png/Png.h"

namespace brenvale {

// A picture with alpha as the launchers show it: over the window's colour.
inline Image OverBackground(Image rgba) {
  return OverBackground(std::move(rgba), kPictureBackground);
}

// Width and height read from a PNG's header, without decoding it.
bool PngSize(const std::vector<unsigned char>& bytes, int& width, int& height);

// A 24-bit bottom-up BMP; transparent pixels are laid over `background` as
// the launchers lay a PNG's (picture/Picture.h).
std::vector<unsigned char> EncodeBmp24(const Image& img, const unsigned char background[3]);

// The picture scaled (kept in proportion, centred, the rest transparent) to
// size x size, RGBA.
Image ScaleToSquare(const Image& img, int size);

// An icon of 16, 24, 32 and 48 pixels square, each at 32 bits (alpha) and
// at 24 bits (with a mask), as the built-in icon is.
std::vector<unsigned char> EncodeIco(const Image& img);

}  // namespace brenvale
