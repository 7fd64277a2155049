#include "checker/Live.h"

#include <FL/Fl.H>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "menu/Mains.h"
#include "brand/Brand.h"
#include "checker/Checker.h"
#include "checker/Launchers.h"
#include "checker/WindowMeasure.h"
#include "menu/Link.h"
#include "menu/Look.h"
#include "menu/MenuShape.h"
#include "platform/posix/BrandFile.h"
#include "platform/posix/DesktopOpener.h"
#include "platform/posix/Paths.h"
#include "platform/posix/SetupFiles.h"
#include "ui/fltk/FltkForm.h"

namespace fs = std::filesystem;

namespace brenvale {
namespace {

// Folders watched at most: a medium with more is followed in its first ones.
constexpr std::size_t kMaxWatchedFolders = 8192;

// The launcher's file as last seen: a change of it may be a new brand.
struct FileStamp {
  bool exists = false;
  off_t size = 0;
  long long mtimeNs = 0;
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && size == o.size && mtimeNs == o.mtimeNs;
  }
};

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

// Ctrl+C in the terminal ends the session as Esc does: the signal is
// written to a pipe that the event loop reads. The handler is set whatever
// the signal's disposition was, since a shell starts a program in the
// background with SIGINT ignored.
int interruptPipe[2] = {-1, -1};
void OnInterrupt(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(interruptPipe[1], &byte, 1);
}

// A finding as it is compared between two checks: its line may move when
// lines are added above it, and is not part of what it is.
std::string KeyOf(const Finding& f) {
  return f.file + '\n' + f.text;
}

class LiveSession {
 public:
  LiveSession(const LiveOptions& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err) {}

  ~LiveSession() {
    if (inotify_ >= 0) {
      Fl::remove_fd(inotify_);
      close(inotify_);
    }
    if (interruptPipe[0] >= 0) {
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      Fl::remove_fd(interruptPipe[0]);
      close(interruptPipe[0]);
      close(interruptPipe[1]);
      interruptPipe[0] = interruptPipe[1] = -1;
    }
    Fl::remove_timeout(OnQuiet, this);
    Drop();
  }

  int Run() {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
      err_ << "brenvale-check: cannot watch " << options_.folder << ": inotify is not available\n";
      return 2;
    }
    Fl::add_fd(inotify_, FL_READ, OnEvents, this);
    if (pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
      Fl::add_fd(interruptPipe[0], FL_READ, OnInterrupted, this);
      struct sigaction sa {};
      sa.sa_handler = OnInterrupt;
      sigemptyset(&sa.sa_mask);
      sigaction(SIGINT, &sa, nullptr);
      sigaction(SIGTERM, &sa, nullptr);
    }
    Watch();
    if (!Check("")) return 2;
    Build("setup.ini", "MainMenu");
    while (!interrupted_ && form_ != nullptr && Fl::first_window() != nullptr) Fl::wait(1e20);
    return 0;
  }

  static void OnInterrupted(int fd, void* self) {
    char buf[16];
    while (read(fd, buf, sizeof buf) > 0) {
    }
    auto* s = static_cast<LiveSession*>(self);
    s->interrupted_ = true;
    // A box's own loop ends with the window it belongs to.
    if (s->surface_ != nullptr) s->surface_->Close();
  }

