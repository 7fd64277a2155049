// UTF-8 as every part of the system reads and writes it. A sequence is valid
// only in its shortest form, only below U+110000, never for a UTF-16
// surrogate (U+D800 to U+DFFF) and never cut short: so a name or a title
// passes a check in exactly one spelling, and what a decoder accepts, an
// encoder could have written. Text in another encoding is read as Windows-1252,
// the code page setup files and brands were usually written in. Pure
// functions over bytes: no locale plays a part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brenvale {

// The byte count of the valid sequence that starts at s[at] (at < s.size()),
// or 0 where none starts there.
std::size_t Utf8Length(std::string_view s, std::size_t at);
bool IsValidUtf8(std::string_view bytes);

// One character read at s[at] (at < s.size()): its code point and bytes, or
// U+FFFD and one byte where no valid sequence starts there, as a toolkit shows it.
struct Utf8Char {
  char32_t cp = 0;
  std::size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view s, std::size_t at);
std::u32string CodePoints(std::string_view utf8);

// Where the character that ends just before `end` begins (0 < end <=
// s.size()): a cut there leaves no half character behind.
std::size_t PreviousCharacter(std::string_view s, std::size_t end);

// One code point appended as UTF-8; a surrogate or a value above U+10FFFF,
// which UTF-8 cannot hold, is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
std::string ToUtf8(std::u32string_view cps);

// UTF-8 to UTF-16 and back. What is not valid becomes U+FFFD (a byte that
// starts no sequence; an unpaired surrogate; an odd last byte), so nothing is
// silently dropped. The byte form is little- or big-endian, without a mark.
std::u16string ToUtf16(std::string_view utf8);
std::size_t Utf16Length(std::string_view utf8);  // the code units ToUtf16 gives
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian);

// Whether `bytes`, which carry no byte-order mark, look like UTF-16 text:
// most of the first lines' code units with one zero byte, always the same
// one (an ASCII letter's high byte), and hardly any with the other.
enum class UnmarkedUtf16 { No, LittleEndian, BigEndian };
UnmarkedUtf16 GuessUnmarkedUtf16(std::string_view bytes);

// Valid UTF-8 stays as it is; anything else is read byte by byte as
// Windows-1252.
std::string ToDisplayUtf8(std::string_view bytes);
// Text joined from pieces of different encodings (a report line quoting a
// Windows-1252 setup file): valid UTF-8 sequences stay, every other byte is
// read as Windows-1252.
std::string MixedToUtf8(std::string_view bytes);

}  // namespace brenvale
