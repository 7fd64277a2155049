// Benchmarks of the menu logic through the real reader: loading menus of
// growing size from a setup file held in memory and parsed at every load, as
// the launcher reads its file afresh; one highlight move, and one language
// switch activated on a 100-item menu.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "menu/Mains.h"
#include "menu/NullSurface.h"
#include "menu/SetupSource.h"

namespace brenvale {
namespace {

class NoShell : public Shell {
 public:
  int Open(const std::string&, const std::string&) override { return 42; }
};

// setup.ini with `items` item sections and two languages, and a copy as
// de.ini; every Read parses the bytes again.
class BenchFolder : public SetupSource {
 public:
  explicit BenchFolder(int items) {
    std::string ini;
    ini.reserve(static_cast<std::size_t>(items) * 96);
    for (int i = 0; i < items; ++i) {
      const std::string n = std::to_string(i);
      ini += "[MainMenu" + n + "]\nCaption=Entry " + n + "\nLink=docs\\file" + n +
             ".pdf\nDescription=The description of entry " + n + ".\n\n";
    }
    ini += "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\n[Dictionary]\nExit=Exit\n";
    files_["setup.ini"] = ini;
    files_["de.ini"] = ini;
  }
  std::shared_ptr<const IniFile> Read(const std::string& name) override {
    auto it = files_.find(name);
    if (it == files_.end()) return nullptr;
    return std::make_shared<const IniFile>(IniFile::Parse(it->second));
  }

 private:
  std::map<std::string, std::string> files_;
};

const std::string kProgramFolder = "/media/disc/";

void BM_LoadMenu(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  BenchFolder folder(items);
  NullSurface surface(6, {100, 24});
  NoShell shell;
  TMainForm form(surface, shell, folder, kProgramFolder, "");
  for (auto _ : state) {
    form.ShowMenu("setup.ini", "MainMenu");
    benchmark::DoNotOptimize(form.Labels().data());
  }
  if (form.ItemList().size() != static_cast<std::size_t>(items) + 2) {
    state.SkipWithError("the menu did not load whole");
  }
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_LoadMenu)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The main menu of a 100-item setup file, loaded as at start.
struct LoadedMenu {
  BenchFolder folder{100};
  NullSurface surface{6, {100, 24}};
  NoShell shell;
  TMainForm form{surface, shell, folder, kProgramFolder, ""};
  LoadedMenu() { form.FormCreate(); }
};

void BM_HighlightMove(benchmark::State& state) {
  LoadedMenu menu;
  TMainForm& form = menu.form;
  for (auto _ : state) {
    int key = vkDown;
    form.FormKeyDown(key, 0);
  }
}
BENCHMARK(BM_HighlightMove)->Unit(benchmark::kNanosecond);

void BM_LanguageSwitch(benchmark::State& state) {
  LoadedMenu menu;
  TMainForm& form = menu.form;
  for (auto _ : state) {
    // The language entries are the last two labels; take turns between them.
    const auto& labels = form.Labels();
    const LabelId id = labels[labels.size() - 1 - (state.iterations() % 2)].Id;
    form.laItemMouseMove(id);
    form.laItemMouseDown();
  }
  if (form.Labels().size() != 103) state.SkipWithError("the switch did not reload the menu");
}
BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brenvale

BENCHMARK_MAIN();