 private:
  // Every folder of the medium, so that a linked file's change is seen too;
  // looked for again at each reload, as folders come (a folder watched
  // already keeps its watch; one that goes takes its watch with it).
  void Watch() {
    constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                               IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                               IN_DONT_FOLLOW;
    auto add = [&](const std::string& path, const std::string& relative) {
      const int wd = inotify_add_watch(inotify_, path.c_str(), kMask);
      if (wd >= 0) watches_[wd] = relative;
    };
    add(options_.folder, "");
    std::error_code ec;
    fs::recursive_directory_iterator it(options_.folder,
                                        fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (watches_.size() >= kMaxWatchedFolders) break;
      std::error_code typeError;
      if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
        const std::string path = it->path().string();
        add(path, path.substr(options_.folder.size()) + "/");
      }
    }
  }

  static void OnEvents(int fd, void* self) {
    auto* s = static_cast<LiveSession*>(self);
    alignas(inotify_event) char buf[16384];
    for (;;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        const auto dir = s->watches_.find(e->wd);
        if (e->wd == s->parentWatch_ && s->parentWatch_ >= 0) {
          s->OnParentEvent(*e);
        } else if ((e->mask & IN_IGNORED) != 0) {
          if (dir != s->watches_.end()) {
            const bool root = dir->second.empty();
            s->watches_.erase(dir);
            if (root) s->OnFolderGone();
          }
        } else if (dir != s->watches_.end() && dir->second.empty() &&
                   (e->mask & IN_MOVE_SELF) != 0) {
          // Moved away: what is watched is no longer the folder of that name.
          s->OnFolderGone();
        } else if (dir != s->watches_.end()) {
          const std::string name =
              dir->second + (e->len > 0 ? std::string(e->name) : std::string());
          // An editor's temporary file, made and renamed away or removed
          // before the folder fell quiet, changed nothing.
          if ((e->mask & IN_CREATE) != 0) s->created_.insert(name);
          if ((e->mask & (IN_MOVED_FROM | IN_DELETE)) != 0 && s->created_.count(name) != 0) {
            s->changed_.erase(name);
          } else {
            s->changed_.insert(name);
          }
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    if (s->changed_.empty() && s->created_.empty()) return;
    // The window follows once the folder has been quiet for a moment.
    Fl::remove_timeout(OnQuiet, s);
    Fl::add_timeout(s->options_.quietMs / 1000.0, OnQuiet, s);
  }

  // The folder's own watch went with it (removed, or moved away): its parent
  // is watched for a folder of its name to come back.
  void OnFolderGone() {
    changed_.insert("");
    // The folders below went with it; a watch that stays follows a folder moved away.
    for (const auto& [wd, relative] : watches_) inotify_rm_watch(inotify_, wd);
    watches_.clear();
    if (parentWatch_ >= 0) return;
    const fs::path folder = fs::path(options_.folder).parent_path();  // without its '/'
    parentWatch_ = inotify_add_watch(inotify_, folder.parent_path().c_str(),
                                     IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (parentWatch_ < 0) {
      out_ << "brenvale-check: " << options_.folder
           << " was removed, and its parent cannot be watched: stopped following it (the "
              "window stays as it was)\n";
    } else {
      out_ << "brenvale-check: " << options_.folder
           << " was removed: following it again once a folder of its name is back\n";
    }
    out_.flush();
  }

  void OnParentEvent(const inotify_event& e) {
    const std::string name = fs::path(options_.folder).parent_path().filename().string();
    if ((e.mask & IN_IGNORED) != 0) {
      parentWatch_ = -1;
      return;
    }
    if ((e.mask & IN_ISDIR) == 0 || e.len == 0 || name != e.name) return;
    // Back: watched afresh at the reload, as a new folder is.
    inotify_rm_watch(inotify_, parentWatch_);
    parentWatch_ = -1;
    changed_.insert("");
  }

  static void OnQuiet(void* self) {
    auto* s = static_cast<LiveSession*>(self);
    // A box of the launcher's is open (a link failed): its loop holds the
    // menu until it closes, so the menu follows right after.
    if (s->surface_ != nullptr && s->surface_->BoxOpen()) {
      Fl::repeat_timeout(0.2, OnQuiet, s);
      return;
    }
    s->Reload();
  }

  void Reload() {
    std::string what;
    for (const std::string& name : changed_) {
      what += (what.empty() ? "" : ", ") + (name.empty() ? std::string("the folder") : name);
      if (what.size() > 200) {
        what += ", ...";
        break;
      }
    }
    changed_.clear();
    created_.clear();
    Watch();
    Check(what);
    // The folder came and went between the reload and its watch.
    if (watches_.empty() && parentWatch_ < 0) OnFolderGone();
    // Where the author was, where it still exists.
    std::string file = form_ != nullptr ? form_->SetupFileName() : "setup.ini";
    std::string menu = form_ != nullptr ? form_->MenuName() : "MainMenu";
    DiskSetupSource files(options_.folder);
    if (file != "setup.ini" && !IsRegularFile(files.PathOf(file))) file = "setup.ini";
    const std::shared_ptr<const IniFile> ini = files.Read(file);
    if (ini == nullptr || !MenuExists(*ini, menu)) menu = "MainMenu";
    if (StampOf(options_.folder + "brenvale") == launcherStamp_ && form_ != nullptr) {
      form_->Dispatch([&] { form_->ShowMenu(file, menu); });
    } else {
      Build(file, menu);  // a new brand: a new window, of its picture's size
    }
  }

  // The window for the launcher's brand as it is now, showing `menu` of `file`.
  void Build(const std::string& file, const std::string& menu) {
    Drop();
    launcherStamp_ = StampOf(options_.folder + "brenvale");
    const std::optional<Brand> brand = ReadBrandFile(options_.folder + "brenvale");
    Artwork artwork = ArtworkOf(brand ? &*brand : nullptr, look::kDefaultSite);
    const std::string site = artwork.site;
    surface_ = std::make_unique<FltkForm>(std::move(artwork),
                                          options_.scale > 0 ? options_.scale : DesktopScale());
    setupFiles_ = std::make_unique<DiskSetupSource>(options_.folder);
    // The opener that the launcher uses: every link opens as recipients will see it.
    form_ = std::make_unique<TMainForm>(*surface_, shell_, *setupFiles_, options_.folder, site,
                                        std::string(kLinuxLinkKey));
    surface_->Attach(form_.get());
    form_->Start();
    if (file != "setup.ini" || menu != "MainMenu") {
      form_->Dispatch([&] { form_->ShowMenu(file, menu); });
    }
    surface_->Show();
  }

  void Drop() {
    if (surface_ != nullptr) surface_->Attach(nullptr);
    form_.reset();
    surface_.reset();
    setupFiles_.reset();
  }

  // Checks the folder as `brenvale-check FOLDER` does, with a window of its
  // own at scale 1, and prints all findings the first time, then what is new
  // and what is gone. False: the folder cannot be read.
  bool Check(const std::string& changed) {
    const std::optional<Brand> brand = ReadBrandFile(options_.folder + "brenvale");
    FltkForm measure(ArtworkOf(brand ? &*brand : nullptr, ""), 1.0);
    CheckSetup setup;
    setup.window = {&measure, DescriptionMeasureOf(measure)};
    // The exe's window too, where its picture is of another size.
    std::unique_ptr<FltkForm> windows;
    if (const std::optional<Brand> exe = WindowsBrandOfAnotherSize(options_.folder)) {
      windows =
          std::make_unique<FltkForm>(ArtworkOf(exe->picture.empty() ? nullptr : &*exe, ""), 1.0);
      setup.windowsWindow = {windows.get(), DescriptionMeasureOf(*windows)};
    }
    // What this machine lacks, where the window opens the entries here.
    setup.machine = ThisMachine();
    Report report;
    try {
      report = CheckFolder(options_.folder, setup);
    } catch (const std::bad_alloc&) {
      report.outOfMemory = true;
    }
    if (report.outOfMemory) {
      err_ << "brenvale-check: " << options_.folder << ": out of memory: the check could not finish"
           << (checked_ ? " now; the findings are not printed again\n" : "\n");
      out_.flush();
      return checked_;
    }
    if (!report.readable) {
      err_ << "brenvale-check: " << options_.folder << ": cannot read this folder"
           << (checked_ ? " now; the window stays as it was\n" : "\n");
      out_.flush();
      return false;
    }
    std::map<std::string, const Finding*> now;
    for (const Finding& f : report.findings) now.emplace(KeyOf(f), &f);
    if (!checked_) {
      out_ << FormatFindings(report);
      out_ << "brenvale-check: " << report.findings.size()
           << (report.findings.size() == 1 ? " finding" : " findings")
           << "; following the folder (Esc in the window or Ctrl+C here ends it)\n";
    } else {
      Report added, gone;
      for (const Finding& f : report.findings) {
        if (last_.count(KeyOf(f)) == 0) added.findings.push_back(f);
      }
      for (const auto& [key, f] : last_) {
        if (now.count(key) == 0) gone.findings.push_back(f);
      }
      out_ << "brenvale-check: changed: " << (changed.empty() ? "nothing that stays" : changed)
           << ": " << added.findings.size()
           << " new, " << gone.findings.size() << " gone, " << report.findings.size()
           << " in all\n";
      Print("new:  ", added);
      Print("gone: ", gone);
    }
    out_.flush();
    last_.clear();
    for (const Finding& f : report.findings) last_.emplace(KeyOf(f), f);
    checked_ = true;
    return true;
  }

  void Print(const char* prefix, const Report& report) {
    const std::string text = FormatFindings(report);
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      out_ << prefix << text.substr(at, end - at) << '\n';
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }

  const LiveOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  int inotify_ = -1;
  int parentWatch_ = -1;                // the parent's, while the folder is gone
  std::map<int, std::string> watches_;  // watch → folder, relative, ending in '/'
  std::set<std::string> changed_;       // since the last reload, relative
  std::set<std::string> created_;       // of those, the files made since
  FileStamp launcherStamp_;
  DesktopOpener shell_;
  std::unique_ptr<FltkForm> surface_;
  std::unique_ptr<DiskSetupSource> setupFiles_;
  std::unique_ptr<TMainForm> form_;
  std::map<std::string, Finding> last_;
  bool checked_ = false;
  bool interrupted_ = false;
};

}  // namespace

int RunLive(const LiveOptions& given, std::ostream& out, std::ostream& err) {
  // Absolute, as the launcher's own folder is: links resolve from it.
  LiveOptions options = given;
  std::error_code ec;
  options.folder = fs::absolute(given.folder, ec).lexically_normal().string();
  if (options.folder.empty() || options.folder.back() != '/') options.folder += '/';
  if (!fs::is_directory(options.folder, ec)) {
    err << "brenvale-check: " << given.folder << ": cannot read this folder\n";
    return 2;
  }
  if (!OpenDisplay()) {
    err << "brenvale-check: --live needs an X display\n";
    return 2;
  }
  Fl::scheme(nullptr);
  return LiveSession(options, out, err).Run();
}

}  // namespace brenvale
