#include "platform/win32/WinText.h"

#include <windows.h>

#include <climits>

namespace brenvale::win32 {
namespace {

std::wstring Decode(UINT codePage, DWORD flags, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return std::wstring();
  const int n = static_cast<int>(bytes.size());
  const int len = MultiByteToWideChar(codePage, flags, bytes.data(), n, nullptr, 0);
  if (len <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(len), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), n, out.data(), len);
  return out;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  if (bytes.empty()) return true;
  if (bytes.size() > INT_MAX) return false;
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                             static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

std::wstring Wide(std::string_view bytes) {
  return IsUtf8(bytes) ? Decode(CP_UTF8, 0, bytes) : Decode(CP_ACP, 0, bytes);
}

std::wstring Wide(std::string_view bytes, std::string_view utf8Prefix) {
  if (utf8Prefix.empty() || bytes.substr(0, utf8Prefix.size()) != utf8Prefix) return Wide(bytes);
  return Decode(CP_UTF8, 0, utf8Prefix) + Wide(bytes.substr(utf8Prefix.size()));
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) return std::string();
  const int n = static_cast<int>(wide.size());
  const int len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (len <= 0) return std::string();
  std::string out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), len, nullptr, nullptr);
  return out;
}

}  // namespace brenvale::win32
