/*
 * Feeds setup texts to the form and checks which menu results: which sections become items, where
 * titles, links and the word for Exit come from, and when the file and its dictionary are read
 * again. Start loads the first menu, Activate moves on from it as a user would, and Captions shows
 * the labels in order. The tests on DiskLoading read real files and are built only outside
 * Windows; the others use the fixture's own folder object.
 */
#ifndef _WIN32
#include <filesystem>
#endif

#include "MenuFixture.h"

namespace brenvale::test {
namespace {

using Loading = MenuFixture;
#ifndef _WIN32
using DiskLoading = DiskMenuFixture;
#endif
using Strings = std::vector<std::string>;

// Items are looked up by counting from 0 and stop at the first number without a section. There is
// no 2 here, so "Three" is never reached, and "02" does not stand in for it.
TEST_F(Loading, NumberingMustBeUnbrokenAndWithoutLeadingZeros) {
  Start(
      "[MainMenu0]\nCaption=Zero\n[MainMenu1]\nCaption=One\n[MainMenu3]\nCaption=Three\n"
      "[MainMenu02]\nCaption=LeadingZero\n");
  EXPECT_EQ(Captions(), (Strings{"Zero", "One", "Exit"}));
}

TEST_F(Loading, WithoutSectionZeroTheMenuIsEmpty) {
  Start("[MainMenu1]\nCaption=One\n");
  EXPECT_EQ(Captions(), (Strings{"Exit"}));
}

// Blanks and an empty pair of quotes count as no caption. The title beside such a caption must be
// ignored too: had "Lost" been read, the menu would have taken the titled layout and shown no
// Exit.
TEST_F(Loading, AnEmptyCaptionEndsTheMenuAndItsTitleIsNotRead) {
  for (const char* caption : {"", "   ", "\"\"", "''"}) {
    Start(std::string("[MainMenu0]\nCaption=A\n[MainMenu1]\nCaption=") + caption +
          "\nTitle=Lost\nLink=x\n[MainMenu2]\nCaption=C\n");
    EXPECT_EQ(Captions(), (Strings{"A", "Exit"})) << caption;
  }
  Start("[MainMenu0]\nLink=x\nTitle=T\n[MainMenu1]\nCaption=B\n");
  EXPECT_EQ(Captions(), (Strings{"Exit"}));
}

// An empty title is passed over, and the first one with text wins whichever item it stands in. The
// missing Exit shows that the titled layout was chosen.
TEST_F(Loading, FirstNonEmptyTitleSelectsTheTitledLayout) {
  Start(
      "[MainMenu0]\nCaption=A\nTitle=\n[MainMenu1]\nCaption=B\nTitle=First\n"
      "[MainMenu2]\nCaption=C\nTitle=Second\n");
  EXPECT_EQ(Captions(), (Strings{"First", "A", "B", "C"}));
}

// The list has six records, three items and then three languages; Exit is a label without one.
// Repeated language names keep their own entries, but each value is looked up by name without
// regard to case, so the last entry gets the first one's file.
TEST_F(Loading, ItemListHoldsItemsThenLanguagesWithValuesFoundByName) {
  Start(
      "[MainMenu0]\nCaption=A\nLink=a.txt\nDescription=About A\n"
      "[MainMenu1]\ncaption=B\nLINK={Sub}\n[MainMenu2]\nCaption=C\n"
      "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\nenglish=other.ini\n");
  const auto& list = form->ItemList();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0].Caption, "A");
  EXPECT_EQ(list[0].Item->Link, "a.txt");
  EXPECT_EQ(list[0].Item->Description, "About A");
  EXPECT_EQ(list[1].Item->Link, "{Sub}");
  EXPECT_EQ(list[2].Item->Link, "");
  EXPECT_EQ(list[3].Item->Link, "#setup.ini");
  EXPECT_EQ(list[4].Item->Link, "#de.ini");
  // Differs from the first only in letter case: it switches to the first's file.
  EXPECT_EQ(list[5].Item->Link, "#setup.ini");
  EXPECT_EQ(list[5].Item->Description, "");
  EXPECT_EQ(Captions(), (Strings{"A", "B", "C", "Exit", "English", "Deutsch", "english"}));
}

TEST_F(Loading, MissingEmptyOrUnreadableSetupFileGivesTheExitEntryAlone) {
  Start();  // no setup.ini at all
  EXPECT_EQ(Captions(), (Strings{"Exit"}));
  EXPECT_EQ(form->MenuName(), "MainMenu");
  Start("");
  EXPECT_EQ(Captions(), (Strings{"Exit"}));
}

