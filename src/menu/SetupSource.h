// The setup file seam: the menu logic asks for a setup file by the name it
// holds and gets the parsed file, or nothing. The platform reads the disk;
// tests, fuzzers and benchmarks hand over files from memory.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "menu/IniFile.h"

namespace brenvale {

class SetupSource {
 public:
  virtual ~SetupSource() = default;
  // `setupFileName` exactly as the menu holds it: relative to the program
  // folder, '\' not yet read as a separator. nullptr means "missing": no such
  // file, a folder, a device, or a file that could not be read.
  virtual std::shared_ptr<const IniFile> Read(const std::string& setupFileName) = 0;
};

// Setup files held in memory under their exact names, each parsed once when
// written; writing again replaces the file, as an edit on disk would.
class MemoryFolder : public SetupSource {
 public:
  void Write(const std::string& name, std::string_view bytes) {
    files_[name] = std::make_shared<const IniFile>(IniFile::Parse(bytes));
  }
  void Remove(const std::string& name) { files_.erase(name); }

  std::shared_ptr<const IniFile> Read(const std::string& setupFileName) override {
    auto it = files_.find(setupFileName);
    return it == files_.end() ? nullptr : it->second;
  }

 private:
  std::map<std::string, std::shared_ptr<const IniFile>, std::less<>> files_;
};

}  // namespace brenvale
