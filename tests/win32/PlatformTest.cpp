// The Windows platform services: text decoding for the W functions, setup
// file bytes, and the shell's result codes for the activation messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/WinPlatform.h"
#include "platform/win32/WinText.h"

namespace brenvale::win32 {
namespace {

namespace fs = std::filesystem;

TEST(WinText, Utf8WhereValidElseTheAnsiCodePage) {
  EXPECT_EQ(Wide("Gr\xC3\xBC\xC3\x9F"
                 "e"),
            L"Gr\u00FC\u00DF"
            L"e");
  // Not UTF-8: each byte through the ANSI code page, as the system decodes it.
  const std::string ansi =
      "Gr\xFC\xDF"
      "e";
  wchar_t expected[16] = {};
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), expected, 16);
  EXPECT_EQ(Wide(ansi), expected);
  EXPECT_EQ(Wide(""), L"");
  EXPECT_EQ(Utf8(L"Gr\u00FC\u00DF"
                 L"e"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
}

TEST(WinText, TheProgramFolderKeepsItsLettersBeforeAnAnsiLink) {
  const std::string folder = "C:\\Disc \xC3\x9C\\";  // "Ü" in UTF-8
  const std::wstring joined = Wide(folder + "R\xE9sum\xE9.txt", folder);
  EXPECT_EQ(joined.substr(0, 9), L"C:\\Disc \u00DC");
  EXPECT_EQ(joined.substr(10), Wide("R\xE9sum\xE9.txt"));
  // Without the folder in front the prefix plays no part.
  EXPECT_EQ(Wide("D:\\x.txt", folder), L"D:\\x.txt");
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir =
        fs::temp_directory_path() / ("brenvale-platform-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    path = Utf8(dir.wstring()) + "\\";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  fs::path dir;
  std::string path;  // ends in '\', like the program folder
};

TEST_F(Folder, SetupFileBytesOrNothing) {
  Write("setup.ini", std::string("[A]\r\nB=\0c\r\n", 12));
  EXPECT_EQ(ReadFileBytes(path + "setup.ini", path), std::string("[A]\r\nB=\0c\r\n", 12));
  EXPECT_EQ(ReadFileBytes(path + "SETUP.INI", path).value_or(""),
            std::string("[A]\r\nB=\0c\r\n", 12));
  fs::create_directories(dir / "folder.ini");
  EXPECT_FALSE(ReadFileBytes(path + "folder.ini", path));
  EXPECT_FALSE(ReadFileBytes(path + "missing.ini", path));
  EXPECT_FALSE(ReadFileBytes(path, path));  // an empty setup file name
}

TEST_F(Folder, SetupSourceReadsNamesBehindTheFolderEitherSlashAnyCase) {
  fs::create_directories(dir / "Lang");
  Write("Lang\\DE.INI", "[MainMenu0]\r\nCaption=Deutsch\r\n");
  fs::create_directories(dir / "folder.ini");
  WinSetupSource source(path);
  for (const char* name : {"Lang\\DE.INI", "lang\\de.ini", "lang/de.ini", "LANG/De.Ini"}) {
    auto file = source.Read(name);
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(file->ReadString("MainMenu0", "Caption"), "Deutsch") << name;
  }
  for (const char* name : {"", "missing.ini", "folder.ini", "Lang", "Lang\\"}) {
    EXPECT_FALSE(source.Read(name)) << name;
  }
}

TEST(ProgramFolder, TheExesOwnFolderEndingInABackslash) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_EQ(Wide(folder) + L"brenvale_platform_tests.exe", exe);
}

TEST_F(Folder, ShellResultsAreTheCodesTheMessagesNeed) {
  ShellOpener shell(path);
  Write("damaged.exe", "MZ this is not a program");
  Write("notes.brvdoc", std::string("\x01\x02\x03\x04", 4));
  struct Case {
    std::string link;
    int result;
  } cases[] = {{"missing.txt", 2}, {"damaged.exe", 11}, {"notes.brvdoc", 31}};
  for (const Case& c : cases) EXPECT_EQ(shell.Open(path + c.link, path), c.result) << c.link;
  // A missing folder: Windows says 3, Wine 2; both give the same message.
  const int r = shell.Open(path + "no such folder\\missing.txt", path);
  EXPECT_TRUE(r == 2 || r == 3) << r;
}

}  // namespace
}  // namespace brenvale::win32
