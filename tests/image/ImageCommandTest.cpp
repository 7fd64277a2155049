// brenvale-image run as an author runs it, its images read back with xorriso
// and from their volume descriptors' bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NotAFile.h"
#include "TempFolder.h"
#include "image/ImageRules.h"
#include "image/ImageTools.h"

namespace brenvale::test {
namespace {

namespace fs = std::filesystem;

const std::string kExe = BRENVALE_IMAGE_EXE;
const char* const kLq = "\xE2\x80\x9C";  // “
const char* const kRq = "\xE2\x80\x9D";  // ”

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename());
  return out;
}

// A medium with what a real one holds: both kinds of program, names that only
// Joliet's Unicode can show, one as long as Joliet holds, a folder nine deep,
// a file its author alone may read, links to a file and to a folder.
class ReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(XORRISO)) << "xorriso is not installed (scripts/install-deps.sh)";
    medium = t.path() + "medium/";
    out = t.MakeDir("out") + "/";
    t.Write("medium/brenvale", ReadFile(kExe), 0755);
    t.Write("medium/install.sh", "#!/bin/sh\necho installing\n", 0755);
    t.Write("medium/setup.ini",
            "[MainMenu0]\nCaption=Overview\nLink=\xC3\x9C"
            "bersicht.pdf\n"
            "[MainMenu1]\nCaption=Install\nLink=install.sh\n");
    t.Write("medium/autorun.inf", "[autorun]\r\nopen=brenvale.exe\r\nlabel=Brenvale Test\r\n");
    t.Write(
        "medium/\xC3\x9C"
        "bersicht.pdf",
        "%PDF-1.4 overview\n");
    longName = "Handbuch f\xC3\xBCr die Installation und den Betrieb \xE2\x80\x93 ";
    longName += std::string(99 - Utf16(longName), 'x') + ".txt";
    ASSERT_EQ(Utf16(longName), 103u);
    t.Write("medium/docs/" + longName, "long\n");
    t.Write("medium/docs/Release notes.txt", "only its author may read this in the folder\n", 0600);
    t.Write("medium/tools/run", "#!/bin/bash\necho run\n", 0700);
    t.Write("medium/a/b/c/d/e/f/g/h/i/deep.txt", "nine folders down\n");
    t.MakeDir("medium/empty");
    fs::create_symlink("docs/Release notes.txt", medium + "latest.txt");
    fs::create_symlink("tools", medium + "current");
  }
  static std::size_t Utf16(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  }

  TempFolder t;
  std::string medium, out, longName;
};

TEST_F(ReadBack, EveryFileWithItsModeInBothTrees) {
  const std::string image = out + "test.iso";
  const Ran r = RunProgram({kExe, medium, image}, t.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "wrote " + image)) << r.out;

  // Rock Ridge: the folder as it is, links followed, readable by everyone,
  // executable where it was executable for anyone.
  const std::map<std::string, std::string> rr = {
      {"/brenvale", "-r-xr-xr-x"},
      {"/install.sh", "-r-xr-xr-x"},
      {"/setup.ini", "-r--r--r--"},
      {"/autorun.inf", "-r--r--r--"},
      {"/\xC3\x9C"
       "bersicht.pdf",
       "-r--r--r--"},
      {"/docs", "dr-xr-xr-x"},
      {"/docs/" + longName, "-r--r--r--"},
      {"/docs/Release notes.txt", "-r--r--r--"},
      {"/tools", "dr-xr-xr-x"},
      {"/tools/run", "-r-xr-xr-x"},
      {"/a", "dr-xr-xr-x"},
      {"/a/b", "dr-xr-xr-x"},
      {"/a/b/c", "dr-xr-xr-x"},
      {"/a/b/c/d", "dr-xr-xr-x"},
      {"/a/b/c/d/e", "dr-xr-xr-x"},
      {"/a/b/c/d/e/f", "dr-xr-xr-x"},
      {"/a/b/c/d/e/f/g", "dr-xr-xr-x"},
      {"/a/b/c/d/e/f/g/h", "dr-xr-xr-x"},
      {"/a/b/c/d/e/f/g/h/i", "dr-xr-xr-x"},
      {"/a/b/c/d/e/f/g/h/i/deep.txt", "-r--r--r--"},
      {"/empty", "dr-xr-xr-x"},
      {"/latest.txt", "-r--r--r--"},
      {"/current", "dr-xr-xr-x"},
      {"/current/run", "-r-xr-xr-x"},
  };
  std::map<std::string, Listed> listed = ListTree(image, false, t.path());
  ASSERT_EQ(listed.count("/"), 1u) << "xorriso read no tree";
  EXPECT_EQ(listed["/"].mode, "dr-xr-xr-x");
  listed.erase("/");
  std::map<std::string, std::string> modes;
  for (const auto& [path, l] : listed) modes[path] = l.mode;
  EXPECT_EQ(modes, rr);
  for (const auto& [path, mode] : rr) {
    if (mode[0] == '-') {
      EXPECT_EQ(listed[path].size, static_cast<long long>(fs::file_size(medium + path.substr(1))))
          << path;
    }
  }

  // Joliet, as Windows reads the disc: the same names, Unicode and long ones
  // whole, and the folder nine deep where it is.
  std::map<std::string, Listed> joliet = ListTree(image, true, t.path());
  joliet.erase("/");
  std::vector<std::string> jolietPaths, rrPaths;
  for (const auto& [path, l] : joliet) jolietPaths.push_back(path);
  for (const auto& [path, mode] : rr) rrPaths.push_back(path);
  EXPECT_EQ(jolietPaths, rrPaths);

  // The contents, byte for byte.
  const std::string copy = t.path() + "extracted";
  const Ran x = RunProgram({XORRISO, "-abort_on", "NEVER", "-charset", "UTF-8", "-osirrox", "on",
                            "-indev", image, "-extract", "/", copy},
                           t.path());
  ASSERT_EQ(x.status, 0) << x.err;
  for (const auto& [path, mode] : rr) {
    if (mode[0] != '-') continue;
    EXPECT_EQ(ReadFile(copy + path), ReadFile(medium + path.substr(1))) << path;
  }
  // Links became copies, which the messages say.
  EXPECT_TRUE(Has(r.err, medium + "latest.txt: note: a symbolic link to " + kLq +
                             "docs/Release notes.txt" + kRq))
      << r.err;
  EXPECT_TRUE(Has(r.err, medium + "current: note: a symbolic link to ")) << r.err;
}

