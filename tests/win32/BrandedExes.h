// The branded copies of brenvale.exe that the Windows tests run, and what
// their brand holds: made on the build machine by the real brand command
// (tests/brand/MakeBrandedExes.cpp), read under Wine by the tests.
#pragma once

namespace brenvale::test::branded {

// A picture large enough to bring Shape1 (from 448, 272) into the window: a
// green half and a blue half split at x = 320, each a gentle gradient, so
// that every pixel shows where it came from and no one byte fills the file.
constexpr int kWidth = 640, kHeight = 400, kSplit = 320;
constexpr unsigned PictureAt(int x, int y) {  // 0xRRGGBB
  const unsigned r = x < kSplit ? 10 + x % 50 : 20 + (x + 2 * y) % 40;
  const unsigned g = x < kSplit ? 150 + y % 100 : 40 + x % 60;
  const unsigned b = x < kSplit ? 20 + (x + y) % 40 : 160 + y % 90;
  return (r << 16) | (g << 8) | b;
}
// branded-png.exe's picture: the same, as a PNG whose top band fades from
// clear to opaque, so that the window shows it over its own colour there.
constexpr unsigned AlphaAt(int x, int y) {
  return y < 60 ? static_cast<unsigned>(x * 255 / (kWidth - 1)) : 255;
}
constexpr unsigned ShownAt(int x, int y) {  // 0xRRGGBB, as the Linux launcher shows it
  const unsigned p = PictureAt(x, y), a = AlphaAt(x, y);
  const unsigned window[3] = {20, 70, 129};
  unsigned out = 0;
  for (int c = 0; c < 3; ++c) {
    const unsigned v = (p >> (16 - 8 * c)) & 0xFF;
    out = (out << 8) | ((v * a + window[c] * (255 - a) + 127) / 255);
  }
  return out;
}
// An icon of one opaque colour, unlike any pixel of the built-in one.
constexpr unsigned char kIcon[3] = {250, 180, 20};
constexpr char kSite[] = "https://brand.example/start?from=menu";
// Not ASCII, so that every conversion to UTF-16 on the way shows.
constexpr char kTitleUtf8[] = "Soci\xc3\xa9t\xc3\xa9 D\xc3\xa9mo Setup";
constexpr wchar_t kTitle[] = L"Soci\u00e9t\u00e9 D\u00e9mo Setup";

// File names in the folder of branded copies.
constexpr char kBranded[] = "branded.exe";
constexpr char kBrandedPng[] = "branded-png.exe";  // with the picture as a PNG
// PNG pictures of every kind (tests/picture/PngKinds.h): NAME.png and the
// RGB rows the Linux launcher shows of it, NAME.rgb, for the names listed in
// the list file, one a line.
constexpr char kPictures[] = "pictures";
constexpr char kPictureList[] = "pictures/kinds.txt";
constexpr char kSigned[] = "signed.exe";  // branded.exe signed afterwards
constexpr char kIconFile[] = "icon.ico";  // the brand's icon as given
// Stands in for the desktop's browser: writes the address it was given to "opened".
constexpr char kRecorder[] = "record-open";
// The brand's block damaged as the Linux launcher's tests damage its trailer.
// The last two hold a sound block whose PNG would cost far more than its
// size: text chunks inflating to 8 GB, pixels inflating to 64 MiB more than
// the picture needs (also in the pictures folder, as NAME.png).
constexpr const char* kDamaged[] = {"damaged-picture-byte.exe", "damaged-footer-byte.exe",
                                    "damaged-cut-short.exe",    "damaged-no-bitmap.exe",
                                    "damaged-png-pixels.exe",   "damaged-png-text-bomb.exe",
                                    "damaged-png-pixel-bomb.exe"};
constexpr const char* kBombs[] = {"text-bomb", "pixel-bomb"};

}  // namespace brenvale::test::branded
