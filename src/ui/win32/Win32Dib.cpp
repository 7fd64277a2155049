// The window's picture: the brand's converted to a DIB or the built-in bitmap
// resource, decoded once into a bitmap of the screen's format.
#include "ui/win32/Win32Dib.h"

#include "brand/ResourceIds.h"
#include "ui/win32/Win32Form.h"

namespace brenvale::win32 {

namespace {

// The background picture: a bitmap resource, 8 bits per pixel with its colour table.
const BITMAPINFO* PictureResource(HINSTANCE instance) {
  HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(kBackgroundId), MAKEINTRESOURCEW(2));
  HGLOBAL mem = res != nullptr ? LoadResource(instance, res) : nullptr;
  const auto* info = mem != nullptr ? static_cast<const BITMAPINFO*>(LockResource(mem)) : nullptr;
  if (info == nullptr || SizeofResource(instance, res) < sizeof(BITMAPINFOHEADER) ||
      info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0) {
    return nullptr;
  }
  return info;
}

const void* PictureBits(const BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const DWORD colours =
      h.biClrUsed != 0 ? h.biClrUsed : (h.biBitCount <= 8 ? 1u << h.biBitCount : 0);
  return reinterpret_cast<const BYTE*>(info) + h.biSize + colours * sizeof(RGBQUAD);
}

// A brand's picture as GDI takes it: top-down 32-bit rows (BGRX), which need
// no padding whatever the width.
void BrandDib(const Image& img, DibPicture& out) {
  BITMAPINFOHEADER& h = out.brandInfo.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = img.width;
  h.biHeight = -img.height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  out.brandBits.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  for (std::size_t i = 0, n = static_cast<std::size_t>(img.width) * img.height; i < n; ++i) {
    const unsigned char* p = &img.pixels[i * img.depth];
    out.brandBits[4 * i] = p[2];
    out.brandBits[4 * i + 1] = p[1];
    out.brandBits[4 * i + 2] = p[0];
  }
  out.info = &out.brandInfo;
  out.bits = out.brandBits.data();
}

}  // namespace

void Win32Form::ChoosePicture(DibPicture& picture) {
  // The window takes its size from the picture: the brand's where it has
  // one, else the built-in bitmap resource.
  if (brandPicture_) {
    BrandDib(*brandPicture_, picture);
    brandPicture_.reset();
  } else if ((picture.info = PictureResource(instance_)) != nullptr) {
    picture.bits = PictureBits(picture.info);
  }
  if (picture.info != nullptr) {
    const BITMAPINFOHEADER& h = picture.info->bmiHeader;
    width_ = h.biWidth;
    height_ = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  }
}

bool Win32Form::MakeBuffers(const DibPicture& picture) {
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  if (dpi_ <= 0) dpi_ = 96;
  bufferDc_ = CreateCompatibleDC(screen);
  buffer_ = CreateCompatibleBitmap(screen, width_, height_);
  if (picture.info != nullptr) picture_ = CreateCompatibleBitmap(screen, width_, height_);
  ReleaseDC(nullptr, screen);
  if (bufferDc_ == nullptr || buffer_ == nullptr) return false;
  oldBuffer_ = SelectObject(bufferDc_, buffer_);
  if (picture_ != nullptr) {
    // Decoded once (GDI reads the run-length encoding) into a bitmap of the screen's format.
    HGDIOBJ old = SelectObject(bufferDc_, picture_);
    StretchDIBits(bufferDc_, 0, 0, width_, height_, 0, 0, width_, height_, picture.bits,
                  picture.info, DIB_RGB_COLORS, SRCCOPY);
    SelectObject(bufferDc_, old);
  }
  return true;
}

}  // namespace brenvale::win32
