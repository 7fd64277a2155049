#include "MenuFixture.h"
#include "menu/Boxes.h"
#include "menu/Link.h"

namespace brenvale::test {
namespace {

using Activation = MenuFixture;
using Strings = std::vector<std::string>;

// The state that activation may change.
struct Snapshot {
  std::string highlighted, setupFile, menuName;
  bool panel;
  Strings captions;
  bool operator==(const Snapshot& o) const {
    return highlighted == o.highlighted && setupFile == o.setupFile && menuName == o.menuName &&
           panel == o.panel && captions == o.captions;
  }
};

class ActivationState : public Activation {
 protected:
  Snapshot Snap() const {
    return {HighlightedCaption(), form->SetupFileName(), form->MenuName(), surface.panelVisible,
            Captions()};
  }
};

const std::string kMenu =
    "[MainMenu0]\nCaption=Doc\nLink=docs\\Read me.txt\nDescription=Read it\n"
    "[MainMenu1]\nCaption=Web\nLink=https://example.org/a b\n"
    "[MainMenu2]\nCaption=Sub\nLink={Tools}\n"
    "[MainMenu3]\nCaption=Empty\nDescription=Nothing behind it\n"
    "[MainMenu4]\nCaption=Brace\nLink={\n"
    "[MainMenu5]\nCaption=Open\nLink={Tools\n"
    "[MainMenu6]\nCaption=Case\nLink={tOOLS}\n"
    "[MainMenu7]\nCaption=Hash\nLink=#\n"
    "[Tools0]\nCaption=Tool\nLink={MainMenu}\n"
    "[Tool0]\nCaption=Cut name\n"
    "[0]\nCaption=Bare zero\n"
    "[Languages]\nDeutsch=de.ini\n";

TEST_F(ActivationState, NothingHighlightedDoesNothing) {
  Start(kMenu);
  const Snapshot before = Snap();
  Press();
  EXPECT_EQ(Snap(), before);
  EXPECT_TRUE(shell.opened.empty());
  EXPECT_EQ(surface.closes, 0);
}

TEST_F(ActivationState, ExitClosesTheWindow) {
  Start(kMenu);
  MoveOverCaption("Exit");
  Key(vkSpace);
  EXPECT_EQ(surface.closes, 1);
}

TEST_F(ActivationState, SubMenuLinks) {
  struct Case {
    const char* caption;
    const char* menuName;
    Strings captions;
  } cases[] = {
      {"Sub", "Tools", {"Tool", "Exit", "Deutsch"}},
      {"Case", "tOOLS", {"Tool", "Exit", "Deutsch"}},
      {"Open", "Tool", {"Cut name", "Exit", "Deutsch"}},  // last character dropped regardless
      {"Brace", "", {"Bare zero", "Exit", "Deutsch"}},
  };
  for (const Case& c : cases) {
    Start(kMenu);
    MoveOverCaption(c.caption);
    Key(vkReturn);
    EXPECT_EQ(form->MenuName(), c.menuName) << c.caption;
    EXPECT_EQ(Captions(), c.captions) << c.caption;
    EXPECT_EQ(HighlightedCaption(), "<none>");
    EXPECT_FALSE(surface.panelVisible);
    EXPECT_EQ(form->SetupFileName(), "setup.ini");
  }
}

TEST_F(ActivationState, LanguageLinks) {
  folder.Write("de.ini", "[Tools0]\nCaption=Werkzeug\n[Languages]\nEnglish=setup.ini\n");
  Start(kMenu);
  Activate("Sub");
  Activate("Deutsch");
  EXPECT_EQ(form->SetupFileName(), "de.ini");
  EXPECT_EQ(form->MenuName(), "Tools");
  EXPECT_EQ(Captions(), (Strings{"Werkzeug", "Exit", "English"}));
  Activate("English");
  EXPECT_EQ(Captions(), (Strings{"Tool", "Exit", "Deutsch"}));
}

TEST_F(ActivationState, HashAloneNamesTheProgramFolderAndGivesAnEmptyMenu) {
  Start(kMenu);
  Activate("Hash");
  EXPECT_EQ(form->SetupFileName(), "");
  EXPECT_EQ(Captions(), (Strings{"Exit"}));
}

TEST_F(ActivationState, LanguageNameIsCutAt255Characters) {
  const std::string name(255, 'n');
  folder.Write(name, "[MainMenu0]\nCaption=Long\n");
  Start("[Languages]\nL=" + name + "IGNORED\n");
  Activate("L");
  EXPECT_EQ(form->SetupFileName(), name);
  EXPECT_EQ(Captions(), (Strings{"Long", "Exit"}));
}

TEST_F(ActivationState, ShellLinkTargetsAndWorkingDirectory) {
  Start(kMenu);
  Activate("Doc");
  Activate("Web");
  ASSERT_EQ(shell.opened.size(), 2u);
  // Put behind the program folder as written (the platform reads its '\');
  // a link with ':' unchanged.
  EXPECT_EQ(shell.opened[0].first, programFolder + "docs\\Read me.txt");
  EXPECT_EQ(shell.opened[1].first, "https://example.org/a b");
  EXPECT_EQ(shell.opened[0].second, programFolder);
  EXPECT_EQ(shell.opened[1].second, programFolder);
}

TEST_F(ActivationState, ShellResultsChooseTheMessage) {
  const std::string target = "docs\\Read me.txt";
  struct Case {
    int result;
    std::string text;  // "" for no box
  } cases[] = {
      {2, "Unable to find file:\r"},
      {3, "Unable to find file:\r"},
      {11, "File is corrupt:\r"},
      {kNoTerminal, "This script needs a terminal window, and none was found:\r"},
      {0, "An error 0 occured while executing \r"},
      {5, "An error 5 occured while executing \r"},
      {31, "An error 31 occured while executing \r"},
      {32, "An error 32 occured while executing \r"},
      {33, ""},
      {42, ""},
  };
  for (const Case& c : cases) {
    Start(kMenu);
    shell.result = c.result;
    MoveOverCaption("Doc");
    const Snapshot before = Snap();
    Press();
    // Whatever the result, the entry stays highlighted with its description.
    EXPECT_EQ(Snap(), before);
    if (c.text.empty()) {
      EXPECT_TRUE(surface.errorBoxes.empty()) << c.result;
    } else {
      ASSERT_EQ(surface.errorBoxes.size(), 1u) << c.result;
      // The message shows the target as written, behind the program folder.
      EXPECT_EQ(surface.errorBoxes[0], c.text + programFolder + target);
    }
    surface.errorBoxes.clear();
  }
}

// The boxes speak the menu's language: every word is a [Dictionary] key, and
// the carriage return, the colon and the target stay where they are.
TEST_F(ActivationState, BoxesTakeTheirWordsFromTheDictionary) {
  const std::string items =
      "[MainMenu0]\nCaption=Doc\nLink=docs\\a.txt\n[MainMenu1]\nCaption=Empty\n";
  const std::string german =
      "[Dictionary]\nError=Fehler\nOK=Schlie\xDF" "en\nUnable to find file=Datei nicht gefunden\n"
      "File is corrupt=Datei besch\xE4" "digt\n"
      "An error %d occured while executing=Fehler %d beim Ausf\xFChren von\n"
      "Range check error=Bereichsfehler\n"
      "This script needs a terminal window, and none was found="
      "Dieses Skript braucht ein Terminalfenster, es wurde keins gefunden\n";
  const std::string target = programFolder + "docs\\a.txt";
  struct Case {
    const char* name;
    std::string dictionary;
    int result;
    std::string caption, text, button, rangeText;
  } cases[] = {
      {"no dictionary", "", 2, "Error", "Unable to find file:\r", "OK", "Range check error."},
      {"German, not found", german, 3, "Fehler", "Datei nicht gefunden:\r", "Schlie\xC3\x9F" "en",
       "Bereichsfehler."},
      {"German, corrupt", german, 11, "Fehler", "Datei besch\xC3\xA4" "digt:\r",
       "Schlie\xC3\x9F" "en", "Bereichsfehler."},
      {"German, no terminal", german, kNoTerminal, "Fehler",
       "Dieses Skript braucht ein Terminalfenster, es wurde keins gefunden:\r",
       "Schlie\xC3\x9F" "en", "Bereichsfehler."},
      {"German, other", german, 31, "Fehler", "Fehler 31 beim Ausf\xC3\xBChren von \r",
       "Schlie\xC3\x9F" "en", "Bereichsfehler."},
      // Keys in any letter case; an empty text is no text.
      {"lower-case keys, empty texts", "[Dictionary]\nerror=Erreur\nok=\nrange check error=\n", 2,
       "Erreur", "Unable to find file:\r", "OK", "Range check error."},
      // A translated text is no format: only "%d" is the code, wherever and
      // however often it stands; a text that ends in a full stop gets none more.
      {"format characters", "[Dictionary]\nAn error %d occured while executing=%s%n%%d %x %d|%d%\n"
       "Range check error=Fehler %s.\n", 0, "Error", "%s%n%%d %x 0|0% \r", "OK", "Fehler %s."},
      {"no code in the text", "[Dictionary]\nAn error %d occured while executing=Kaputt\n", 5,
       "Error", "Kaputt \r", "OK", "Range check error."},
  };
  for (const Case& c : cases) {
    surface.errorBoxes.clear();
    surface.errorBoxWords.clear();
    surface.appErrorBoxes.clear();
    surface.appErrorButtons.clear();
    Start(items + c.dictionary);
    shell.result = c.result;
    Activate("Doc");
    Activate("Empty");
    ASSERT_EQ(surface.errorBoxes.size(), 1u) << c.name;
    EXPECT_EQ(surface.errorBoxes[0], c.text + target) << c.name;
    EXPECT_EQ(surface.errorBoxWords[0], std::make_pair(c.caption, c.button)) << c.name;
    EXPECT_EQ(surface.appErrorBoxes, Strings{c.rangeText}) << c.name;
    EXPECT_EQ(surface.appErrorButtons, Strings{c.button}) << c.name;
  }
}

TEST_F(ActivationState, BoxWordsComeFromTheSetupFileOnScreen) {
  // A titled menu reads no dictionary for its layout; its boxes still speak
  // its language, and a switch to another file brings that file's words.
  folder.Write("fr.ini",
               "[MainMenu0]\nCaption=Doc\nLink=x\nTitle=T\n[Dictionary]\nError=Erreur\n");
  Start(
      "[MainMenu0]\nCaption=Doc\nLink=x\nTitle=T\n[MainMenu1]\nCaption=Fr\nLink=#fr.ini\n"
      "[Dictionary]\nError=Fehler\n");
  EXPECT_EQ(form->DictionaryReads(), 0);
  shell.result = 2;
  Activate("Doc");
  Activate("Fr");
  Activate("Doc");
  ASSERT_EQ(surface.errorBoxWords.size(), 2u);
  EXPECT_EQ(surface.errorBoxWords[0].first, "Fehler");
  EXPECT_EQ(surface.errorBoxWords[1].first, "Erreur");
  // Read once per setup file, as for the Exit entry.
  EXPECT_EQ(form->DictionaryReads(), 2);
}

TEST_F(ActivationState, MessageNamesTheTargetAsTheShellWasHandedIt) {
  shell.slashes = true;
  Start("[MainMenu0]\nCaption=Doc\nLink=docs\\Manual.html\n");
  shell.result = 2;
  Activate("Doc");
  ASSERT_EQ(surface.errorBoxes.size(), 1u);
  EXPECT_EQ(surface.errorBoxes[0], "Unable to find file:\r" + programFolder + "docs/Manual.html");
  // What the shell was given is the link as written.
  EXPECT_EQ(shell.opened[0].first, programFolder + "docs\\Manual.html");
}

TEST(WithCode, OnlyPercentDIsTheCode) {
  const struct {
    const char* text;
    int code;
    const char* shown;
  } cases[] = {
      {"An error %d occured while executing", 31, "An error 31 occured while executing"},
      {"%d%d", 0, "00"},
      {"%s %n %x %%", 5, "%s %n %x %%"},
      {"%%d", 7, "%%d"},
      {"%%%d", 7, "%%7"},
      {"100%% %d", 3, "100%% 3"},
      {"ends in %", 2, "ends in %"},
      {"%D %i", 2, "%D %i"},
      {"", 32, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithCode(c.text, c.code), c.shown) << c.text;
}

TEST_F(ActivationState, MessageShowsFolderAndLinkEachInItsOwnEncoding) {
  // The folder is the file system's UTF-8; the link was written in Windows-1252.
  programFolder = "/media/Stick \xC3\x9C\xE2\x82\xAC/";
  Start(
      "[MainMenu0]\nCaption=Doc\nLink=docs\\\xDC"
      "bersicht \x80.pdf\n");
  shell.result = 2;
  Activate("Doc");
  ASSERT_EQ(surface.errorBoxes.size(), 1u);
  EXPECT_EQ(surface.errorBoxes[0],
            "Unable to find file:\r/media/Stick \xC3\x9C\xE2\x82\xAC/docs\\\xC3\x9C"
            "bersicht "
            "\xE2\x82\xAC.pdf");
  // The shell still receives the bytes as written.
  EXPECT_EQ(shell.opened[0].first, programFolder +
                                       "docs\\\xDC"
                                       "bersicht \x80.pdf");
}

TEST_F(ActivationState, EmptyLinkShowsTheRangeErrorEveryTimeAndChangesNothing) {
  Start(kMenu);
  MoveOverCaption("Empty");
  const Snapshot before = Snap();
  EXPECT_TRUE(surface.panelVisible);
  Press();
  Key(vkReturn);
  EXPECT_EQ(surface.appErrorBoxes, (Strings{"Range check error.", "Range check error."}));
  EXPECT_EQ(Snap(), before);
  EXPECT_TRUE(shell.opened.empty());
}

TEST_F(ActivationState, PressActsOnTheHighlightedLabelNotTheOneUnderThePointer) {
  Start(kMenu);
  MoveOverCaption("Doc");
  Key(vkTab);  // now "Web" is highlighted while the pointer rests on "Doc"
  Press();
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0].first, "https://example.org/a b");
}

TEST_F(ActivationState, DoubleClickOnASubMenuActsOnTheNewMenusHighlight) {
  Start(kMenu);
  MoveOverCaption("Sub");
  Press();
  Press();  // nothing is highlighted in the new menu
  EXPECT_EQ(form->MenuName(), "Tools");
  EXPECT_TRUE(shell.opened.empty());
}

TEST_F(ActivationState, HotspotOpensTheWebSiteWithoutWorkingDirectory) {
  Start(kMenu);
  form->Dispatch([&] { form->Shape1MouseUp(); });
  shell.result = 0;
  form->Dispatch([&] { form->Shape1MouseUp(); });
  ASSERT_EQ(shell.opened.size(), 2u);
  EXPECT_EQ(shell.opened[0], (std::pair<std::string, std::string>{"https://example.org/", ""}));
  EXPECT_TRUE(surface.errorBoxes.empty());
}

// What one item does on each platform when its section gives Link and
// LinuxLink: the Linux launcher reads LinuxLink where it is there and not
// empty, the Windows launcher (no platform key) never reads it.
TEST_F(ActivationState, LinuxLinkStandsInForLinkOnLinuxOnly) {
  struct Case {
    const char* keys;     // the item section's lines after its Caption
    const char* linux;    // what activation does there: "open TARGET", "menu NAME",
    const char* windows;  // "file NAME" (a setup file switch) or "range error"
  } cases[] = {
      {"Link=setup.exe\nLinuxLink=install.sh\n", "open /media/disc/install.sh",
       "open /media/disc/setup.exe"},
      {"LinuxLink=install.sh\nLink=setup.exe\n", "open /media/disc/install.sh",
       "open /media/disc/setup.exe"},
      // Empty, blank or an empty pair of quotes: Link it is, on Linux too.
      {"Link=setup.exe\nLinuxLink=\n", "open /media/disc/setup.exe", "open /media/disc/setup.exe"},
      {"Link=setup.exe\nLinuxLink=   \n", "open /media/disc/setup.exe",
       "open /media/disc/setup.exe"},
      {"Link=setup.exe\nLinuxLink=\"\"\n", "open /media/disc/setup.exe",
       "open /media/disc/setup.exe"},
      // With no Link, Windows has the empty link's error.
      {"LinuxLink=install.sh\n", "open /media/disc/install.sh", "range error"},
      {"Link=\nLinuxLink=install.sh\n", "open /media/disc/install.sh", "range error"},
      {"Link=setup.exe\n", "open /media/disc/setup.exe", "open /media/disc/setup.exe"},
      // Every form of a link, by the same rules as Link.
      {"Link=setup.exe\nLinuxLink={Tools}\n", "menu Tools", "open /media/disc/setup.exe"},
      {"Link={Tools}\nLinuxLink=tools/run.sh\n", "open /media/disc/tools/run.sh", "menu Tools"},
      {"Link=setup.exe\nLinuxLink=#linux.ini\n", "file linux.ini", "open /media/disc/setup.exe"},
      {"Link=setup.exe\nLinuxLink=https://example.org/linux\n", "open https://example.org/linux",
       "open /media/disc/setup.exe"},
      {"Link=D:\\setup.exe\nLinuxLink=/opt/tool:2/run\n", "open /opt/tool:2/run",
       "open D:\\setup.exe"},
      {"Link=setup.exe\nLinuxLink=tools\\run.sh\n", "open /media/disc/tools\\run.sh",
       "open /media/disc/setup.exe"},
      // Key names ignore letter case, and the first of two keys counts.
      {"Link=setup.exe\nlinuxlink=install.sh\n", "open /media/disc/install.sh",
       "open /media/disc/setup.exe"},
      {"Link=setup.exe\nLinuxLink=first.sh\nLinuxLink=second.sh\n", "open /media/disc/first.sh",
       "open /media/disc/setup.exe"},
  };
  for (const Case& c : cases) {
    for (const bool onLinux : {true, false}) {
      SCOPED_TRACE(std::string(c.keys) + (onLinux ? "on Linux" : "on Windows"));
      platformLinkKey = onLinux ? std::string(kLinuxLinkKey) : std::string();
      shell.opened.clear();
      surface.appErrorBoxes.clear();
      Start(std::string("[MainMenu0]\nCaption=Install\n") + c.keys +
            "[Tools0]\nCaption=Tool\nLink={MainMenu}\n[Languages]\nEnglish=setup.ini\n");
      Activate("Install");
      std::string did;
      if (!shell.opened.empty()) {
        did = "open " + shell.opened.back().first;
      } else if (!surface.appErrorBoxes.empty()) {
        did = surface.appErrorBoxes.back() == "Range check error." ? "range error" : "?";
      } else if (form->SetupFileName() != "setup.ini") {
        did = "file " + form->SetupFileName();
      } else {
        did = "menu " + form->MenuName();
      }
      EXPECT_EQ(did, onLinux ? c.linux : c.windows);
    }
  }
}

TEST_F(ActivationState, LanguageLinesTakeNoPlatformKey) {
  // A language named LinuxLink is a language like any other, on Linux too.
  platformLinkKey = std::string(kLinuxLinkKey);
  Start(
      "[MainMenu0]\nCaption=A\nLink=a.txt\n[Languages]\nLinuxLink=linux.ini\nEnglish=setup.ini\n");
  EXPECT_EQ(ItemOf("LinuxLink").Link, "#linux.ini");
  EXPECT_EQ(ItemOf("English").Link, "#setup.ini");
  Activate("LinuxLink");
  EXPECT_EQ(form->SetupFileName(), "linux.ini");
}

TEST(AppErrorText, FullStopRule) {
  EXPECT_EQ(AppErrorText("Range check error"), "Range check error.");
  EXPECT_EQ(AppErrorText("Done."), "Done.");
  EXPECT_EQ(AppErrorText("Why?"), "Why?.");
  EXPECT_EQ(AppErrorText("a-"), "a-");  // '-' is below '.'
  EXPECT_EQ(AppErrorText(""), "");
}

}  // namespace
}  // namespace brenvale::test
