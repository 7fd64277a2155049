// An ELF file without its exec bit runs through the loader its PT_INTERP
// names only where the file is this machine's and the loader is a dynamic
// loader of this machine; anything else stays a document.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "FileReads.h"
#include "TempFolder.h"
#include "platform/posix/OpenPlan.h"

namespace brenvale {
namespace {

using test::ReadFile;
using test::TempFolder;

// This build's ELF machine, and another one's.
const std::uint16_t kOwn = [] {
  const std::string self = ReadFile("/proc/self/exe").substr(0, 20);
  return static_cast<std::uint16_t>(static_cast<unsigned char>(self[18]) |
                                    static_cast<unsigned char>(self[19]) << 8);
}();
const std::uint16_t kForeign = kOwn == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;

struct Elf {
  std::string loader;       // PT_INTERP's name; empty: none
  std::size_t size = 4096;  // of the file; 0: up to the name's end exactly
  std::size_t extra = 0;    // bytes of p_filesz beyond the name and its zero
  unsigned char cls = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  unsigned char data = ELFDATA2LSB;
  std::uint16_t machine = kOwn;
  std::size_t nameAt = 512;  // where the name lies
};

// An ELF header with one program header, PT_INTERP where a loader is named.
std::string Make(const Elf& e) {
  const bool wide = e.cls == ELFCLASS64;
  const bool big = e.data == ELFDATA2MSB;
  const std::size_t end = e.nameAt + e.loader.size() + 1;
  std::string f(std::max(e.size == 0 ? end : e.size, end), '\0');
  auto put = [&](std::size_t at, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) f[at + (big ? size - 1 - i : i)] = static_cast<char>(v >> (8 * i));
  };
  f.replace(0, 4, "\177ELF");
  f[EI_CLASS] = static_cast<char>(e.cls);
  f[EI_DATA] = static_cast<char>(e.data);
  f[EI_VERSION] = EV_CURRENT;
  put(16, ET_DYN, 2);
  put(18, e.machine, 2);
  const std::size_t table = wide ? 64 : 52;
  put(wide ? 32 : 28, table, wide ? 8 : 4);  // e_phoff
  put(wide ? 54 : 42, wide ? 56 : 32, 2);    // e_phentsize
  put(wide ? 56 : 44, 1, 2);                 // e_phnum
  put(table, e.loader.empty() ? PT_LOAD : PT_INTERP, 4);
  put(table + (wide ? 8 : 4), e.nameAt, wide ? 8 : 4);
  put(table + (wide ? 32 : 16), e.loader.size() + 1 + e.extra, wide ? 8 : 4);
  f.replace(e.nameAt, e.loader.size(), e.loader);
  if (e.size != 0 && e.size < f.size()) f.resize(e.size);
  return f;
}

TEST(ElfLoader, OnlyThisMachinesProgramRunsThroughThisMachinesLoader) {
  const std::string own = ElfInterpreter(ReadFile("/bin/true").substr(0, 4096));
  ASSERT_FALSE(own.empty());
  ASSERT_TRUE(IsThisMachinesLoader(own)) << own;
  const bool wide = sizeof(void*) == 8;
  struct Case {
    const char* name;
    Elf elf;
    bool throughLoader;
  } cases[] = {
      {"this machine's, its loader", {own}, true},
      {"/bin/sh as the loader", {"/bin/sh"}, false},
      {"/usr/bin/env as the loader", {"/usr/bin/env"}, false},
      {"a loader that is not there", {"/lib/ld-none.so.1"}, false},
      {"the other width", {own, 4096, 0, wide ? ELFCLASS32 : ELFCLASS64}, false},
      {"big-endian", {own, 4096, 0, wide ? ELFCLASS64 : ELFCLASS32, ELFDATA2MSB}, false},
      {"another machine", {own, 4096, 0, wide ? ELFCLASS64 : ELFCLASS32, ELFDATA2LSB, kForeign},
       false},
      {"no machine", {own, 4096, 0, wide ? ELFCLASS64 : ELFCLASS32, ELFDATA2LSB, EM_NONE}, false},
      {"the header cut short", {own, 40}, false},
      {"the program headers cut short", {own, 70}, false},
      {"the name ending at the file's end", {own, 0}, true},
      {"the name one byte past it", {own, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string path = dir.Write("setup", Make(c.elf), 0644);
    const OpenPlan plan = PlanOpen(path, dir.path());
    if (c.throughLoader) {
      EXPECT_EQ(plan.kind, OpenPlan::Kind::Program) << plan.why;
      EXPECT_EQ(plan.runner, own);
    } else {
      EXPECT_EQ(plan.kind, OpenPlan::Kind::Document) << plan.why;
      EXPECT_EQ(plan.runner, "");
    }
  }
}

TEST(ElfLoader, ALoaderIsOneOfThisMachinesUnderAnyOfItsNames) {
  const std::string own = ElfInterpreter(ReadFile("/bin/true").substr(0, 4096));
  TempFolder dir;
  // A link to the loader is the loader; a copy of it, or a link to a shell, is not.
  ASSERT_EQ(symlink(own.c_str(), (dir.path() + "ld.so").c_str()), 0);
  ASSERT_EQ(symlink("/bin/sh", (dir.path() + "sh-ld.so").c_str()), 0);
  const std::string copy = dir.Write("copy-ld.so", ReadFile(own), 0755);
  EXPECT_TRUE(IsThisMachinesLoader(dir.path() + "ld.so"));
  EXPECT_FALSE(IsThisMachinesLoader(dir.path() + "sh-ld.so"));
  EXPECT_FALSE(IsThisMachinesLoader(copy));
  EXPECT_FALSE(IsThisMachinesLoader(dir.path()));
  EXPECT_FALSE(IsThisMachinesLoader(""));
  EXPECT_TRUE(IsThisMachinesElf(ReadFile("/proc/self/exe").substr(0, 64)));
}

}  // namespace
}  // namespace brenvale
