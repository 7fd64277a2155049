// The image command's steps in-process: what the command line holds once it
// is read, and where the volume label comes from, with no image written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "image/ImageOptions.h"
#include "image/VolumeLabel.h"

namespace brenvale::test {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What the words become, in any order, before anything is looked at but
// what IMAGE.iso names.
TEST(ImageOptions, WhatTheCommandLineHolds) {
  TempFolder t;
  const std::string folder = t.MakeDir("existing-folder");
  const struct {
    std::vector<std::string> args;
    std::string folder, output, label;
    bool quiet, outputIsFolder;
  } cases[] = {
      {{"medium", "out.iso"}, "medium", "out.iso", "", false, false},
      {{"-q", "medium", "--label", "Disc", "out.iso"}, "medium", "out.iso", "Disc", true, false},
      {{"medium", "out.iso", "--quiet"}, "medium", "out.iso", "", true, false},
      // Blanks around it trimmed; bytes that are not UTF-8 read as Windows-1252.
      {{"--label",
        " \t\xDC"
        "bersicht \t",
        "medium", "out.iso"},
       "medium",
       "out.iso",
       "\xC3\x9C"
       "bersicht",
       false,
       false},
      // "-" is a name, not an option.
      {{"-", "out.iso"}, "-", "out.iso", "", false, false},
      // A folder is refused later, with the survey's problems.
      {{"medium", folder}, "medium", folder, "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::ostringstream out, err;
    ImageOptions o;
    EXPECT_EQ(ParseImageOptions(c.args, out, err, o), std::nullopt) << err.str();
    EXPECT_EQ(o.folder, c.folder);
    EXPECT_EQ(o.output, c.output);
    EXPECT_EQ(o.label, c.label);
    EXPECT_EQ(o.quiet, c.quiet);
    EXPECT_EQ(o.outputIsFolder, c.outputIsFolder);
    EXPECT_EQ(out.str() + err.str(), "");
  }
}

// Paths in messages: the folder as given, with one '/' before a path in it,
// controls escaped so that a name cannot drive the terminal.
TEST(ImageOptions, PathsAsMessagesShowThem) {
  ImageOptions o;
  o.folder = "medium";
  o.output = "out\x1B[2J.iso";
  EXPECT_EQ(o.Shown(""), "medium");
  EXPECT_EQ(o.Shown("docs/a.txt"), "medium/docs/a.txt");
  EXPECT_EQ(o.FolderWithSlash(), "medium/");
  EXPECT_EQ(o.ShownOutput(), "out\\x1B[2J.iso");
  o.folder = "medium/";
  EXPECT_EQ(o.Shown(""), "medium/");
  EXPECT_EQ(o.Shown("a"), "medium/a");
}

TEST(ImageOptions, EndsHereWithItsStatus) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;  // on stdout for 0, else on stderr
  } cases[] = {
      {{"--help", "--bogus"}, 0, "usage: brenvale-image"},
      {{"-h"}, 0, "usage: brenvale-image"},
      {{"medium", "a.iso", "b.iso"}, 2, "give MEDIUM_FOLDER and IMAGE.iso"},
      {{"--label", "\t", "medium", "out.iso"}, 2, "--label needs at least one character"},
      {{"--bogus", "--help"}, 2, "unknown option --bogus"},
      {{"medium", "/dev/null"}, 2, "/dev/null: a device, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::ostringstream out, err;
    ImageOptions o;
    EXPECT_EQ(ParseImageOptions(c.args, out, err, o), c.status);
    EXPECT_TRUE(Has(c.status == 0 ? out.str() : err.str(), c.said)) << out.str() << err.str();
    EXPECT_EQ(c.status == 0 ? err.str() : out.str(), "");
  }
}

// autorun.inf's label= as Windows Explorer shows it, and nothing from a file
// that cannot be autorun.inf: none is read in full, and a pipe is not waited on.
TEST(VolumeLabel, FromAutorunInf) {
  const struct {
    const char* name;
    const char* file;  // its name in the folder
    std::string bytes;
    bool pipe;
    std::string label;
  } cases[] = {
      {"plain", "autorun.inf", "[autorun]\r\nlabel=Brenvale Test\r\n", false, "Brenvale Test"},
      {"its name in any case", "AUTORUN.INF", "[AutoRun]\nLABEL=  Upper  \n", false, "Upper"},
      {"in another section", "autorun.inf", "[other]\nlabel=No\n", false, ""},
      {"larger than autorun.inf can be", "autorun.inf",
       "[autorun]\nlabel=Big\n" + std::string((1u << 20) + 1, ';'), false, ""},
      {"as large as it may be", "autorun.inf",
       "[autorun]\nlabel=Big\n" + std::string((1u << 20) - 21, ';'), false, "Big"},
      {"a named pipe", "autorun.inf", "", true, ""},
      {"none", "", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    if (c.pipe) {
      ASSERT_EQ(mkfifo((t.path() + c.file).c_str(), 0644), 0);
    } else if (*c.file != '\0') {
      t.Write(c.file, c.bytes);
    }
    EXPECT_EQ(AutorunLabel(t.path()), c.label);
  }
}

// Given, else autorun.inf's, else the folder's name, else a fixed one; each
// choice that the author might not expect said.
TEST(VolumeLabel, ChoiceAndWhatIsSaid) {
  const struct {
    const char* name;
    std::string given, autorun, folderName;
    std::string joliet;
    std::string said;  // a note; "" none (the ISO 9660 id's changes are said apart)
  } cases[] = {
      {"given alone", "Disc", "", "medium", "Disc", ""},
      {"given, autorun.inf's the same", "Disc", "[autorun]\nlabel=Disc\n", "medium", "Disc", ""},
      {"given over autorun.inf's", "Disc", "[autorun]\nlabel=Other\n", "medium", "Disc",
       "Windows Explorer shows autorun.inf's label= \xE2\x80\x9COther\xE2\x80\x9D for the disc; "
       "its volume label is \xE2\x80\x9C"
       "Disc\xE2\x80\x9D"},
      {"autorun.inf's", "", "[autorun]\nlabel=Other\n", "medium", "Other", ""},
      {"the folder's name", "", "", "medium", "medium",
       "no --label and no label= in autorun.inf's [autorun]: the volume label is "
       "\xE2\x80\x9Cmedium\xE2\x80\x9D"},
      {"a folder named by blanks", "", "", "  ", "BRENVALE", "the volume label is"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    if (!c.autorun.empty()) t.Write("autorun.inf", c.autorun);
    std::ostringstream err;
    const VolumeLabels labels = ChooseVolumeLabels(c.given, t.path(), c.folderName, err);
    EXPECT_EQ(labels.joliet, c.joliet);
    if (c.said.empty()) {
      EXPECT_FALSE(Has(err.str(), "note:")) << err.str();
    } else {
      EXPECT_TRUE(Has(err.str(), c.said)) << err.str();
    }
  }
}

}  // namespace
}  // namespace brenvale::test
