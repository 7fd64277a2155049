// The carried faces found without the desktop's font configuration: a menu
// in their characters loads none of it; a caption with a character they lack
// loads it, once, and shows that character from the desktop's fonts. A
// program of its own, since the configuration is the process's.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include "FakeSurface.h"
#include "TempFolder.h"
#include "platform/posix/SetupFiles.h"
#include "ui/fltk/Faces.h"
#include "ui/fltk/FltkForm.h"

namespace brenvale::test {
namespace {

bool Red(const Image& img, int x, int y) {
  const unsigned char* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 3];
  return p[0] > 190 && p[1] < 120 && p[2] < 120;
}

int RedIn(const Image& img, const EntryLabel& l) {
  int n = 0;
  for (int y = std::max(0, l.Top); y < std::min(img.height, l.Top + l.Height); ++y) {
    for (int x = std::max(0, l.Left); x < std::min(img.width, l.Left + l.Width); ++x) {
      n += Red(img, x, y) ? 1 : 0;
    }
  }
  return n;
}

TEST(Faces, TheDesktopsFontsAreLoadedOnlyForACharacterTheFacesLack) {
  ASSERT_TRUE(OpenDisplay()) << "this test needs an X display";
  TempFolder folder;
  // Latin with accents, bold entries, a description and a language name: all
  // in the faces. Armenian is in none of them (DejaVu Sans has it).
  folder.Write(
      "setup.ini",
      "[MainMenu0]\nCaption=D\xC3\xA9j\xC3\xA0 vu\nLink=x\nDescription=Na\xC3\xAFve "
      "caf\xC3\xA9, \xE2\x82\xAC 5\n[MainMenu1]\nCaption=More\nLink={Other}\n"
      "[Other0]\nTitle=Bold entries\nCaption=Stra\xC3\x9F"
      "e\nLink=y\n"
      "[Other1]\nCaption=\xD5\x80\xD5\xA1\xD5\xB5\xD5\xA5\xD6\x80\xD5\xA5\xD5\xB6\nLink=z\n"
      "[Languages]\nFran\xC3\xA7"
      "ais=setup.ini\n");
  DiskSetupSource files(folder.path());
  FakeShell shell;
  FltkForm surface(BuiltInArtwork(""));
  TMainForm form(surface, shell, files, folder.path(), "https://example.org/");
  surface.Attach(&form);
  form.Start();
  form.Dispatch([&] { form.laItemMouseMove(form.Labels()[0].Id); });  // the description shows
  const Image latin = surface.Render();
  EXPECT_GT(RedIn(latin, form.Labels()[0]), 50);
  EXPECT_FALSE(DesktopFacesLoaded());

  form.ShowMenu("setup.ini", "Other");
  const Image armenian = surface.Render();
  EXPECT_TRUE(DesktopFacesLoaded());
  const EntryLabel* caption = nullptr;
  for (const EntryLabel& l : form.Labels()) {
    if (l.Kind == EntryLabel::Role::Item && l.Index == 1) caption = &l;
  }
  ASSERT_NE(caption, nullptr);
  // Seven letters drawn, from a face that has them: as wide as the bold
  // Latin entry above it, at least, and inked.
  EXPECT_GT(caption->Width, 40);
  EXPECT_GT(RedIn(armenian, *caption), 40);
}

// What GDI gives for the same faces (measured under Wine with them
// installed): the description's lines tmHeight apart, 16 pixels for Tahoma at
// a character height of 13, words at the hinted advances, and labels as high
// as their font's tmHeight. The Windows launcher lays out from these figures.
TEST(Faces, MeasureAsGdiMeasuresThem) {
  ASSERT_TRUE(OpenDisplay()) << "this test needs an X display";
  TempFolder folder;
  folder.Write("setup.ini",
               "[MainMenu0]\nCaption=Installiert Quillmark Studio 4 auf diesem Computer.\n"
               "Link=x\n");
  DiskSetupSource files(folder.path());
  FakeShell shell;
  FltkForm surface(BuiltInArtwork(""));
  TMainForm form(surface, shell, files, folder.path(), "https://example.org/");
  surface.Attach(&form);
  form.Start();

  int lineHeight = 0;
  const auto lines = DescriptionBox::Lines(
      surface.fonts(), "Installiert Quillmark Studio 4 auf diesem Computer.", 153, lineHeight);
  EXPECT_EQ(lineHeight, 16);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].shown, "Installiert Quillmark");
  EXPECT_EQ(lines[0].width, 115);
  EXPECT_EQ(lines[2].shown, "Computer.");

  // The 16-point item (Arial: Liberation Sans, 21 pixels) and the 10-point bold Exit entry.
  const std::vector<EntryLabel>& labels = form.Labels();
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels[0].Height, 23);
  EXPECT_EQ(labels[0].Width, 487);
  EXPECT_EQ(labels[1].Height, 15);
}

}  // namespace
}  // namespace brenvale::test
