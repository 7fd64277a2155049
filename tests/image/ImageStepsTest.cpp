// The image command's steps in-process: what the command line holds once it
// is read, where the volume label comes from, and the files as the image
// reads them, changed between the survey and the write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "image/FileStream.h"
#include "image/ImageOptions.h"
#include "image/ImageWriter.h"
#include "image/Survey.h"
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

// A file as the survey saw it, its time set in the past so that any write
// after it shows in its modification time, however coarse the clock.
struct stat Surveyed(const std::string& path) {
  const struct timespec past[2] = {{1600000000, 0}, {1600000000, 0}};
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st;
}

// A file changed after the survey, before its stream is opened or between
// two of libisofs's block reads, is named with what changed, and the read
// fails; libisofs would pad a short file with zeros and cut a long one.
TEST(FileStream, AFileThatChangedSinceTheSurveyIsAnError) {
  using Change = std::function<void(const std::string& path)>;
  const auto cut = [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 1000), 0); };
  const auto grow = [](const std::string& p) {
    const int fd = open(p.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(write(fd, "more", 4), 4);
    close(fd);
  };
  const auto rewrite = [](const std::string& p) {
    const int fd = open(p.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "B", 1, 4000), 1);
    close(fd);
  };
  const struct {
    const char* name;
    Change beforeOpen, afterFirstBlock;
    std::string said;  // "" when the file reads as surveyed
  } cases[] = {
      {"unchanged", nullptr, nullptr, ""},
      {"cut before the write", cut, nullptr,
       "changed while the image was made: 1,000 bytes now, 5,000 when the folder was surveyed"},
      {"grown before the write", grow, nullptr, "5,004 bytes now, 5,000 when"},
      {"cut while it is read", nullptr, cut, "1,000 bytes now, 5,000 when"},
      {"grown while it is read", nullptr, grow, "5,004 bytes now, 5,000 when"},
      {"written to while it is read", nullptr, rewrite,
       "changed while the image was made: written to since the folder was surveyed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const std::string path = t.Write("data.bin", std::string(5000, 'a'));
    const struct stat st = Surveyed(path);
    TakeStreamFailures();
    IsoStream* stream = NewFileStream(path, "docs/data.bin", st);
    ASSERT_NE(stream, nullptr);
    if (c.beforeOpen) c.beforeOpen(path);
    int failed = iso_stream_open(stream);
    std::string got;
    if (failed >= 0) {
      failed = 0;
      // As libisofs reads a file: blocks of 2048 bytes until a short read.
      for (int block = 0; failed == 0; ++block) {
        char buf[2048];
        const int n = iso_stream_read(stream, buf, sizeof buf);
        if (n < 0) failed = n;
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        if (n < static_cast<int>(sizeof buf)) break;
        if (block == 0 && c.afterFirstBlock) c.afterFirstBlock(path);
      }
      iso_stream_close(stream);
    }
    iso_stream_unref(stream);
    const auto failures = TakeStreamFailures();
    if (c.said.empty()) {
      EXPECT_EQ(failed, 0);
      EXPECT_EQ(got, std::string(5000, 'a'));
      EXPECT_TRUE(failures.empty());
    } else {
      EXPECT_LT(failed, 0);
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].first, "docs/data.bin");
      EXPECT_NE(failures[0].second.find(c.said), std::string::npos) << failures[0].second;
      EXPECT_LE(got.size(), 5000u) << "nothing past the surveyed size";
    }
  }
}

// A file cut or grown between the survey and the write stops the image with
// the file named, and nothing is written: before, a file cut to 1,000 bytes
// went onto the disc at its surveyed size, zeros after its end, exit 0.
TEST(ImageWriter, AFileChangedBetweenSurveyAndWriteStopsTheImage) {
  const struct {
    const char* name;
    off_t size;  // the file's size at the write
    std::string said;
  } cases[] = {
      {"cut", 1000,
       "big.bin: error: changed while the image was made: 1,000 bytes now, "
       "300,000 when the folder was surveyed"},
      {"grown", 400000, "big.bin: error: changed while the image was made: 400,000 bytes now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const std::string big = t.Write("medium/big.bin", std::string(300000, 'b'));
    t.Write("medium/small.txt", "small\n");
    const std::string medium = std::filesystem::canonical(t.path() + "medium").string();
    struct stat st {};
    ASSERT_EQ(stat(medium.c_str(), &st), 0);
    const VolumeLabels labels = MakeVolumeLabels("Changed");
    const ImagePtr image = NewImage(labels, std::nullopt);
    ASSERT_TRUE(image);
    Survey survey(image.get(), std::nullopt);
    survey.Start(medium, st);
    ASSERT_TRUE(survey.problems.empty());
    ASSERT_EQ(survey.files, 2u);

    ASSERT_EQ(truncate(big.c_str(), c.size), 0);
    ImageOptions options;
    options.folder = medium;
    options.output = t.MakeDir("out") + "/image.iso";
    options.quiet = true;
    std::ostringstream err;
    std::uint64_t written = 0;
    EXPECT_FALSE(WriteImageFile(image.get(), options, false, err, written));
    EXPECT_NE(err.str().find(medium + "/" + c.said), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("cannot write the image: 1 file above did not read as it was "
                             "surveyed; nothing written"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(std::filesystem::is_empty(t.path() + "out"));
  }
}

}  // namespace
}  // namespace brenvale::test
