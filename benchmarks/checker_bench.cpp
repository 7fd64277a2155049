// Benchmark of the checker's walk over a chain of sub-menus in one setup file
// on disk: each menu links to the next, so the walk visits every one. The
// time per menu must not grow with the length of the chain.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "checker/Checker.h"

namespace brenvale {
namespace {

// A folder whose setup.ini holds a chain of `menus` sub-menus below MainMenu.
class ChainFolder {
 public:
  explicit ChainFolder(int menus) {
    char tmpl[] = "/tmp/brenvale-check-bench-XXXXXX";
    path_ = std::string(mkdtemp(tmpl)) + "/";
    std::string ini = "[MainMenu0]\nCaption=Start\nLink={M0}\n";
    for (int i = 0; i < menus - 1; ++i) {
      ini += "[M" + std::to_string(i) + "0]\nCaption=Next\nLink={M" + std::to_string(i + 1) +
             "}\nDescription=Menu " + std::to_string(i) + "\n";
    }
    std::ofstream(path_ + "setup.ini") << ini;
  }
  ~ChainFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_CheckChain(benchmark::State& state) {
  const int menus = static_cast<int>(state.range(0));
  ChainFolder folder(menus);
  std::size_t reached = 0;
  for (auto _ : state) {
    const Report report = CheckFolder(folder.path(), nullptr, {});
    reached = report.menus.size();
    benchmark::DoNotOptimize(report.findings.data());
  }
  // MainMenu and M0 .. M(menus-2), and the last link's missing menu.
  if (reached != static_cast<std::size_t>(menus) + 1) state.SkipWithError("the walk stopped short");
  state.SetItemsProcessed(state.iterations() * menus);
}
BENCHMARK(BM_CheckChain)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brenvale

BENCHMARK_MAIN();
