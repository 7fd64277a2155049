// Windows: PNG through the Windows Imaging Component, which every Windows
// since XP SP3 has (and Wine), so that the exe carries no decoder of its own.
// The samples are taken as the file stores them: WIC's PNG decoder applies no
// gamma, and the converter is only asked for conversions that keep 8-bit
// samples as they are; 16-bit samples are read raw and brought to 8 bits by
// the rule the Linux launcher uses.
#include <windows.h>

#include <wincodec.h>

#include <cstdint>
#include <cstring>
#include <exception>

#include "menu/Look.h"
#include "picture/Picture.h"
#include "picture/PngBudget.h"
#include "platform/win32/WinPicture.h"

namespace brenvale {
namespace {

// Releases a COM object when it goes out of scope.
template <class T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p != nullptr) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// How the 16-bit layouts that WIC's PNG decoder gives hold their samples.
struct Wide {
  const GUID* format;
  int samples;  // per pixel: 4 RGBA, 3 RGB, 1 gray
};
const Wide kWide[] = {{&GUID_WICPixelFormat64bppRGBA, 4},
                      {&GUID_WICPixelFormat48bppRGB, 3},
                      {&GUID_WICPixelFormat16bppGray, 1}};

std::optional<Image> DecodeWithWic(IWICImagingFactory* factory, const unsigned char* data,
                                   std::size_t size) {
  if (size > 0xFFFFFFFFu) return std::nullopt;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) ||
      FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder)) ||
      FAILED(decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand)) ||
      FAILED(decoder->GetFrame(0, &frame))) {
    return std::nullopt;
  }
  UINT w = 0, h = 0;
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0 || w > kMaxPictureSide ||
      h > kMaxPictureSide || FAILED(frame->GetPixelFormat(&format))) {
    return std::nullopt;
  }
  Image img;
  img.width = static_cast<int>(w), img.height = static_cast<int>(h), img.depth = 4;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  for (const Wide& wide : kWide) {
    if (!IsEqualGUID(format, *wide.format)) continue;
    std::vector<std::uint16_t> raw(n * wide.samples);
    const UINT stride = w * wide.samples * 2;
    if (FAILED(frame->CopyPixels(nullptr, stride, static_cast<UINT>(raw.size() * 2),
                                 reinterpret_cast<BYTE*>(raw.data())))) {
      return std::nullopt;
    }
    img.pixels.resize(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint16_t* s = &raw[i * wide.samples];
      unsigned char* d = &img.pixels[i * 4];
      if (wide.samples == 1) {
        d[0] = d[1] = d[2] = Sample8(s[0]);
      } else {
        for (int c = 0; c < 3; ++c) d[c] = Sample8(s[c]);
      }
      d[3] = wide.samples == 4 ? Sample8(s[3]) : 255;
    }
    return img;
  }
  // Everything else has at most 8 bits a sample (palette, gray, RGB, with or
  // without alpha): as 8-bit BGRA, which every WIC converts to exactly.
  Com<IWICFormatConverter> converter;
  img.pixels.resize(n * 4);
  if (FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(img.pixels.size()),
                                   img.pixels.data()))) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < n; ++i) std::swap(img.pixels[i * 4], img.pixels[i * 4 + 2]);
  return img;
}

std::optional<Image> DecodePng(const unsigned char* data, std::size_t size) {
  // What the Linux launcher and the brand command let a picture spend; the
  // system's decoder is given no file that would cost more.
  if (!PngWithinBudget(data, size)) return std::nullopt;
  // COM on this thread for the decoder's lifetime; a thread that has it
  // already (in either model) is served as it is.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::optional<Image> img;
  {
    Com<IWICImagingFactory> factory;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
      img = DecodeWithWic(factory.p, data, size);
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return img;
}

}  // namespace

std::optional<Image> DecodeBrandPicture(const std::vector<unsigned char>& bytes) {
  // The window never fails over its brand: short of memory, it shows the built-in picture.
  try {
    if (IsPngPicture(bytes.data(), bytes.size())) {
      std::optional<Image> rgba = DecodePng(bytes.data(), bytes.size());
      if (!rgba) return std::nullopt;
      return OverBackground(std::move(*rgba), kPictureBackground);
    }
    return DecodeBmp(bytes.data(), bytes.size());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brenvale