TEST_F(ReadBack, LabelInBothTrees) {
  const std::string autorunLong = "[autorun]\r\nlabel=Brenvale Demonstration Medium 2024\r\n";
  const struct {
    const char* name;
    std::string autorun;  // "" for none
    std::vector<std::string> args;
    std::string iso, joliet;
    std::vector<std::string> said;  // on stderr
  } cases[] = {
      {"from autorun.inf",
       "[autorun]\r\nlabel=Brenvale Test\r\n",
       {},
       "BRENVALE_TEST",
       "Brenvale Test",
       {"the ISO 9660 volume id, for systems that read no Joliet, is " + std::string(kLq) +
        "BRENVALE_TEST"}},
      {"from --label, over autorun.inf's",
       "[autorun]\r\nlabel=Brenvale Test\r\n",
       {"--label", "Example Setup"},
       "EXAMPLE_SETUP",
       "Example Setup",
       {"Windows Explorer shows autorun.inf's label= " + std::string(kLq) + "Brenvale Test"}},
      {"cut from an over-long autorun.inf label",
       autorunLong,
       {},
       "BRENVALE_DEMONSTRATION_MEDIUM_20",
       "Brenvale Demonst",
       {"label " + std::string(kLq) + "Brenvale Demonstration Medium 2024" + kRq +
            ": Windows shows " + kLq + "Brenvale Demonst" + kRq + ": a Joliet label holds 16",
        "the ISO 9660 volume id, for systems that read no Joliet, is " + std::string(kLq) +
            "BRENVALE_DEMONSTRATION_MEDIUM_20"}},
      // Windows reads autorun.inf in its code page: the project's rule for text
      // that is not UTF-8 is Windows-1252.
      {"autorun.inf in Windows-1252",
       "[AutoRun]\r\nLabel=\xDC"
       "bersicht 2\r\n",
       {},
       "_BERSICHT_2",
       "\xC3\x9C"
       "bersicht 2",
       {}},
      {"characters Joliet forbids",
       "",
       {"--label", "Setup: 1/2"},
       "SETUP__1_2",
       "Setup_ 1_2",
       {"become _: " + std::string(kLq) + "Setup_ 1_2" + kRq}},
      {"label= outside [autorun]",
       "[other]\r\nlabel=Not This\r\n",
       {},
       "MEDIUM",
       "medium",
       {"no --label and no label= in autorun.inf's [autorun]: the volume label is " +
        std::string(kLq) + "medium" + kRq}},
      {"no autorun.inf", "", {}, "MEDIUM", "medium", {"the volume label is "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder f;
    f.Write("medium/Readme.txt", "read me\n");
    if (!c.autorun.empty()) f.Write("medium/autorun.inf", c.autorun);
    const std::string image = f.path() + "label.iso";
    std::vector<std::string> argv = {kExe};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {f.path() + "medium", image});
    const Ran r = RunProgram(argv, f.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // xorriso shows the primary descriptor's; the Joliet one is read from its bytes.
    const Ran pvd = RunProgram({XORRISO, "-indev", image, "-pvd_info"}, f.path());
    EXPECT_TRUE(Has(pvd.out, "Volume Id    : " + c.iso + "\n")) << pvd.out;
    EXPECT_EQ(VolumeId(image, false), c.iso);
    EXPECT_EQ(VolumeId(image, true), c.joliet);
    for (const std::string& s : c.said) EXPECT_TRUE(Has(r.err, s)) << r.err;
  }
}

// ID_FS_LABEL_ENC of `blkid -p -o udev`, its \xNN escapes undone: the label
// that udev gives the desktops, which mount the disc by it.
std::string UdevLabel(const std::string& image, const std::string& scratch) {
  const Ran r =
      RunProgram({BLKID, "-p", "-o", "udev", image}, scratch, false, {{"LC_ALL", "C.UTF-8"}});
  const std::string key = "ID_FS_LABEL_ENC=";
  const std::size_t at = r.out.find(key);
  if (at == std::string::npos) return "(no label: " + r.out + r.err + ")";
  const std::string enc = r.out.substr(at + key.size(), r.out.find('\n', at) - at - key.size());
  std::string out;
  for (std::size_t i = 0; i < enc.size(); ++i) {
    if (enc[i] == '\\' && i + 3 < enc.size() && enc[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(enc.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += enc[i];
    }
  }
  return out;
}

// Windows shows the Joliet label, 16 characters; Linux what udev makes of
// both descriptors: Joliet's 16 characters and then the rest of the ISO 9660
// id, upper-cased. The command says both, and warns where they differ.
TEST(ImageCommand, LabelsAsWindowsAndLinuxShowThem) {
  ASSERT_TRUE(fs::exists(BLKID)) << "blkid is not installed (util-linux)";
  const struct {
    const char* name;
    std::string label, windows, linuxShows;
  } cases[] = {
      {"short", "Short", "Short", "Short"},
      {"exactly 16", "Sixteen Chars 16", "Sixteen Chars 16", "Sixteen Chars 16"},
      {"17", "Seventeen chars X", "Seventeen chars", "Seventeen chars X"},
      {"long", "Setup Disc 2024 Edition", "Setup Disc 2024", "Setup Disc 2024 EDITION"},
      {"past 32", "Brenvale Demonstration Medium 2024 Edition", "Brenvale Demonst",
       "Brenvale DemonstRATION_MEDIUM_20"},
      {"non-ASCII, short",
       "\xC3\x9C"
       "bersicht",
       "\xC3\x9C"
       "bersicht",
       "\xC3\x9C"
       "bersicht"},
      {"non-ASCII, long",
       "\xC3\x9C"
       "bersicht und Installation",
       "\xC3\x9C"
       "bersicht und In",
       "\xC3\x9C"
       "bersicht und InSTALLATION"},
      {"non-ASCII past 16", "Disc f\xC3\xBCr Kunden \xC3\xA0 Gen\xC3\xA8ve",
       "Disc f\xC3\xBCr Kunden", "Disc f\xC3\xBCr Kunden __GEN_VE"},
      {"characters Joliet forbids", "Setup: Teil 1/2 und mehr", "Setup_ Teil 1_2",
       "Setup_ Teil 1_2 UND_MEHR"},
  };
  TempFolder t;
  t.Write("medium/Readme.txt", "read me\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = t.path() + "label.iso";
    const Ran r = RunProgram({kExe, "--label", c.label, t.path() + "medium", image}, t.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(VolumeId(image, true), c.windows);
    EXPECT_EQ(UdevLabel(image, t.path()), c.linuxShows);
    const VolumeLabels labels = MakeVolumeLabels(c.label);
    EXPECT_EQ(labels.joliet, c.windows);
    EXPECT_EQ(labels.linuxLabel, c.linuxShows) << "the command's own reckoning";
    const bool differ = c.windows != c.linuxShows;
    EXPECT_EQ(Has(r.err, "warning: label " + std::string(kLq) + c.label + kRq +
                             ": Windows shows the disc as " + kLq + c.windows + kRq +
                             " and Linux as " + kLq + c.linuxShows + kRq),
              differ)
        << r.err;
    EXPECT_TRUE(Has(
        r.out, "label " + std::string(kLq) + c.windows + kRq +
                   (differ ? " on Windows, " + std::string(kLq) + c.linuxShows + kRq + " on Linux, "
                           : ", ")))
        << r.out;
    fs::remove(image);
  }
}

// Removes every symbolic link below `dir` (the links, not what they name)
// before the folder's clean-up, which changes the mode of what it finds: a
// link to /dev/null left /dev/null open to root alone.
void RemoveLinks(const std::string& dir) {
  std::vector<fs::path> links;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_symlink(ec)) links.push_back(it->path());
  }
  for (const fs::path& link : links) unlink(link.c_str());
}

// RemoveLinks on leaving a scope, however it is left.
struct LinksRemoved {
  std::string dir;
  ~LinksRemoved() { RemoveLinks(dir); }
};

// Each a folder that the disc cannot carry as it is, or an image that cannot
// go where it is asked: refused, with the file named, and nothing written.
TEST(ImageCommand, RefusesWithTheFileNamedAndWritesNothing) {
  using Make = std::function<void(const TempFolder&, const std::string& medium)>;
  const std::string a104(100, 'a');
  const struct {
    const char* name;
    Make make;
    std::vector<std::string> said;  // on stderr; the medium's path put in front of "medium/"
    bool asNobody = false;          // root reads any file; nobody does not
    std::string output = "out/image.iso";
  } cases[] = {
      {"a name with a colon",
       [](const TempFolder& t, const std::string&) { t.Write("medium/a:b.txt", "x"); },
       {"medium/a:b.txt: error: it holds " + std::string(kLq) + ":" + kRq}},
      {"a question mark in a sub-folder",
       [](const TempFolder& t, const std::string&) { t.Write("medium/docs/what?.txt", "x"); },
       {"medium/docs/what?.txt: error: it holds " + std::string(kLq) + "?"}},
      {"a name too long for Joliet",
       [a104](const TempFolder& t, const std::string&) { t.Write("medium/" + a104 + ".txt", "x"); },
       {"medium/" + a104 + ".txt: error: the name is 104 characters long, and Joliet holds 103"}},
      {"a folder's name too long for Joliet",
       [a104](const TempFolder& t, const std::string&) {
         t.Write("medium/" + a104 + "abcd/in.txt", "x");
       },
       {"medium/" + a104 + "abcd: error: the name is 104 characters long"}},
      {"a character beyond UCS-2",
       [](const TempFolder& t, const std::string&) {
         t.Write("medium/party \xF0\x9F\x8E\x89.txt", "x");
       },
       {"medium/party \xF0\x9F\x8E\x89.txt: error: it holds U+1F389"}},
      {"a name that is not UTF-8",
       [](const TempFolder& t, const std::string&) { t.Write("medium/caf\xE9.txt", "x"); },
       {"error: the name is not UTF-8 text (caf\\xE9.txt)"}},
      {"a control character",
       [](const TempFolder& t, const std::string&) { t.Write("medium/bell\x07.txt", "x"); },
       {"medium/bell\\x07.txt: error: it holds the control character U+0007"}},
      {"a file of 4 GiB",
       [](const TempFolder& t, const std::string&) {
         // Sparse: it costs no disk.
         const std::string big = t.Write("medium/video.mp4", "");
         ASSERT_EQ(truncate(big.c_str(), 4294967296LL), 0);
       },
       {"medium/video.mp4: error: 4,294,967,296 bytes: ISO 9660 holds files of up to 4 GiB less "
        "one byte (4,294,967,295)"}},
      {"a file nobody may read",
       [](const TempFolder& t, const std::string&) { t.Write("medium/secret.txt", "x", 0000); },
       {"medium/secret.txt: error: cannot be read: Permission denied"},
       true},
      {"a folder nobody may read",
       [](const TempFolder& t, const std::string& m) {
         t.Write("medium/private/notes.txt", "x");
         chmod((m + "private").c_str(), 0000);
       },
       {"medium/private: error: the folder cannot be read: Permission denied"},
       true},
      {"a symbolic link to nothing",
       [](const TempFolder&, const std::string& m) {
         fs::create_symlink("gone.pdf", m + "manual.pdf");
       },
       {"medium/manual.pdf: error: a symbolic link to " + std::string(kLq) + "gone.pdf" + kRq +
        ", which does not exist"}},
      {"links in a circle",
       [](const TempFolder&, const std::string& m) {
         fs::create_symlink("b", m + "a");
         fs::create_symlink("a", m + "b");
       },
       {"medium/a: error: a symbolic link to " + std::string(kLq) + "b" + kRq +
            " in a circle of links",
        "medium/b: error: a symbolic link to " + std::string(kLq) + "a" + kRq}},
      {"a link to a folder above it",
       [](const TempFolder& t, const std::string& m) {
         t.MakeDir("medium/docs/more");
         fs::create_symlink("..", m + "docs/more/up");
       },
       {"medium/docs/more/up: error: a symbolic link to a folder that holds it"}},
      {"a named pipe",
       [](const TempFolder&, const std::string& m) {
         ASSERT_EQ(mkfifo((m + "pipe").c_str(), 0644), 0);
       },
       {"medium/pipe: error: a named pipe, not a file or a folder"}},
      // /proc/self/root leads back to every folder: the walk would never end.
      {"a link into /proc",
       [](const TempFolder&, const std::string& m) {
         fs::create_symlink("/proc/self", m + "self");
       },
       {"medium/self: error: a symbolic link to " + std::string(kLq) + "/proc/self" + kRq +
        ", which leads into /proc, the running system's own files"}},
      {"links into /sys and /dev",
       [](const TempFolder&, const std::string& m) {
         fs::create_symlink("/sys/kernel", m + "kernel");
         fs::create_symlink("/dev/null", m + "nothing");
       },
       {"medium/kernel: error: a symbolic link to " + std::string(kLq) + "/sys/kernel" + kRq +
            ", which leads into /sys",
        "medium/nothing: error: a symbolic link to " + std::string(kLq) + "/dev/null" + kRq +
            ", which leads into /dev"}},
      {"the image inside the folder",
       [](const TempFolder&, const std::string&) {},
       {"medium/image.iso: error: the image would lie inside the folder it is made of"},
       false,
       "medium/image.iso"},
      {"an output folder nobody may write",
       [](const TempFolder& t, const std::string&) { chmod(t.MakeDir("readonly").c_str(), 0755); },
       {"readonly/image.iso: error: cannot write: Permission denied"},
       true,
       "readonly/image.iso"},
      {"every problem at once",
       [](const TempFolder& t, const std::string& m) {
         t.Write("medium/a:b.txt", "x");
         t.Write("medium/docs/what?.txt", "x");
         fs::create_symlink("gone.pdf", m + "manual.pdf");
       },
       {"medium/a:b.txt: error:", "medium/docs/what?.txt: error:", "medium/manual.pdf: error:",
        "brenvale-image: refused: 3 things above cannot go on the disc as it is; nothing written"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const LinksRemoved gone{t.path()};
    const std::string medium = t.MakeDir("medium") + "/";
    t.Write("medium/setup.ini", "[MainMenu0]\nCaption=Read me\nLink=Readme.txt\n");
    t.Write("medium/Readme.txt", "read me\n");
    t.MakeDir("out");
    c.make(t, medium);
    if (c.asNobody) {
      // Nobody reaches the medium and may write the image's folder.
      chmod(t.path().c_str(), 0755);
      chmod(medium.c_str(), 0755);
      chmod((t.path() + "out").c_str(), 0777);
    }
    const Ran r = RunProgram({kExe, medium, t.path() + c.output}, t.path(), c.asNobody);
    EXPECT_EQ(r.status, 1) << r.err;
    for (const std::string& s : c.said) {
      const bool inFolder = s.rfind("medium/", 0) == 0 || s.rfind("readonly/", 0) == 0;
      const std::string expected = inFolder ? t.path() + s : s;
      EXPECT_TRUE(Has(r.err, expected)) << "expected: " << expected << "\nstderr:\n" << r.err;
    }
    EXPECT_TRUE(Has(r.err, "nothing written")) << r.err;
    EXPECT_FALSE(fs::exists(t.path() + c.output));
    EXPECT_EQ(Entries(t.path() + "out"), std::vector<std::string>{});
  }
}

// Links made by a test, removed (the links themselves, never what they
// name) before the test's folder goes: its clean-up changes the mode of what
// it finds, and through a link to "/" that would be the machine's root.
class Links {
 public:
  Links() = default;
  Links(const Links&) = delete;
  Links& operator=(const Links&) = delete;
  ~Links() {
    for (const std::string& at : made_) unlink(at.c_str());
  }
  void Make(const std::string& target, const std::string& at) {
    fs::create_symlink(target, at);
    made_.push_back(at);
  }

 private:
  std::vector<std::string> made_;
};

// A link is judged by where it leads, step by step, before anything is read
// through it: /proc/self/root and /proc/self/cwd lead to "/" or anywhere
// once resolved, and the walk through them read the whole machine. Each is
// refused at once, alone, and nothing is written.
TEST(ImageCommand, LinksAreJudgedByWhereTheyLeadBeforeTheyAreFollowed) {
  const struct {
    const char* name;
    std::string at;      // in the medium
    std::string target;  // "MEDIUM" and "PARENT" stand for those folders' paths
    std::string said;    // after "a symbolic link to “TARGET”"; the same stand-ins
  } cases[] = {
      {"/proc/self/root", "root", "/proc/self/root",
       ", which leads into /proc, the running system's own files"},
      {"/proc/self/cwd", "docs/cwd", "/proc/self/cwd", ", which leads into /proc"},
      {"/proc by a relative path", "docs/proc",
       "../../../../../../../../../../../../../../../../proc/self/root",
       ", which leads into /proc"},
      {"a link outside that leads into /proc", "via", "../via-proc", ", which leads into /proc"},
      {"/", "slash", "/", ", a folder that holds the medium: the disc would hold it"},
      {"the medium's parent", "up", "PARENT", ", a folder that holds the medium"},
      {"a relative .. chain above the medium", "docs/more/up", "../../../..",
       ", which leads to \xE2\x80\x9CGRANDPARENT\xE2\x80\x9D, a folder that holds the medium"},
      {"..", "parent", "..",
       ", which leads to \xE2\x80\x9CPARENT\xE2\x80\x9D, a folder that holds"},
      {"the medium itself", "itself", "MEDIUM",
       ", the medium folder itself: the disc would hold itself without end"},
      {"the medium itself by .", "docs/here", "..",
       ", which leads to \xE2\x80\x9CMEDIUM\xE2\x80\x9D, the medium folder itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    Links links;
    const std::string parent = fs::canonical(t.path()).string();
    const std::string medium = t.MakeDir("medium/docs/more");
    const std::string mediumPath = parent + "/medium";
    t.Write("medium/Readme.txt", "read me\n");
    links.Make("/proc/self", t.path() + "via-proc");
    const auto put = [&](std::string text) {
      for (const auto& [from, to] :
           {std::pair<std::string, std::string>{"GRANDPARENT", fs::path(parent).parent_path()},
            {"MEDIUM", mediumPath},
            {"PARENT", parent}}) {
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) {
          text.replace(at, from.size(), to);
        }
      }
      return text;
    };
    links.Make(put(c.target), mediumPath + "/" + c.at);
    const std::string image = t.path() + "out.iso";
    const Ran r = RunProgram({kExe, mediumPath, image}, t.path());
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string expected = mediumPath + "/" + c.at + ": error: a symbolic link to " + kLq +
                                 put(c.target) + kRq + put(c.said);
    EXPECT_TRUE(Has(r.err, expected)) << "expected: " << expected << "\nstderr:\n" << r.err;
    // Refused at once: nothing of what it leads to was read.
    std::size_t errors = 0;
    for (std::size_t at = 0; (at = r.err.find(": error: ", at)) != std::string::npos; ++at)
      ++errors;
    EXPECT_EQ(errors, 1u) << r.err;
    EXPECT_TRUE(Has(r.err, "refused: 1 thing above cannot go on the disc")) << r.err;
    EXPECT_FALSE(fs::exists(image));
  }
}

// Every path below `dir`, folders and files, relative to it.
std::set<std::string> TreeOf(const std::string& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    out.insert(it->path().lexically_relative(dir).string());
  }
  return out;
}

// A reader's listing as relative paths: "./" or "/" in front, a trailing
// "/" and Joliet's ";1" dropped, the root itself left out.
std::set<std::string> Paths(const std::string& listing) {
  std::set<std::string> out;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("./", 0) == 0) line.erase(0, 2);
    while (!line.empty() && line[0] == '/') line.erase(0, 1);
    while (!line.empty() && line.back() == '/') line.pop_back();
    if (line.size() > 2 && line.compare(line.size() - 2, 2, ";1") == 0)
      line.resize(line.size() - 2);
    if (!line.empty() && line != ".") out.insert(line);
  }
  return out;
}

// isoinfo -l's listing: "Directory listing of /a/b/" and then one line per
// entry, its name after the extent's "]  " ("." and ".." have none).
std::set<std::string> IsoinfoListing(const std::string& listing) {
  std::set<std::string> out;
  std::istringstream lines(listing);
  std::string dir;
  const std::string head = "Directory listing of ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(head, 0) == 0) {
      dir = line.substr(head.size());
      continue;
    }
    const std::size_t at = line.find("]  ");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 3);
    if (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) out.insert((dir + name).substr(1));
  }
  return out;
}

