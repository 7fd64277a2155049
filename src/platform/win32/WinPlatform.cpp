// The launcher's operating-system services on Windows.
#include "platform/win32/WinPlatform.h"

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <utility>

#include "menu/Link.h"
#include "platform/win32/WinText.h"

namespace brenvale::win32 {

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut short: a long path is used whole
  }
  // Cut after the last backslash or colon, so that the folder ends in a separator.
  const std::size_t cut = path.find_last_of(L"\\:");
  return Utf8(path.substr(0, cut == std::wstring::npos ? 0 : cut + 1));
}

std::optional<std::string> ReadFileBytes(const std::string& path,
                                         const std::string& programFolder) {
  const std::wstring wide = Wide(path, programFolder);
  if (wide.empty()) return std::nullopt;
  // Only regular files: a folder or a device reads as no file.
  const DWORD attrs = GetFileAttributesW(wide.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  FILE* f = _wfopen(wide.c_str(), L"rb");
  if (f == nullptr) return std::nullopt;
  std::string bytes;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

WinSetupSource::WinSetupSource(std::string programFolder)
    : programFolder_(std::move(programFolder)) {}

std::shared_ptr<const IniFile> WinSetupSource::Read(const std::string& setupFileName) {
  // An empty name is the folder itself, never a file.
  if (setupFileName.empty()) return nullptr;
  std::optional<std::string> bytes = ReadFileBytes(programFolder_ + setupFileName, programFolder_);
  if (!bytes) return nullptr;
  return std::make_shared<const IniFile>(IniFile::ParseOwned(std::move(*bytes)));
}

ShellOpener::ShellOpener(std::string programFolder) : programFolder_(std::move(programFolder)) {
  // The shell may hand a target to a COM handler; it asks for an STA.
  comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

ShellOpener::~ShellOpener() {
  if (comReady_) CoUninitialize();
}

int ShellOpener::Open(const std::string& target, const std::string& workingDir) {
  std::wstring file = Wide(target, programFolder_);
  // The menu joins links to the folder with '/'; a local path takes '\', an
  // address ("https:", "mailto:") goes to the shell as it is.
  if (!HasUrlScheme(target)) {
    for (wchar_t& c : file) {
      if (c == L'/') c = L'\\';
    }
  }
  const std::wstring dir = Wide(workingDir, programFolder_);
  const INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteW(
      nullptr, L"open", file.c_str(), nullptr, dir.empty() ? nullptr : dir.c_str(), SW_SHOWNORMAL));
  return r > kLastShellError ? kOpenOk : static_cast<int>(r);
}

}  // namespace brenvale::win32