#ifndef _WIN32
// The link's "lang\de.ini" has to find "Lang/DE.INI" on a file system that tells case apart. The
// form still reports the name as the link spelled it.
TEST_F(DiskLoading, SetupFileNameIsFoundIgnoringCaseAndBackslashes) {
  disk.Write("Lang/DE.INI", "[MainMenu0]\nCaption=Deutsch\n");
  Start("[MainMenu0]\nCaption=English\n[Languages]\nDE=lang\\de.ini\n");
  Activate("DE");
  EXPECT_EQ(form->SetupFileName(), "lang\\de.ini");
  EXPECT_EQ(Captions(), (Strings{"Deutsch", "Exit"}));
}
#endif

// Three loads make two dictionary reads: the word is kept while the menu reloads from the same
// setup file and is dropped by a language switch.
TEST_F(Loading, DictionaryIsReadOncePerSetupFile) {
  Start(
      "[MainMenu0]\nCaption=A\nLink={MainMenu}\n[Dictionary]\nexit=Quit\n"
      "[Languages]\nSame=setup.ini\n");
  EXPECT_EQ(Captions().back(), "Same");
  EXPECT_EQ(form->Labels()[1].Caption, "Quit");
  EXPECT_EQ(form->DictionaryReads(), 1);

  // An edit shows in the items at the next load, but not in the dictionary...
  folder.Write("setup.ini",
               "[MainMenu0]\nCaption=A2\nLink={MainMenu}\n[Dictionary]\n"
               "Exit=Leave\n[Languages]\nSame=setup.ini\n");
  Activate("A");
  EXPECT_EQ(Captions(), (Strings{"A2", "Quit", "Same"}));
  EXPECT_EQ(form->DictionaryReads(), 1);
  // ...until a switch, even to the same file, drops the cache.
  Activate("Same");
  EXPECT_EQ(Captions(), (Strings{"A2", "Leave", "Same"}));
  EXPECT_EQ(form->DictionaryReads(), 2);
}

// The titled layout has no Exit to translate, so the dictionary is left unread.
TEST_F(Loading, DictionaryIsNotReadForTitledMenus) {
  Start("[MainMenu0]\nCaption=A\nTitle=T\n[Dictionary]\nExit=Quit\n");
  EXPECT_EQ(form->DictionaryReads(), 0);
}

// A missing section, a missing key, an empty value and a pair of quotes all fall back to the
// untranslated word.
TEST_F(Loading, EmptyDictionaryEntryShowsExit) {
  for (const char* dict :
       {"", "[Dictionary]\n", "[Dictionary]\nExit=\n", "[Dictionary]\nExit=\"\"\n"}) {
    Start(std::string("[MainMenu0]\nCaption=A\n") + dict);
    EXPECT_EQ(Captions(), (Strings{"A", "Exit"})) << dict;
  }
}

// The dictionary is the section's key list, which ends at 16,384 bytes: a
// word whose name ends the list to its last byte is translated; one byte
// further, its name is cut short and the word shows as it is.
TEST_F(Loading, DictionaryWordAtTheEndOfTheKeyList) {
  // Each filler name takes nine characters and a terminator, so 1,637 of them fill 16,370 bytes;
  // values do not count. A pad of 7 and its terminator bring that to 16,378, and "Exit" with its
  // own terminator ends at 16,383, one byte short of the limit.
  auto dictionary = [](std::size_t pad) {
    std::string d = "[Dictionary]\n";
    for (int i = 0; i < 1637; ++i) d += "w" + std::to_string(1000000 + i) + "x=v\n";  // 10 bytes
    return d + std::string(pad, 'p') + "=v\nExit=Quit\n";
  };
  Start("[MainMenu0]\nCaption=A\n" + dictionary(7));  // "Exit" fills bytes 16,379 to 16,383
  EXPECT_EQ(Captions(), (Strings{"A", "Quit"}));
  Start("[MainMenu0]\nCaption=A\n" + dictionary(8));  // one past: "Exi"
  EXPECT_EQ(Captions(), (Strings{"A", "Exit"}));
}

// The switch changes the file but not the menu, so the French file is entered at its own [Sub0].
// That file has no [MainMenu0]: falling back to the main menu would show Exit and the language
// alone.
TEST_F(Loading, SwitchKeepsTheMenuName) {
  folder.Write("fr.ini", "[Sub0]\nCaption=Sous-menu\n[Languages]\nEnglish=setup.ini\n");
  Start(
      "[MainMenu0]\nCaption=Go\nLink={Sub}\n[Sub0]\nCaption=Submenu\n"
      "[Languages]\nFrancais=fr.ini\n");
  Activate("Go");
  EXPECT_EQ(form->MenuName(), "Sub");
  Activate("Francais");
  EXPECT_EQ(form->MenuName(), "Sub");
  EXPECT_EQ(form->SetupFileName(), "fr.ini");
  EXPECT_EQ(Captions(), (Strings{"Sous-menu", "Exit", "English"}));
}

