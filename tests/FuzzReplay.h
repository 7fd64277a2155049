// What the fuzz replay tests share: the inputs read from the source tree, and
// each one handed to a fuzz target as libFuzzer hands it over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

// The fuzz targets (fuzz/*Fuzzer.cpp); a replay test links those it replays.
namespace brenvale::fuzz {
int FuzzIniReader(const std::uint8_t* data, std::size_t size);
int FuzzElfReader(const std::uint8_t* data, std::size_t size);
int FuzzSession(const std::uint8_t* data, std::size_t size);
int FuzzPeResources(const std::uint8_t* data, std::size_t size);
int FuzzPictures(const std::uint8_t* data, std::size_t size);
}  // namespace brenvale::fuzz

namespace brenvale::test {

using FuzzTarget = int (*)(const std::uint8_t* data, std::size_t size);

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files in `folder` (those whose names end in `extension`, when given),
// in the order the folder lists them; none where there is no such folder.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder,
                                        const std::string& extension = std::string()) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (e.is_regular_file() && (extension.empty() || e.path().extension() == extension)) {
      out.push_back(ReadBytes(e.path()));
    }
  }
  return out;
}

// Every input a fuzzer ever crashed on: fuzz/regressions/<target>/.
inline std::vector<std::string> Regressions(const std::string& target) {
  return FilesIn(std::filesystem::path(BRENVALE_SOURCE_DIR) / "fuzz/regressions" / target);
}

template <class Bytes>
void Replay(FuzzTarget target, const Bytes& in) {
  target(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
}

}  // namespace brenvale::test