// A medium whose folders go ten deep (ISO 9660 itself holds eight), read
// back by every reader that shares no code with the command: libarchive
// (which desktops' archive managers use) refused it with "Invalid Rockridge
// RE", isoinfo and fuseiso showed a stray folder at the root, while libisofs
// relocated the deep folders. Each reader now gives the folder's own tree.
TEST(ImageCommand, DeepFoldersReadAsTheyAreByEveryReader) {
  TempFolder t;
  std::string deep = "medium";
  for (int level = 1; level <= 10; ++level) {
    deep += "/level " + std::to_string(level);
    if (level == 5) t.Write(deep + "/half way.txt", "five folders down\n");
  }
  t.Write(deep + "/leaf.txt", "ten folders down\n");
  t.Write(deep +
              "/\xC3\x9C"
              "bersicht.txt",
          "also ten down\n");
  t.MakeDir(deep + "/empty");
  t.Write("medium/Readme.txt", "read me\n");
  const std::string medium = t.path() + "medium", image = t.path() + "deep.iso";
  const Ran made = RunProgram({kExe, medium, image}, t.path());
  ASSERT_EQ(made.status, 0) << made.err;
  const std::set<std::string> tree = TreeOf(medium);
  ASSERT_EQ(tree.size(), 15u);
  const std::vector<std::pair<std::string, std::string>> utf8 = {{"LC_ALL", "C.UTF-8"}};

  ASSERT_TRUE(fs::exists(BSDTAR)) << "bsdtar is not installed (scripts/install-deps.sh)";
  const Ran tar = RunProgram({BSDTAR, "-tf", image}, t.path(), false, utf8);
  EXPECT_EQ(tar.status, 0) << tar.err;
  EXPECT_EQ(Paths(tar.out), tree) << "bsdtar -tf:\n" << tar.out;
  const std::string untarred = t.MakeDir("untarred");
  const Ran x = RunProgram({BSDTAR, "-xf", image, "-C", untarred}, t.path(), false, utf8);
  EXPECT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(TreeOf(untarred), tree);
  EXPECT_EQ(ReadFile(untarred + "/" + deep.substr(7) + "/leaf.txt"), "ten folders down\n");

  ASSERT_TRUE(fs::exists(ISOINFO)) << "isoinfo is not installed (scripts/install-deps.sh)";
  const Ran found = RunProgram({ISOINFO, "-R", "-f", "-i", image}, t.path(), false, utf8);
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(Paths(found.out), tree) << "isoinfo -R -f:\n" << found.out;
  const Ran listed = RunProgram({ISOINFO, "-R", "-l", "-i", image}, t.path(), false, utf8);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(IsoinfoListing(listed.out), tree) << "isoinfo -R -l:\n" << listed.out;

  // osirrox, xorriso's extraction, and the Joliet tree that Windows reads.
  const std::string extracted = t.path() + "extracted";
  const Ran osirrox = RunProgram({XORRISO, "-abort_on", "NEVER", "-charset", "UTF-8", "-osirrox",
                                  "on", "-indev", image, "-extract", "/", extracted},
                                 t.path());
  EXPECT_EQ(osirrox.status, 0) << osirrox.err;
  EXPECT_EQ(TreeOf(extracted), tree);
  std::set<std::string> joliet;
  for (const auto& [path, l] : ListTree(image, true, t.path())) {
    if (path != "/") joliet.insert(path.substr(1));
  }
  EXPECT_EQ(joliet, tree);

  // Mounted with fuseiso, as the guide's check of an image does.
  ASSERT_TRUE(fs::exists("/dev/fuse")) << "no /dev/fuse: this machine cannot mount the image";
  ASSERT_TRUE(fs::exists(FUSEISO)) << "fuseiso is not installed (scripts/install-deps.sh)";
  const std::string mnt = t.MakeDir("mnt");
  const Ran mount = RunProgram({FUSEISO, image, mnt}, t.path());
  ASSERT_EQ(mount.status, 0) << mount.err;
  std::set<std::string> mounted;
  for (int tries = 0; tries < 200 && mounted.empty(); ++tries) {
    mounted = TreeOf(mnt);
    if (mounted.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string leaf = ReadFile(mnt + "/" + deep.substr(7) + "/leaf.txt");
  if (RunProgram({FUSERMOUNT, "-u", mnt}, t.path()).status != 0) {
    RunProgram({FUSERMOUNT, "-u", "-z", mnt}, t.path());
  }
  EXPECT_EQ(mounted, tree);
  EXPECT_EQ(leaf, "ten folders down\n");
}

// A folder made afresh: files of two ages (one later than the epoch below),
// a hard link, a symbolic link, folders ten deep and an empty one.
void MakeReproducibleMedium(const std::string& medium, std::int64_t epoch) {
  fs::create_directories(medium + "/docs");
  std::ofstream(medium + "/a.txt") << "the first file\n";
  std::ofstream(medium + "/docs/b.txt") << "a later file\n";
  fs::create_hard_link(medium + "/a.txt", medium + "/hard.txt");
  fs::create_symlink("docs/b.txt", medium + "/link.txt");
  std::string deep = medium;
  for (int i = 0; i < 10; ++i) deep += "/d" + std::to_string(i);
  fs::create_directories(deep);
  std::ofstream(deep + "/deep.txt") << "deep\n";
  fs::create_directories(medium + "/empty");
  // Each time set on the entry itself, a link's own included, never through it.
  const auto set = [](const std::string& path, std::int64_t when) {
    const struct timespec times[2] = {{static_cast<time_t>(when), 0},
                                      {static_cast<time_t>(when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  };
  for (const std::string& path : TreeOf(medium)) set(medium + "/" + path, epoch - 86400 * 400);
  set(medium + "/docs/b.txt", epoch + 3600);
  set(medium, epoch - 86400);
}

// With SOURCE_DATE_EPOCH two images of the same folder are the same bytes,
// made in two processes, of two copies of it (other inodes, other change and
// access times), in two time zones: the volume's times are the epoch, file
// times are clamped to it, and file numbers come from the tree.
TEST(ImageCommand, SourceDateEpochMakesTheSameImage) {
  TempFolder t;
  constexpr std::int64_t kEpoch = 1700000000;  // 2023-11-14 22:13:20 UTC
  MakeReproducibleMedium(t.path() + "one", kEpoch);
  MakeReproducibleMedium(t.path() + "two", kEpoch);
  const std::string epoch = std::to_string(kEpoch);
  const auto make = [&](const std::string& folder, const std::string& image, const char* tz) {
    const Ran r = RunProgram({kExe, "--label", "Reproducible", t.path() + folder, t.path() + image},
                             t.path(), false, {{"SOURCE_DATE_EPOCH", epoch}, {"TZ", tz}});
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadFile(t.path() + image);
  };
  const std::string first = make("one", "1.iso", "UTC0");
  ASSERT_GT(first.size(), 32768u);
  EXPECT_TRUE(first == make("one", "2.iso", "UTC0")) << "the same folder, made again";
  EXPECT_TRUE(first == make("two", "3.iso", "XYZ-9:30")) << "a copy, in another time zone";
  // Made side by side, as on a busy build machine: libisofs's file serial
  // numbers once came out in an order that varied with its threads' timing.
  std::vector<std::string> scratch(6), status(6);
  for (std::size_t i = 0; i < scratch.size(); ++i) {
    scratch[i] = t.MakeDir("side" + std::to_string(i)) + "/";
  }
  std::vector<std::thread> side;
  for (std::size_t i = 0; i < scratch.size(); ++i) {
    side.emplace_back([&, i] {
      const Ran r = RunProgram({kExe, "--label", "Reproducible", t.path() + "one",
                                scratch[i] + "side.iso"},
                               scratch[i], false, {{"SOURCE_DATE_EPOCH", epoch}, {"TZ", "UTC0"}});
      status[i] = std::to_string(r.status) + " " + r.err;
    });
  }
  for (std::thread& s : side) s.join();
  for (std::size_t i = 0; i < scratch.size(); ++i) {
    EXPECT_EQ(status[i].substr(0, 2), "0 ") << status[i];
    EXPECT_TRUE(first == ReadFile(scratch[i] + "side.iso")) << "made side by side, copy " << i;
  }

  // The primary descriptor's creation, modification and effective times: the
  // epoch in UTC; no expiration.
  const std::size_t pvd = 16 * 2048;
  EXPECT_EQ(first.substr(pvd + 813, 17), std::string("2023111422132000") + '\0');
  EXPECT_EQ(first.substr(pvd + 830, 17), std::string("2023111422132000") + '\0');
  EXPECT_EQ(first.substr(pvd + 847, 16), std::string("0000000000000000"));
  EXPECT_EQ(first.substr(pvd + 864, 17), std::string("2023111422132000") + '\0');
  // A file keeps its own time up to the epoch, and a later one is clamped.
  const std::string copy = t.path() + "extracted";
  const Ran x = RunProgram({XORRISO, "-abort_on", "NEVER", "-osirrox", "on", "-indev",
                            t.path() + "1.iso", "-extract", "/", copy},
                           t.path());
  ASSERT_EQ(x.status, 0) << x.err;
  struct stat st {};
  ASSERT_EQ(lstat((copy + "/a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, kEpoch - 86400 * 400);
  ASSERT_EQ(lstat((copy + "/docs/b.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, kEpoch);
  EXPECT_EQ(ReadFile(copy + "/link.txt"), "a later file\n");

  // Without it, the image is made all the same (its times the clock's).
  const Ran plain = RunProgram({kExe, t.path() + "one", t.path() + "4.iso"}, t.path());
  EXPECT_EQ(plain.status, 0) << plain.err;
}

// A SOURCE_DATE_EPOCH that is no time the image can hold stops the command
// before it reads the folder, as reproducible builds ask.
TEST(ImageCommand, AMalformedSourceDateEpochIsAUsageError) {
  TempFolder t;
  t.Write("medium/Readme.txt", "read me\n");
  for (const char* value :
       {"", "soon", "-1", "1.5", "0x10", " 1700000000", "5869584000", "99999999999999999999"}) {
    SCOPED_TRACE(value);
    const Ran r = RunProgram({kExe, t.path() + "medium", t.path() + "out.iso"}, t.path(), false,
                             {{"SOURCE_DATE_EPOCH", value}});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(
        Has(r.err, "SOURCE_DATE_EPOCH=" + std::string(value) + " is not a time the image can hold"))
        << r.err;
    EXPECT_FALSE(Has(r.err, "note: the check had no display")) << "refused before the check";
    EXPECT_FALSE(fs::exists(t.path() + "out.iso"));
  }
  for (const char* value : {"0", "5869583999"}) {
    SCOPED_TRACE(value);
    const Ran r = RunProgram({kExe, t.path() + "medium", t.path() + "out.iso"}, t.path(), false,
                             {{"SOURCE_DATE_EPOCH", value}});
    EXPECT_EQ(r.status, 0) << r.err;
    fs::remove(t.path() + "out.iso");
  }
}

TEST(ImageCommand, UsageAndFoldersItCannotRead) {
  TempFolder t;
  t.Write("medium/Readme.txt", "read me\n");
  t.Write("plain-file", "x");
  const std::string medium = t.path() + "medium", image = t.path() + "out.iso";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;  // on stdout for status 0, else on stderr
  } cases[] = {
      {{}, 2, "give MEDIUM_FOLDER and IMAGE.iso"},
      {{medium}, 2, "give MEDIUM_FOLDER and IMAGE.iso"},
      {{"--bogus", medium, image}, 2, "unknown option --bogus"},
      {{medium, image, "--label"}, 2, "--label needs a value"},
      {{"--label", "A", "--label", "B", medium, image}, 2, "--label given twice"},
      {{"--label", "  ", medium, image}, 2, "--label needs at least one character"},
      {{t.path() + "no-such-folder", image}, 2, "no-such-folder: cannot read this folder"},
      {{t.path() + "plain-file", image}, 2, "plain-file: cannot read this folder"},
      {{medium, ""}, 2, "IMAGE.iso is empty: give the name of the image file to write"},
      {{medium, t.path() + "out/"}, 2, "IMAGE.iso names a folder"},
      {{"/proc/self", image},
       2,
       "the running system's own files (/proc, /sys, /dev) make no medium"},
      {{"--version"}, 0, "brenvale-image " BRENVALE_VERSION "\n"},
      {{"--help"}, 0, "usage: brenvale-image [--label LABEL] [--quiet] MEDIUM_FOLDER IMAGE.iso"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kExe};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Ran r = RunProgram(argv, t.path());
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(Has(c.status == 0 ? r.out : r.err, c.said)) << r.out << r.err;
    EXPECT_FALSE(fs::exists(image));
  }
  const Ran v = RunProgram({kExe, "--version"}, t.path());
  EXPECT_EQ(v.out, "brenvale-image " BRENVALE_VERSION "\n");
}

// What only troubles Windows, and what the checker finds, is said; the image
// is written all the same, with those names in its Joliet tree.
TEST(ImageCommand, WarningsAndFindingsDoNotStopIt) {
  TempFolder t;
  t.Write("medium/setup.ini", "[MainMenu0]\nCaption=Manual\nLink=missing.pdf\n");
  t.Write("medium/CON.txt", "x");
  t.Write("medium/a|b.txt", "x");
  t.Write("medium/Readme.txt", "x");
  t.Write("medium/README.TXT", "y");
  const std::string part(90, 'p');
  t.Write("medium/" + part + "/" + part + "/" + part + "/deep.txt", "x");
  const std::string elsewhere = t.Write("elsewhere/notes.txt", "not on the medium\n");
  fs::create_symlink(elsewhere, t.path() + "medium/notes.txt");
  fs::create_symlink("docs", t.path() + "medium/inner");
  t.Write("medium/docs/in.txt", "x");
  const std::string medium = t.path() + "medium/", image = t.path() + "out.iso";
  const Ran r = RunProgram({kExe, medium, image}, t.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> said = {
      "setup.ini:3: warning: [MainMenu0] Link: " + std::string(kLq) + "missing.pdf" + kRq +
          " names nothing that exists",
      "brenvale-image: note: the check had no display: places, sizes and fitting were not checked",
      medium + "CON.txt: warning: " + kLq + "CON" + kRq + " is the name of a device on Windows",
      medium + "a|b.txt: warning: the name holds " + kLq + "|" + kRq,
      medium + "Readme.txt: warning: differs from " + kLq + "README.TXT" + kRq +
          " only in letter case, which Windows ignores",
      medium + part + "/" + part + "/" + part +
          ": warning: its path on the disc is 275 "
          "characters long with the drive",
      medium + "notes.txt: warning: a symbolic link to " + kLq + elsewhere + kRq +
          ", outside the folder (" + kLq + elsewhere + kRq + "): the disc holds a copy of it",
      medium + "inner: note: a symbolic link to " + kLq + "docs" + kRq,
  };
  for (const std::string& s : said) EXPECT_TRUE(Has(r.err, s)) << s << "\n" << r.err;
  // One warning for the long path, not one more for each thing in it.
  EXPECT_FALSE(Has(r.err, "deep.txt: warning")) << r.err;
  const std::map<std::string, Listed> joliet = ListTree(image, true, t.path());
  for (const char* name : {"/CON.txt", "/a|b.txt", "/Readme.txt", "/README.TXT"}) {
    EXPECT_EQ(joliet.count(name), 1u) << name;
  }
  EXPECT_EQ(joliet.count("/" + part + "/" + part + "/" + part + "/deep.txt"), 1u);
}

TEST(ImageCommand, ProgressForLargeImagesUnlessQuiet) {
  TempFolder t;
  t.Write("medium/Readme.txt", "read me\n");
  const std::string small = t.path() + "small.iso";
  const Ran quietSmall = RunProgram({kExe, t.path() + "medium", small}, t.path());
  ASSERT_EQ(quietSmall.status, 0) << quietSmall.err;
  EXPECT_FALSE(Has(quietSmall.err, "%")) << quietSmall.err;

  const std::string big = t.Write("medium/data.bin", "");
  ASSERT_EQ(truncate(big.c_str(), 70LL << 20), 0);  // sparse, over the 64 MiB
  const std::string image = t.path() + "big.iso";
  const Ran r = RunProgram({kExe, t.path() + "medium", image}, t.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The last progress line: "brenvale-image: 100% (70.N MiB of 70.N MiB)".
  const auto lastProgress = [](const std::string& err) {
    const std::size_t at = err.rfind("brenvale-image: 100% (");
    return at == std::string::npos ? std::string() : err.substr(at, err.find('\n', at) - at);
  };
  const std::string line = lastProgress(r.err);
  ASSERT_EQ(line.size(), std::string("brenvale-image: 100% (70.0 MiB of 70.0 MiB)").size())
      << r.err;
  EXPECT_EQ(line.substr(0, 25), "brenvale-image: 100% (70.") << line;
  EXPECT_EQ(line.substr(26, 11), " MiB of 70.") << line;
  EXPECT_EQ(line.substr(38), " MiB)") << line;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[25])) &&
              std::isdigit(static_cast<unsigned char>(line[37])))
      << line;
  EXPECT_TRUE(Has(r.out, "wrote " + image)) << r.out;
  fs::remove(image);

  const Ran q = RunProgram({kExe, "--quiet", t.path() + "medium", image}, t.path());
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_FALSE(Has(q.err, "%")) << q.err;
  EXPECT_EQ(q.out, "");
  EXPECT_EQ(fs::file_size(image) % 2048, 0u);
  EXPECT_GT(fs::file_size(image), 70u << 20);
}

// Stopped while it writes, by any signal that ends it (SIGPIPE: its output
// piped into "head"), it leaves neither the image nor its partial file.
TEST(ImageCommand, InterruptedLeavesNothing) {
  TempFolder t;
  t.Write("medium/Readme.txt", "read me\n");
  const std::string big = t.Write("medium/data.bin", "");
  ASSERT_EQ(truncate(big.c_str(), 1LL << 30), 0);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string out = t.MakeDir("out") + "/";
    const pid_t pid = fork();
    if (pid == 0) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      signal(sig, SIG_DFL);
      const struct rlimit noCore { 0, 0 };
      setrlimit(RLIMIT_CORE, &noCore);
      execl(kExe.c_str(), kExe.c_str(), "--quiet", (t.path() + "medium").c_str(),
            (out + "image.iso").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Once the partial image has grown a little, stop the program.
    bool growing = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!growing && std::chrono::steady_clock::now() < end) {
      for (const std::string& name : Entries(out)) {
        std::error_code ec;
        growing = growing ||
                  (name.rfind(".image.iso.", 0) == 0 && fs::file_size(out + name, ec) > (1u << 20));
      }
      if (!growing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(growing) << "no partial image beside the output";
    kill(pid, sig);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
    EXPECT_EQ(Entries(out), std::vector<std::string>{});
    fs::remove_all(out);
  }
}

// A file that turns into a named pipe after the survey looked at it stops
// the image with the file named, at once, instead of a read that never ends.
TEST(ImageCommand, AFileThatBecomesAPipeStopsTheImage) {
  TempFolder t;
  t.Write("medium/Readme.txt", "read me\n");
  const std::string big = t.Write("medium/a.bin", "");
  ASSERT_EQ(truncate(big.c_str(), 256LL << 20), 0);
  const std::string late = t.Write("medium/z.txt", "written after a.bin\n");
  const std::string out = t.MakeDir("out") + "/";
  const std::string errPath = t.path() + "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen(errPath.c_str(), "w", stderr);
    execl(kExe.c_str(), kExe.c_str(), "--quiet", (t.path() + "medium").c_str(),
          (out + "image.iso").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  bool writing = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!writing && std::chrono::steady_clock::now() < end) {
    for (const std::string& name : Entries(out)) writing = writing || name[0] == '.';
    if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(writing) << "no partial image beside the output";
  ASSERT_EQ(unlink(late.c_str()), 0);
  ASSERT_EQ(mkfifo(late.c_str(), 0644), 0);
  // Bounded: a read of the pipe would wait for a writer that never comes.
  int st = 0;
  pid_t done = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((done = waitpid(pid, &st, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    FAIL() << "still writing after 60 s";
  }
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
  const std::string err = ReadFile(errPath);
  EXPECT_TRUE(Has(err, late + ": error: a named pipe now, not the file it was")) << err;
  EXPECT_TRUE(Has(err, "nothing written")) << err;
  EXPECT_EQ(Entries(out), std::vector<std::string>{});
}

// An image given a pipe, a socket or a device as its name refuses before it
// reads anything, and the node stays what it was.
TEST(ImageCommand, AnOutputThatIsNoFileIsLeftAsItIs) {
  TempFolder t;
  t.Write("medium/Readme.txt", "read me\n");
  for (const NotAFile& c : NotAFileCases()) {
    SCOPED_TRACE(c.name);
    const std::string out = t.MakeDir("out") + "/", node = out + "image.iso";
    if (!c.make(node)) {
      fs::remove_all(out);
      continue;
    }
    const auto before = NodeOf(node);
    ASSERT_NE(before.first, 0u);
    const Ran r = RunProgram({kExe, t.path() + "medium", node}, t.path());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Has(r.err, "brenvale-image: " + node + ": " + c.kind +
                               ", not a file: give the name of the image file to write"))
        << r.err;
    EXPECT_FALSE(Has(r.err, "note: the check had no display")) << "checked before refusing";
    EXPECT_EQ(NodeOf(node), before);
    EXPECT_EQ(Entries(out), std::vector<std::string>{"image.iso"});
    fs::remove_all(out);
  }
}

}  // namespace
}  // namespace brenvale::test