TEST_F(Loading, LoadingTwiceGivesTheSameMenuAndReleasesTheFirst) {
  Start("[MainMenu0]\nCaption=A\nLink={MainMenu}\n[Languages]\nX=setup.ini\n");
  const Strings before = Captions();
  Activate("A");
  EXPECT_EQ(Captions(), before);
  // One item and one language: the second load replaces the records instead of adding to them.
  EXPECT_EQ(form->ItemList().size(), 2u);
  EXPECT_EQ(surface.Alive().size(), 3u);
}

TEST_F(Loading, HostileSetupFilesGiveAMenuAndNoCrash) {
  std::string random;
  unsigned x = 12345;
  // The generator starts from a fixed number and its unsigned arithmetic wraps by definition, so
  // the bytes are the same on each run and a failure can be repeated.
  for (int i = 0; i < 200000; ++i) random += static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  // The second text is given an explicit length because a plain literal would end at its first
  // NUL. The third has a caption of 10 MiB.
  const std::vector<std::string> files = {
      random,
      std::string("[MainMenu0]\nCaption=A\0B\nLink=\0\n\0\0\0", 30),
      "[MainMenu0]\nCaption=" + std::string(10 << 20, 'w'),
  };
  for (const std::string& bytes : files) {
    Start(bytes);
    EXPECT_FALSE(form->Navigation().empty());
    EXPECT_EQ(form->Labels().back().Caption.size() <= kMaxValueBytes, true);
  }
}

#ifndef _WIN32
TEST_F(DiskLoading, SetupFileThatIsNoReadableFileGivesTheExitEntryAlone) {
  // A folder where the setup file should be.
  disk.MakeDir("setup.ini");
  Start();
  EXPECT_EQ(Captions(), (Strings{"Exit"}));
  // A file whose read fails, as on a scratched disc.
  std::filesystem::remove(disk.path() + "setup.ini");
  // On Linux this file opens, but reading from its start fails because nothing is mapped at
  // address 0. That reaches the path for a failed read, not the one for a missing file.
  std::filesystem::create_symlink("/proc/self/mem", disk.path() + "setup.ini");
  Start();
  EXPECT_EQ(Captions(), (Strings{"Exit"}));
  // The failure stays silent: the user gets the bare menu and no error box.
  EXPECT_TRUE(surface.appErrorBoxes.empty());
}
#endif

#ifndef _WIN32
// Going back to the same menu reads the file again, so nothing parsed from the earlier text may be
// reused for the items.
TEST_F(DiskLoading, EditsOnDiskShowAtTheNextLoad) {
  Start("[MainMenu0]\nCaption=Before\nLink={MainMenu}\n");
  disk.Write("setup.ini", "[MainMenu0]\nCaption=After\nLink={MainMenu}\n");
  Activate("Before");
  EXPECT_EQ(Captions(), (Strings{"After", "Exit"}));
}
#endif

// Counts the reads it passes on, and can hand out another file from then on.
class CountingSource : public SetupSource {
 public:
  // Keeps a reference, so the wrapped source must outlive this object.
  explicit CountingSource(SetupSource& inner) : inner_(inner) {}
  std::shared_ptr<const IniFile> Read(const std::string& name) override {
    ++reads;
    return inner_.Read(name);
  }
  int reads = 0;

 private:
  SetupSource& inner_;
};

// Items, dictionary and languages all come from a single read, so a file that changes during a
// load cannot give a menu mixed from two versions.
TEST_F(Loading, OneLoadReadsTheSetupFileOnceAndTranslatesFromThatRead) {
  CountingSource counting(folder);
  // Has to be set before Start, so that the form loads through the counter.
  setupFiles = &counting;
  // Written straight to the folder, because Start is called below without a text of its own.
  folder.Write("setup.ini", "[MainMenu0]\nCaption=A\n[Dictionary]\nExit=Quit\n[Languages]\nEn=x\n");
  Start();
  EXPECT_EQ(counting.reads, 1);
  EXPECT_EQ(Captions(), (Strings{"A", "Quit", "En"}));
  EXPECT_EQ(form->DictionaryReads(), 1);
}

}  // namespace
}  // namespace brenvale::test
