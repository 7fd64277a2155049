// A branded brenvale.exe as Windows itself reads it: the icon that Explorer
// and autorun.inf's icon=brenvale.exe,0 show (ExtractIconExW), and the
// version strings of its Properties page (GetFileVersionInfoW), against the
// exe as built. Runs under Wine; the branded copy comes from
// tests/brand/MakeBrandedExes.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "win32/BrandedExes.h"

namespace {

namespace b = brenvale::test::branded;

// A path of the build machine as Wine sees it.
std::wstring HostPath(const std::string& unixPath) {
  std::wstring w = L"Z:";
  for (char c : unixPath) w += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return w;
}

const std::wstring kBuiltIn = HostPath(BRENVALE_EXE);
const std::wstring kBranded = HostPath(BRENVALE_BRANDED_DIR "/" + std::string(b::kBranded));

// The pixels (0x00RRGGBB) of the exe's first large icon, and its width.
std::vector<unsigned> IconPixels(const std::wstring& exe, int& width) {
  std::vector<unsigned> pixels;
  HICON large = nullptr;
  width = 0;
  if (ExtractIconExW(exe.c_str(), 0, &large, nullptr, 1) != 1 || large == nullptr) return pixels;
  ICONINFO info{};
  if (GetIconInfo(large, &info)) {
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    width = bm.bmWidth;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    pixels.resize(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
    HDC dc = GetDC(nullptr);
    if (GetDIBits(dc, info.hbmColor, 0, bm.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS) == 0) {
      pixels.clear();
    }
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  DestroyIcon(large);
  for (unsigned& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

std::wstring VersionString(const std::wstring& exe, const wchar_t* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  std::vector<unsigned char> data(size);
  if (size == 0 || !GetFileVersionInfoW(exe.c_str(), 0, size, data.data())) return L"(none)";
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return L"(none)";
  }
  return std::wstring(value, length > 0 ? length - 1 : 0);
}

TEST(BrandedExe, TheExeIconIsTheBrandsIcon) {
  const unsigned brand = (b::kIcon[0] << 16) | (b::kIcon[1] << 8) | b::kIcon[2];
  int width = 0;
  const std::vector<unsigned> branded = IconPixels(kBranded, width);
  ASSERT_FALSE(branded.empty());
  EXPECT_EQ(width, GetSystemMetrics(SM_CXICON));
  std::size_t same = 0;
  for (unsigned p : branded) same += p == brand ? 1 : 0;
  EXPECT_EQ(same, branded.size()) << "every pixel of the icon is the brand's colour";

  const std::vector<unsigned> builtIn = IconPixels(kBuiltIn, width);
  ASSERT_FALSE(builtIn.empty());
  std::size_t shared = 0;
  for (unsigned p : builtIn) shared += p == brand ? 1 : 0;
  EXPECT_EQ(shared, 0u) << "the exe as built keeps its own icon";
  // One icon group: the brand's replaced the built-in one, none was added.
  EXPECT_EQ(ExtractIconExW(kBranded.c_str(), -1, nullptr, nullptr, 0), 1u);
}

TEST(BrandedExe, ItsVersionInformationNamesTheTitle) {
  EXPECT_EQ(VersionString(kBranded, L"ProductName"), b::kTitle);
  EXPECT_EQ(VersionString(kBranded, L"FileDescription"), b::kTitle);
  EXPECT_EQ(VersionString(kBranded, L"OriginalFilename"), L"brenvale.exe");
  EXPECT_EQ(VersionString(kBuiltIn, L"ProductName"), L"Brenvale");
}

}  // namespace
