// Replays the fuzz targets on the seed inputs and on every input a fuzzer
// ever crashed on (fuzz/regressions/), in the ordinary and sanitizer builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace brenvale::fuzz {
int FuzzIniReader(const std::uint8_t* data, std::size_t size);
int FuzzSession(const std::uint8_t* data, std::size_t size);
}  // namespace brenvale::fuzz

namespace brenvale {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Inputs(const std::string& target) {
  const fs::path root = BRENVALE_SOURCE_DIR;
  std::vector<std::string> out;
  for (const fs::path& dir : {root / "examples/demo", root / "tests/checker/fixture",
                              root / "fuzz/regressions" / target}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (e.is_regular_file() && (e.path().extension() == ".ini" || dir.filename() == target)) {
        out.push_back(Read(e.path()));
      }
    }
  }
  return out;
}

TEST(FuzzReplay, IniReader) {
  const auto inputs = Inputs("ini");
  ASSERT_GE(inputs.size(), 5u);
  for (const std::string& in : inputs) {
    fuzz::FuzzIniReader(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
  }
}

TEST(FuzzReplay, Session) {
  const auto inputs = Inputs("session");
  ASSERT_GE(inputs.size(), 5u);
  // Each file as the main setup file, followed by a walk over every kind of action.
  std::string actions;
  for (int i = 0; i < 600; ++i) actions += static_cast<char>(i * 7 + i / 6);
  for (const std::string& in : inputs) {
    const std::string session = in + "\n%%\n" + inputs.front() + "\n%%\n" + actions;
    fuzz::FuzzSession(reinterpret_cast<const std::uint8_t*>(session.data()), session.size());
  }
}

}  // namespace
}  // namespace brenvale
