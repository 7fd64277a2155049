// The brand command's picture work: PNG decoding, scaling, and the BMP and
// ICO forms the launchers read. Authoring side only; the launchers decode
// with picture/Bitmap.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "picture/Bitmap.h"

namespace brenvale {

// RGBA (depth 4). On failure `error` says why.
std::optional<Image> DecodePng(const std::vector<unsigned char>& bytes, std::string& error);

// Width and height read from a PNG's header, without decoding it.
bool PngSize(const std::vector<unsigned char>& bytes, int& width, int& height);

// A 24-bit bottom-up BMP; transparent pixels are laid over `background`.
std::vector<unsigned char> EncodeBmp24(const Image& img, const unsigned char background[3]);

// The picture scaled (kept in proportion, centred, the rest transparent) to
// size x size, RGBA.
Image ScaleToSquare(const Image& img, int size);

// An icon of 16, 24, 32 and 48 pixels square, each at 32 bits (alpha) and
// at 24 bits (with a mask), as the built-in icon is.
std::vector<unsigned char> EncodeIco(const Image& img);

}  // namespace brenvale
