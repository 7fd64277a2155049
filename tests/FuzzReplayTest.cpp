// Replays the fuzz targets on the seed inputs and on every input a fuzzer
// ever crashed on (fuzz/regressions/), in the ordinary and sanitizer builds.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "FuzzReplay.h"

namespace brenvale {
namespace {

// The demo's and the checker fixture's setup files, then the target's regressions.
std::vector<std::string> Inputs(const std::string& target) {
  const std::filesystem::path root = BRENVALE_SOURCE_DIR;
  std::vector<std::string> out;
  for (const char* folder : {"examples/demo", "tests/checker/fixture"}) {
    for (std::string& in : test::FilesIn(root / folder, ".ini")) out.push_back(std::move(in));
  }
  for (std::string& in : test::Regressions(target)) out.push_back(std::move(in));
  return out;
}

TEST(FuzzReplay, IniReader) {
  auto inputs = Inputs("ini");
  ASSERT_GE(inputs.size(), 5u);
  // Thousands of sections, each named again in other letter case: what an
  // index that probes quadratically or misses a case-folded name trips on.
  std::string many;
  for (int i = 0; i < 3000; ++i) {
    many += "[Section " + std::to_string(i) + "]\nk=v\n[SECTION " + std::to_string(i) + "]\n";
  }
  inputs.push_back(many);
  for (const std::string& in : inputs) test::Replay(fuzz::FuzzIniReader, in);
}

TEST(FuzzReplay, Session) {
  const auto inputs = Inputs("session");
  ASSERT_GE(inputs.size(), 5u);
  // Each file as the main setup file, followed by a walk over every kind of action.
  std::string actions;
  for (int i = 0; i < 600; ++i) actions += static_cast<char>(i * 7 + i / 6);
  for (const std::string& in : inputs) {
    const std::string session = in + "\n%%\n" + inputs.front() + "\n%%\n" + actions;
    test::Replay(fuzz::FuzzSession, session);
  }
}

// This program's own head (an ELF of this machine, whichever it is), cut
// short and made another class's, byte order's and machine's, then the
// regressions.
TEST(FuzzReplay, ElfReader) {
  std::string own(65536, '\0');
  std::ifstream in("/proc/self/exe", std::ios::binary);
  in.read(own.data(), static_cast<std::streamsize>(own.size()));
  own.resize(static_cast<std::size_t>(in.gcount()));
  ASSERT_EQ(own.substr(0, 4), "\177ELF");
  std::vector<std::string> inputs = {own, own.substr(0, 64), own.substr(0, 120)};
  for (const std::size_t at : {4, 5, 18}) {
    std::string other = own;
    other[at] = static_cast<char>(other[at] ^ (at == 18 ? 0xFF : 3));  // 1 and 2 swap
    inputs.push_back(other);
  }
  for (std::string& in : test::Regressions("elf")) inputs.push_back(std::move(in));
  for (const std::string& in : inputs) test::Replay(fuzz::FuzzElfReader, in);
}

}  // namespace
}  // namespace brenvale
