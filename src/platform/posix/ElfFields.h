// The ELF structures that the launcher and the brand command read, as tables
// of named fields (text/Fields.h): the identification, the file header of
// either class and the program header. Header only, so that the brand
// command's sniff and the opener's reader take one description.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/Fields.h"

namespace brenvale::elf {

// e_ident: the magic, then the class and the byte order of every later field.
struct Ident {
  static constexpr char kMagic[4] = {'\177', 'E', 'L', 'F'};
  static constexpr Field Magic{0, 4};
  static constexpr Field Class{4, 1};
  static constexpr Field Data{5, 1};
  static constexpr unsigned kClass32 = 1, kClass64 = 2;
  static constexpr unsigned kLittle = 1, kBig = 2;
};

// Elf32_Ehdr and Elf64_Ehdr: the same up to e_machine, then wider offsets.
struct FileHeader {
  std::size_t size;
  Field type, machine, programHeaders, programHeaderSize, programHeaderCount;
};
constexpr FileHeader kFileHeader32{52, {16, 2}, {18, 2}, {28, 4}, {42, 2}, {44, 2}};
constexpr FileHeader kFileHeader64{64, {16, 2}, {18, 2}, {32, 8}, {54, 2}, {56, 2}};
constexpr unsigned kTypeExecutable = 2, kTypeShared = 3;  // ET_EXEC, ET_DYN (position-independent)

// Elf32_Phdr and Elf64_Phdr: the 64-bit one moves p_flags up front.
struct ProgramHeader {
  std::size_t size;
  Field type, offset, fileSize;
};
constexpr ProgramHeader kProgramHeader32{32, {0, 4}, {4, 4}, {16, 4}};
constexpr ProgramHeader kProgramHeader64{56, {0, 4}, {8, 8}, {32, 8}};
constexpr std::uint32_t kInterpreterEntry = 3;  // PT_INTERP

}  // namespace brenvale::elf
