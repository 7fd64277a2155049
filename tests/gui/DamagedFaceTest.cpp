// A carried face that still unpacks but that FreeType refuses (one changed
// byte in the launcher's file) is dropped for the desktop's fonts, as a face
// that does not unpack is: the launcher shows its window all the same.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "gui/XWindows.h"
#include "ui/fltk/Faces.h"
#include "ui/fltk/Resources.h"

namespace brenvale::test {
namespace {

const resources::Packed* const kFaces[] = {&resources::kSansRegularFace,
                                           &resources::kSansBoldFace,
                                           &resources::kDescriptionFace};

TEST(DamagedFace, FreeTypeOpensTheCarriedFacesAndNoChangedOne) {
  for (const resources::Packed* face : kFaces) {
    std::vector<unsigned char> bytes = resources::Unpack(*face);
    ASSERT_EQ(bytes.size(), face->unpacked);
    EXPECT_TRUE(FaceOpens(bytes.data(), bytes.size()));
    bytes[0] ^= 0xFF;  // the sfnt version
    EXPECT_FALSE(FaceOpens(bytes.data(), bytes.size()));
    EXPECT_FALSE(FaceOpens(bytes.data(), 11));  // cut short
  }
}

// A byte of the packed face whose change leaves a block that still unpacks to
// its size but a face FreeType refuses; -1 where none of the first is one.
long DamagingByte(const resources::Packed& face) {
  std::vector<unsigned char> packed(face.bytes, face.bytes + face.size);
  std::vector<unsigned char> out(face.unpacked);
  for (std::size_t at = 0; at < std::min<std::size_t>(packed.size(), 64); ++at) {
    packed[at] ^= 0x5A;
    const resources::Packed changed{packed.data(), packed.size(), face.unpacked, face.packing};
    const bool unpacks = resources::UnpackInto(changed, out.data(), out.size());
    packed[at] ^= 0x5A;
    if (unpacks && !FaceOpens(out.data(), out.size())) return static_cast<long>(at);
  }
  return -1;
}

TEST(DamagedFace, TheLauncherShowsItsWindowWithTheDesktopsFonts) {
  Display* display = OpenTestDisplay();
  ASSERT_NE(display, nullptr) << "this test needs an X display";
  struct Closer {
    Display* d;
    ~Closer() { XCloseDisplay(d); }
  } closer{display};
  const resources::Packed& face = resources::kSansRegularFace;
  ASSERT_EQ(face.packing, resources::Packing::kLz4);
  const long at = DamagingByte(face);
  ASSERT_GE(at, 0);
  // The launcher's file with that byte changed where its copy of the face lies.
  std::ifstream in(BRENVALE_EXE, std::ios::binary);
  std::string exe{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string block(reinterpret_cast<const char*>(face.bytes), std::min<std::size_t>(face.size, 256));
  // Every copy of it (the sanitizers' build holds two).
  std::size_t copies = 0;
  for (std::size_t where = exe.find(block); where != std::string::npos;
       where = exe.find(block, where + 1)) {
    exe[where + static_cast<std::size_t>(at)] ^= 0x5A;
    ++copies;
  }
  ASSERT_GT(copies, 0u);
  TempFolder folder;
  folder.Write("brenvale", exe, 0755);
  folder.Write("setup.ini", "[MainMenu0]\nCaption=Install\nLink=setup.exe\n");
  Window window = 0;
  const pid_t pid = StartProgram(display, folder.path() + "brenvale", {}, window);
  ASSERT_GT(pid, 0);
  EXPECT_NE(window, 0u) << "no window: the launcher gave up on its fonts";
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the launcher ended";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace brenvale::test
