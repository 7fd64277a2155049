// Running the image command as a user does, and reading its images back with
// tools that share no code with it: xorriso for the trees, and the volume
// descriptors' own bytes for the labels.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace brenvale::test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Ran {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

// The uid of "nobody", under which a test that runs as root makes files
// unreadable for real.
inline constexpr uid_t kNobody = 65534;

// Runs `argv` with `env` added, its output captured through files in `scratch`,
// in the C.UTF-8 locale: xorriso reads Joliet names back in the locale's
// character set, and without a UTF-8 one (LANG unset) gives "_" for each byte.
// `asNobody`: when this test runs as root, the program runs as nobody.
inline Ran RunProgram(const std::vector<std::string>& argv, const std::string& scratch,
                      bool asNobody = false,
                      const std::vector<std::pair<std::string, std::string>>& env = {}) {
  const std::string outPath = scratch + "stdout", errPath = scratch + "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (o < 0 || e < 0) _exit(125);
    dup2(o, 1);
    dup2(e, 2);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (asNobody && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(124);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Ran r;
  int st = 0;
  if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

// One entry of a tree as xorriso lists it.
struct Listed {
  std::string mode;  // "-r-xr-xr-x"
  long long size = 0;
};

// The tree that xorriso loads from the image: Rock Ridge, or with `joliet`
// the Joliet tree alone (-read_fs norock). Paths from "/", names in UTF-8.
inline std::map<std::string, Listed> ListTree(const std::string& image, bool joliet,
                                              const std::string& scratch) {
  std::vector<std::string> argv = {XORRISO, "-abort_on", "NEVER", "-charset", "UTF-8"};
  if (joliet) argv.insert(argv.end(), {"-read_fs", "norock"});
  argv.insert(argv.end(), {"-indev", image, "-find", "/", "-exec", "lsdl"});
  const Ran r = RunProgram(argv, scratch);
  std::map<std::string, Listed> out;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    // -r-xr-xr-x    1 0        0            1071 Dec 17 09:53 '/autorun.sh'
    const std::size_t quote = line.find(" '");
    if (line.size() < 10 || quote == std::string::npos || line.back() != '\'') continue;
    std::istringstream fields(line.substr(0, quote));
    Listed l;
    std::string links, uid, gid;
    fields >> l.mode >> links >> uid >> gid >> l.size;
    std::string path = line.substr(quote + 2, line.size() - quote - 3);
    // xorriso writes a quote inside a name as '"'"'.
    for (std::size_t at; (at = path.find("'\"'\"'")) != std::string::npos;)
      path.replace(at, 5, "'");
    out[path] = l;
  }
  return out;
}

// The volume identifier of the primary descriptor (ISO 9660), or of the
// Joliet supplementary one, decoded from UCS-2 to UTF-8, blanks at its end
// dropped.
inline std::string VolumeId(const std::string& image, bool joliet) {
  const std::string bytes = ReadFile(image);
  for (std::size_t at = 16 * 2048; at + 2048 <= bytes.size(); at += 2048) {
    const auto type = static_cast<unsigned char>(bytes[at]);
    if (bytes.compare(at + 1, 5, "CD001") != 0 || type == 255) break;
    const bool isJoliet = type == 2 && bytes[at + 88] == '%' && bytes[at + 89] == '/' &&
                          (bytes[at + 90] == '@' || bytes[at + 90] == 'C' || bytes[at + 90] == 'E');
    if (joliet ? !isJoliet : type != 1) continue;
    std::string out;
    if (!joliet) {
      out = bytes.substr(at + 40, 32);
    } else {
      for (std::size_t i = 0; i < 32; i += 2) {
        const unsigned cp = (static_cast<unsigned char>(bytes[at + 40 + i]) << 8) |
                            static_cast<unsigned char>(bytes[at + 41 + i]);
        if (cp < 0x80) {
          out += static_cast<char>(cp);
        } else if (cp < 0x800) {
          out += static_cast<char>(0xC0 | (cp >> 6));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (cp >> 12));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        }
      }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  return "(no such descriptor)";
}

}  // namespace brenvale::test
