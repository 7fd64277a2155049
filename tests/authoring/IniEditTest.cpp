// SetIniValue: the line the profile functions read is the one changed, and
// every other byte of the file stays.
#include <gtest/gtest.h>

#include "authoring/IniEdit.h"
#include "menu/IniFile.h"

namespace brenvale {
namespace {

// Makes the bytes of a UTF-16 file: the mark FF FE, then the low byte of a code unit before its
// high byte. U+00DC becomes DC 00. A character above U+FFFF would pass as its two surrogate units.
std::string Utf16Le(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t u : text) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// Every header form that IniFile reads as [autorun]: the one section is
// edited, and no second one appears.
TEST(IniEdit, EveryHeaderFormOfTheSectionEditsThatSection) {
  // Where the key exists its whole line is replaced, so indentation, blanks around '=' and the old
  // spelling of the key go: "  ICON\t=  old.ico  " becomes "icon=new.exe,0". Where it is missing,
  // the new line follows the last filled line of the section, ahead of blank lines before the next
  // header. The added line takes the line end in use, LF or a lone CR too, and CRLF where the file
  // has none.
  const struct {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"plain", "[autorun]\r\nicon=old.ico\r\n", "[autorun]\r\nicon=new.exe,0\r\n"},
      {"letter case", "[AutoRun]\r\nIcon=old.ico\r\n", "[AutoRun]\r\nicon=new.exe,0\r\n"},
      {"blanks inside the brackets", "[ AutoRun ]\r\nicon=old.ico\r\nlabel=Disc\r\n",
       "[ AutoRun ]\r\nicon=new.exe,0\r\nlabel=Disc\r\n"},
      {"tabs and blanks around the header", " \t[\tAUTORUN\t] \r\nopen=setup.exe\r\n",
       " \t[\tAUTORUN\t] \r\nopen=setup.exe\r\nicon=new.exe,0\r\n"},
      {"text after the closing bracket", "[autorun] ; Windows reads this\nicon = old.ico\n",
       "[autorun] ; Windows reads this\nicon=new.exe,0\n"},
      {"blanks around the key", "[autorun]\r\n  ICON\t=  old.ico  \r\n",
       "[autorun]\r\nicon=new.exe,0\r\n"},
      {"after other sections",
       "[Content]\r\nicon=kept\r\n\r\n[ autorun ]\r\nopen=a.exe\r\n\r\n[x]\r\n",
       "[Content]\r\nicon=kept\r\n\r\n[ autorun ]\r\nopen=a.exe\r\nicon=new.exe,0\r\n\r\n[x]\r\n"},
      {"a repeated header, which the reader passes over",
       "[autorun]\r\nopen=a.exe\r\n[AUTORUN]\r\nicon=second.ico\r\n",
       "[autorun]\r\nopen=a.exe\r\nicon=new.exe,0\r\n[AUTORUN]\r\nicon=second.ico\r\n"},
      {"a '[' line without ']' is no header", "[autorun]\r\n[broken\r\nicon=old.ico\r\n",
       "[autorun]\r\n[broken\r\nicon=new.exe,0\r\n"},
      {"a header without a name is another section", "[autorun]\r\nopen=a.exe\r\n[]\r\nicon=x\r\n",
       "[autorun]\r\nopen=a.exe\r\nicon=new.exe,0\r\n[]\r\nicon=x\r\n"},
      {"[autorunx] is another section", "[autorunx]\r\nicon=old.ico\r\n",
       "[autorunx]\r\nicon=old.ico\r\n[autorun]\r\nicon=new.exe,0\r\n"},
      {"no section, last line unended", "; nothing",
       "; nothing\r\n[autorun]\r\nicon=new.exe,0\r\n"},
      {"empty", "", "[autorun]\r\nicon=new.exe,0\r\n"},
      {"the key twice: the later one goes", "[autorun]\nicon=a.ico\nlabel=L\nIcon=b.ico\n",
       "[autorun]\nicon=new.exe,0\nlabel=L\n"},
      {"a header alone on an unended last line", "[autorun]", "[autorun]\r\nicon=new.exe,0\r\n"},
      {"lone CR line ends, and a comment kept", "[autorun]\ropen=a.exe\r;note\ricon=old\r",
       "[autorun]\ropen=a.exe\r;note\ricon=new.exe,0\r"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[autorun]\r\nlabel=\xC3\x9C\r\n",
       "\xEF\xBB\xBF[autorun]\r\nlabel=\xC3\x9C\r\nicon=new.exe,0\r\n"},
      {"UTF-16, as Notepad's Unicode", Utf16Le(u"[ AutoRun ]\r\nlabel=\u00DC\r\nicon=o\r\n"),
       Utf16Le(u"[ AutoRun ]\r\nlabel=\u00DC\r\nicon=new.exe,0\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The section is asked for by the constant here and by a literal in the read below, so the two
    // spellings have to name the same section.
    const std::string after = SetIniValue(c.before, kAutorunSection, "icon", "new.exe,0");
    // Comparing the whole file, not just the value, is what shows that comments, other sections,
    // the byte-order mark and the encoding came through unchanged.
    EXPECT_EQ(after, c.after);
    // Read back as the launcher and Windows read it.
    EXPECT_EQ(IniFile::Parse(after).ReadString("autorun", "icon"), "new.exe,0");
  }
}

// Setting a value twice gives the same file as setting it once.
TEST(IniEdit, SettingAgainChangesOnlyThatLine) {
  // The section has no icon key yet, so this first call takes the path that adds a line. The two
  // calls below get its result and take the path that replaces one.
  const std::string once =
      SetIniValue("[a]\r\nk=1\r\n[ AUTORUN ]\r\nopen=x\r\n", "autorun", "icon", "one");
  // Equal bytes mean that no second icon line was added and no line end grew.
  EXPECT_EQ(SetIniValue(once, "autorun", "icon", "one"), once);
  // The key k in [a] and the line open=x stay as they were; just the value after "icon=" differs
  // from the first result.
  EXPECT_EQ(SetIniValue(once, "autorun", "icon", "two"),
            "[a]\r\nk=1\r\n[ AUTORUN ]\r\nopen=x\r\nicon=two\r\n");
}

}  // namespace
}  // namespace brenvale
