// The brand command: every input is read and checked before anything is
// written, and every file is written to a temporary name in its own folder
// and renamed, so a refusal or a failed write leaves no output behind.
#include "brand/BrandCommand.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "brand/BrandAutorun.h"
#include "brand/BrandCopy.h"
#include "brand/BrandGiven.h"
#include "brand/BrandInput.h"
#include "brand/BrandOptions.h"
#include "brand/BrandSniff.h"
#include "platform/posix/AtomicFile.h"

namespace brenvale {
namespace {

using namespace brand;
namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
}

// One branded copy, made in memory before anything is written.
struct Planned {
  std::string output;
  std::vector<unsigned char> copy;
  mode_t mode = 0755;
  Autorun autorun;
  std::string summary;
};

Planned Plan(const Options& o, const std::string& input, const std::string& output,
             std::ostream& err) {
  Planned p;
  p.output = output;
  const std::vector<unsigned char> exe = ReadWhole(input, kMaxExecutable);
  const auto kind = KindOf(exe);
  if (!kind) throw Refusal{input + ": not a Linux (ELF) or Windows (PE) executable"};
  const Given given = ReadGiven(o, exe, p.summary);
  // The medium's icon in Explorer comes from autorun.inf: it names the exe's own.
  p.autorun = ReadAutorun(*kind == ExeKind::kPe && given.icon.has_value(), fs::path(output));
  p.copy = *kind == ExeKind::kPe ? BrandExe(exe, input, given, err) : BrandElf(exe, input, given, err);
  p.mode = ModeOf(input);
  if (p.summary.size() >= 2) p.summary.resize(p.summary.size() - 2);
  return p;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  int status = 0;
  const std::optional<Options> o = ParseOptions(args, out, err, status);
  if (!o) return status;
  for (std::size_t i = 1; i < o->files.size(); i += 2) {
    if (!IsFileToWrite(o->files[i], err)) return 2;
  }

  // Everything is read and checked, for every pair, before anything is written.
  std::vector<Planned> plans;
  for (std::size_t i = 0; i < o->files.size(); i += 2) {
    plans.push_back(Plan(*o, o->files[i], o->files[i + 1], err));
  }
  // Every file is written beside its place first and put there only once all
  // are written, so that a copy that cannot be written leaves the others as they were.
  struct Staged {
    std::string path;
    mode_t mode;
    std::unique_ptr<AtomicFile> file = std::make_unique<AtomicFile>();
  };
  std::vector<Staged> staged;
  const auto stage = [&staged](const std::string& path, const std::vector<unsigned char>& bytes,
                               mode_t mode) {
    staged.push_back({path, mode});
    std::string error;
    if (!staged.back().file->Open(path, "brand-", error) ||
        !staged.back().file->Write(bytes.data(), bytes.size(), error)) {
      throw Refusal{path + ": cannot be written: " + error};
    }
  };
  std::string said;
  for (const Planned& p : plans) {
    stage(p.output, p.copy, p.mode);
    const fs::path outPath(p.output);
    const std::string iconAt = outPath.filename().string() + ",0";
    said += "wrote " + p.output + " (" + p.summary + ")\n";
    if (p.autorun.point) {
      const std::string inf =
          PointAutorunAt(p.autorun.existing, outPath.filename().string(), iconAt);
      stage(p.autorun.path, std::vector<unsigned char>(inf.begin(), inf.end()), 0644);
      said += "wrote " + p.autorun.path + " (icon=" + iconAt + ")\n";
    }
  }
  for (Staged& f : staged) {
    std::string error;
    if (!f.file->Commit(f.mode, error)) throw Refusal{f.path + ": cannot be written: " + error};
  }
  out << said;
  return 0;
}

}  // namespace

int RunBrandCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Run(args, out, err);
  } catch (const Refusal& r) {
    err << "brenvale-brand: " << r.text << "\n";
  } catch (const std::exception& e) {
    err << "brenvale-brand: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace brenvale
