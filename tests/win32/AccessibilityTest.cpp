// brenvale.exe read by an accessibility client, as a screen reader reads it:
// focus events from an out-of-context event hook, the accessible name, role
// and state of the entry each event names, and the entries of the window's
// client object, while real keys move the highlight and entries open other
// menus. Runs under Wine on an X server with a window manager.
#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A path of the build machine as Wine sees it.
std::wstring HostPath(const std::string& unixPath) {
  std::wstring w = L"Z:";
  for (char c : unixPath) w += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return w;
}

std::wstring FromUtf8(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string ToUtf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

// Messages for this thread, which is where out-of-context events and COM's
// replies arrive, while waiting for a condition.
template <typename Pred>
bool PumpUntil(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
}
void Pump(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

// The few parts of an INI file the test needs, read on its own: sections in
// order, the first key of a name counting, names in any letter case.
class Ini {
 public:
  explicit Ini(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line, section;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == ';') continue;
      if (line[first] == '[') {
        section = Fold(line.substr(first + 1, line.find(']') - first - 1));
        sections_[section];
        continue;
      }
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      sections_[section].emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
  }
  bool Has(const std::string& section) const { return sections_.count(Fold(section)) != 0; }
  std::string Value(const std::string& section, const std::string& key) const {
    auto s = sections_.find(Fold(section));
    if (s == sections_.end()) return {};
    for (const auto& kv : s->second) {
      if (Fold(kv.first) == Fold(key)) return kv.second;
    }
    return {};
  }
  std::vector<std::pair<std::string, std::string>> Lines(const std::string& section) const {
    auto s = sections_.find(Fold(section));
    return s == sections_.end() ? std::vector<std::pair<std::string, std::string>>{} : s->second;
  }

 private:
  static std::string Fold(std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
  }
  static std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
  }
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections_;
};

// What a menu of a setup file should read as, in window order: the title
// (titled menus), the items, the Exit entry (plain menus), the languages.
struct Expected {
  std::wstring name;     // as a screen reader should say it
  std::wstring caption;  // as the setup file writes it
  std::wstring description;
  bool title = false;
  std::string link;
  bool language = false;
  bool checked = false;     // the language of `file`, the one in use
  std::wstring container;   // the menu's: its title, else the window's
};
std::vector<Expected> MenuOf(const Ini& ini, const std::string& menu,
                             std::wstring (*shown)(const std::wstring&),
                             const std::string& file = "setup.ini") {
  std::vector<Expected> items;
  std::string title;
  for (int i = 0;; ++i) {
    const std::string section = menu + std::to_string(i);
    const std::string caption = ini.Value(section, "Caption");
    if (caption.empty()) break;
    if (title.empty()) title = ini.Value(section, "Title");
    // The description as its label shows it: the prefix rule applies there too.
    const std::string description = ini.Value(section, "Description");
    items.push_back({shown(FromUtf8(caption)), FromUtf8(caption),
                     description.empty() ? L"" : shown(FromUtf8(description)), false,
                     ini.Value(section, "Link"), false, false, L""});
  }
  std::vector<Expected> all;
  if (!title.empty()) all.push_back({shown(FromUtf8(title)), FromUtf8(title), L"", true, "", false, false, L""});
  all.insert(all.end(), items.begin(), items.end());
  if (title.empty()) {
    std::string exit = ini.Value("Dictionary", "Exit");
    if (exit.empty()) exit = "Exit";
    all.push_back({shown(FromUtf8(exit)), FromUtf8(exit), L"", false, "", false, false, L""});
  }
  for (const auto& [name, target] : ini.Lines("Languages"))
    all.push_back({shown(FromUtf8(name)), FromUtf8(name), L"", false, target, true,
                   target == file, L""});
  const std::wstring container = title.empty() ? L"Brenvale" : shown(FromUtf8(title));
  for (Expected& e : all) e.container = container;
  return all;
}

// What the client reads of one accessible object (or simple child).
struct Reading {
  std::wstring name, description, defaultAction;
  long role = 0;
  long state = 0;
  RECT place{};

  std::string Describe() const {
    wchar_t roleText[64] = {};
    GetRoleTextW(static_cast<DWORD>(role), roleText, 64);
    std::string states;
    for (long bit = 1; bit != 0 && bit <= STATE_SYSTEM_VALID; bit <<= 1) {
      if (!(state & bit)) continue;
      wchar_t t[64] = {};
      GetStateTextW(static_cast<DWORD>(bit), t, 64);
      states += (states.empty() ? "" : ", ") + ToUtf8(t);
    }
    return "\"" + ToUtf8(name) + "\" " + ToUtf8(roleText) + " [" + states + "]";
  }
};

std::wstring TakeBstr(BSTR b) {
  std::wstring w = b != nullptr ? std::wstring(b, SysStringLen(b)) : std::wstring();
  SysFreeString(b);
  return w;
}

Reading Read(IAccessible* acc, VARIANT child) {
  Reading r;
  BSTR b = nullptr;
  if (acc->get_accName(child, &b) == S_OK) r.name = TakeBstr(b);
  b = nullptr;
  if (acc->get_accDescription(child, &b) == S_OK) r.description = TakeBstr(b);
  b = nullptr;
  if (acc->get_accDefaultAction(child, &b) == S_OK) r.defaultAction = TakeBstr(b);
  VARIANT v;
  VariantInit(&v);
  if (SUCCEEDED(acc->get_accRole(child, &v)) && v.vt == VT_I4) r.role = v.lVal;
  VariantClear(&v);
  if (SUCCEEDED(acc->get_accState(child, &v)) && v.vt == VT_I4) r.state = v.lVal;
  VariantClear(&v);
  long x = 0, y = 0, w = 0, h = 0;
  if (SUCCEEDED(acc->accLocation(&x, &y, &w, &h, child))) r.place = {x, y, x + w, y + h};
  return r;
}

VARIANT Self() {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// An IAccessible reference that releases itself.
struct Acc {
  IAccessible* p = nullptr;
  Acc() = default;
  explicit Acc(IAccessible* q) : p(q) {}
  Acc(const Acc&) = delete;
  Acc& operator=(const Acc&) = delete;
  Acc(Acc&& o) noexcept : p(o.p) { o.p = nullptr; }
  Acc& operator=(Acc&& o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~Acc() {
    if (p != nullptr) p->Release();
  }
  IAccessible* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// One child of a container: its own object, or a simple element of the container.
struct Child {
  Acc object;
  IAccessible* container = nullptr;
  VARIANT id{};
  Reading Read() const { return object ? ::Read(object.p, Self()) : ::Read(container, id); }
};

std::vector<Child> ChildrenOf(IAccessible* container) {
  long count = 0;
  std::vector<Child> out;
  if (FAILED(container->get_accChildCount(&count)) || count <= 0) return out;
  std::vector<VARIANT> v(static_cast<std::size_t>(count));
  long got = 0;
  if (FAILED(AccessibleChildren(container, 0, count, v.data(), &got))) return out;
  for (long i = 0; i < got; ++i) {
    Child c;
    c.container = container;
    if (v[i].vt == VT_DISPATCH && v[i].pdispVal != nullptr) {
      IAccessible* a = nullptr;
      v[i].pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&a));
      c.object = Acc(a);
      c.id = Self();
    } else {
      c.id = v[i];
    }
    VariantClear(&v[i]);
    out.push_back(std::move(c));
  }
  return out;
}

struct FocusEvent {
  HWND hwnd;
  LONG object, child;
};
std::vector<FocusEvent> focusEvents;
std::vector<HWND> foregroundEvents;

void CALLBACK OnFocus(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                      DWORD) {
  if (event == EVENT_OBJECT_FOCUS) focusEvents.push_back({hwnd, object, child});
  if (event == EVENT_SYSTEM_FOREGROUND) foregroundEvents.push_back(hwnd);
}

// Keys as a reader's own global hook sees them, before any program does.
std::vector<std::pair<DWORD, bool>> hookedKeys;  // virtual key, released

LRESULT CALLBACK OnKey(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
    hookedKeys.emplace_back(k->vkCode, wp == WM_KEYUP || wp == WM_SYSKEYUP);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

std::wstring WindowText(HWND w) {
  wchar_t buf[512] = {};
  GetWindowTextW(w, buf, 512);
  return buf;
}

class Client : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    folder = fs::path(tmp) / (L"brenvale-a11y-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount()));
    fs::create_directories(folder);
    fs::copy_file(HostPath(BRENVALE_EXE), folder / L"brenvale.exe");
  }
  void TearDown() override {
    if (hook != nullptr) UnhookWinEvent(hook);
    if (foregroundHook != nullptr) UnhookWinEvent(foregroundHook);
    window = Acc();
    if (process.hProcess != nullptr) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, 5000);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    if (job != nullptr) CloseHandle(job);
    std::error_code ec;
    fs::remove_all(folder, ec);
    CoUninitialize();
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }

  void Launch() {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + (folder / L"brenvale.exe").wstring() + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, L"C:\\", &si, &process));
    // The launcher ends with the test, even when the test itself dies.
    job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit);
    AssignProcessToJobObject(job, process.hProcess);
    // The client listens to the launcher's process only, outside it, from its
    // first focus on.
    focusEvents.clear();
    hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &OnFocus,
                           process.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    foregroundHook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                     &OnFocus, process.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(foregroundHook, nullptr);
    ResumeThread(process.hThread);
    ASSERT_TRUE(PumpUntil(
        [&] {
          hwnd = FindWindowW(L"TMainForm", nullptr);
          return hwnd != nullptr && IsWindowVisible(hwnd);
        },
        60000ms));

    ClickBackground();
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd; }));
    Pump(300ms);
    IAccessible* a = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&a)),
              S_OK);
    window = Acc(a);
  }

  // A click on the background gives the window the keyboard; it activates nothing.
  void ClickBackground() {
    POINT p{20, 330};
    ClientToScreen(hwnd, &p);
    SetCursorPos(p.x, p.y);
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
  }

  void Key(WORD vk, bool shift = false) {
    std::vector<INPUT> in;
    auto key = [&](WORD k, bool up) {
      INPUT i{};
      i.type = INPUT_KEYBOARD;
      i.ki.wVk = k;
      i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      in.push_back(i);
    };
    if (shift) key(VK_SHIFT, false);
    key(vk, false);
    key(vk, true);
    if (shift) key(VK_SHIFT, true);
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  }

  // One key as a user presses it, and what the client hears: the one focus
  // event it raises, read through the object the event names.
  Reading Step(WORD vk, bool shift, const Expected& want, const char* what) {
    SCOPED_TRACE(what);
    focusEvents.clear();
    Key(vk, shift);
    EXPECT_TRUE(PumpUntil([] { return !focusEvents.empty(); })) << "no focus event";
    Pump(200ms);  // a second event for the same move would be read out twice
    if (focusEvents.empty()) return {};
    EXPECT_EQ(focusEvents.size(), 1u);
    const FocusEvent e = focusEvents.back();
    // The event names the entry's own child window, which holds the caption as written.
    EXPECT_EQ(GetParent(e.hwnd), hwnd);
    EXPECT_EQ(e.object, OBJID_CLIENT);
    EXPECT_EQ(e.child, CHILDID_SELF);
    EXPECT_EQ(WindowText(e.hwnd), want.caption);
    IAccessible* a = nullptr;
    VARIANT child;
    VariantInit(&child);
    EXPECT_EQ(AccessibleObjectFromEvent(e.hwnd, static_cast<DWORD>(e.object),
                                        static_cast<DWORD>(e.child), &a, &child),
              S_OK);
    if (a == nullptr) return {};
    Acc focused(a);
    const Reading r = Read(a, child);
    EXPECT_EQ(r.name, want.name);
    EXPECT_EQ(r.description, want.description);
    EXPECT_EQ(r.role, want.language ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_PUSHBUTTON)
        << r.Describe();
    EXPECT_EQ(r.state & STATE_SYSTEM_CHECKED, want.checked ? STATE_SYSTEM_CHECKED : 0)
        << r.Describe();
    const long must = STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE;
    EXPECT_EQ(r.state & must, must) << r.Describe();
    EXPECT_EQ(r.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE), 0) << r.Describe();
    // Where the entry lies on the screen: its child window's rectangle.
    RECT wr;
    GetWindowRect(e.hwnd, &wr);
    EXPECT_TRUE(EqualRect(&r.place, &wr));
    // Its parent is the window's client object, named by the menu's title.
    IDispatch* up = nullptr;
    EXPECT_EQ(a->get_accParent(&up), S_OK);
    if (up != nullptr) {
      IAccessible* pa = nullptr;
      up->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&pa));
      up->Release();
      Acc parent(pa);
      EXPECT_TRUE(parent && Read(pa, Self()).name == want.container);
    }
    // The window's client object says the same entry has the focus.
    VARIANT f;
    VariantInit(&f);
    EXPECT_EQ(window->get_accFocus(&f), S_OK);
    if (f.vt == VT_DISPATCH && f.pdispVal != nullptr) {
      IAccessible* fa = nullptr;
      f.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&fa));
      Acc held(fa);
      EXPECT_TRUE(held && Read(fa, Self()).name == want.name);
    } else {
      ADD_FAILURE() << "accFocus gave no object, variant type " << f.vt;
    }
    VariantClear(&f);
    std::printf("  %-10s %s\n", what, r.Describe().c_str());
    return r;
  }

  // The entries of the window's client object, as a client lists them.
  std::vector<Reading> Entries() {
    std::vector<Reading> out;
    for (const Child& c : ChildrenOf(window.p)) out.push_back(c.Read());
    return out;
  }
  static std::vector<std::wstring> Names(const std::vector<Reading>& r) {
    std::vector<std::wstring> n;
    for (const Reading& x : r) n.push_back(x.name);
    return n;
  }
  static std::vector<std::wstring> Names(const std::vector<Expected>& e) {
    std::vector<std::wstring> n;
    for (const Expected& x : e) n.push_back(x.name);
    return n;
  }
  // Every entry of the menu, after a load: names in window order, none left
  // of the menu before, roles, and nothing focused until a key moves.
  void ExpectMenu(const std::vector<Expected>& want, const char* what) {
    SCOPED_TRACE(what);
    std::vector<Reading> got;
    const bool read = PumpUntil([&] {
      got = Entries();
      return Names(got) == Names(want);
    });
    if (!read) {
      std::string seen;
      for (const Reading& r : got) seen += "\n  " + r.Describe();
      ADD_FAILURE() << "the client reads " << got.size() << " entries in place of " << want.size()
                    << ":" << seen;
    }
    if (got.size() != want.size()) return;
    std::printf("  %s:\n", what);
    for (std::size_t i = 0; i < want.size(); ++i) {
      std::printf("    %s\n", got[i].Describe().c_str());
      EXPECT_EQ(got[i].role, want[i].title      ? ROLE_SYSTEM_STATICTEXT
                             : want[i].language ? ROLE_SYSTEM_RADIOBUTTON
                                                : ROLE_SYSTEM_PUSHBUTTON)
          << got[i].Describe();
      EXPECT_EQ(got[i].state & STATE_SYSTEM_CHECKED, want[i].checked ? STATE_SYSTEM_CHECKED : 0)
          << got[i].Describe();
      EXPECT_EQ(got[i].state & STATE_SYSTEM_FOCUSABLE, want[i].title ? 0 : STATE_SYSTEM_FOCUSABLE)
          << got[i].Describe();
      // Nothing is focused but, after a switch, the language now in use.
      const LONG focused = switched && want[i].checked ? STATE_SYSTEM_FOCUSED : 0;
      EXPECT_EQ(got[i].state & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_INVISIBLE), focused)
          << got[i].Describe();
      EXPECT_EQ(got[i].description, want[i].description);
      // A client pointing at the entry's middle finds that entry.
      VARIANT hit;
      VariantInit(&hit);
      const RECT& p = got[i].place;
      EXPECT_EQ(window->accHitTest((p.left + p.right) / 2, (p.top + p.bottom) / 2, &hit), S_OK);
      Reading found;
      if (hit.vt == VT_DISPATCH && hit.pdispVal != nullptr) {
        IAccessible* a = nullptr;
        hit.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&a));
        Acc held(a);
        if (held) found = Read(a, Self());
      } else if (hit.vt == VT_I4) {
        found = Read(window.p, hit);
      }
      VariantClear(&hit);
      EXPECT_EQ(found.name, want[i].name);
    }
  }

  // The focus told to the client since `focusEvents` was cleared: the last
  // event names the window's client object (the menu's container, named by
  // its title) or an entry, and reads as `name`.
  void ExpectToldFocus(const std::wstring& name, bool container, const char* what,
                       LONG role = ROLE_SYSTEM_PUSHBUTTON) {
    SCOPED_TRACE(what);
    const bool told = PumpUntil([] { return !focusEvents.empty(); });
    EXPECT_TRUE(told) << "no focus event";
    if (!told) return;
    Pump(200ms);
    const FocusEvent e = focusEvents.back();
    EXPECT_EQ(e.hwnd == hwnd, container) << "the event names the " << (container ? "window" : "entry");
    EXPECT_EQ(e.object, OBJID_CLIENT);
    IAccessible* a = nullptr;
    VARIANT child;
    VariantInit(&child);
    ASSERT_EQ(AccessibleObjectFromEvent(e.hwnd, static_cast<DWORD>(e.object),
                                        static_cast<DWORD>(e.child), &a, &child),
              S_OK);
    Acc held(a);
    const Reading r = Read(a, child);
    EXPECT_EQ(r.name, name);
    EXPECT_EQ(r.role, container ? ROLE_SYSTEM_CLIENT : role) << r.Describe();
    if (role == ROLE_SYSTEM_RADIOBUTTON) {
      EXPECT_EQ(r.state & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED) << r.Describe();
    }
    EXPECT_EQ(r.state & STATE_SYSTEM_FOCUSED, STATE_SYSTEM_FOCUSED) << r.Describe();
    std::printf("  told: %-22s %s\n", what, r.Describe().c_str());
  }

  // Runs an entry's default action through the client, as a screen reader's
  // "activate" command does.
  void Activate(const std::wstring& name, HRESULT expected = S_OK) {
    for (const Child& c : ChildrenOf(window.p)) {
      if (c.Read().name != name) continue;
      const HRESULT hr =
          c.object ? c.object->accDoDefaultAction(Self()) : c.container->accDoDefaultAction(c.id);
      EXPECT_EQ(hr, expected) << ToUtf8(name);
      return;
    }
    ADD_FAILURE() << "no entry \"" << ToUtf8(name) << "\"";
  }

  static BOOL CALLBACK FindBox(HWND w, LPARAM found) {
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (std::wstring(cls) == L"#32770" && IsWindowVisible(w)) {
      *reinterpret_cast<HWND*>(found) = w;
      return FALSE;
    }
    return TRUE;
  }
  // The message box open at the moment, or nullptr.
  HWND OpenBox() {
    HWND found = nullptr;
    EnumWindows(&Client::FindBox, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  fs::path folder;
  PROCESS_INFORMATION process{};
  HWND hwnd = nullptr;
  HWINEVENTHOOK hook = nullptr, foregroundHook = nullptr;
  bool switched = false;  // a language switch was the last change
  HANDLE job = nullptr;
  Acc window;
};

// The captions of the fixture use the prefix markers in every way a caption can.
std::wstring Shown(const std::wstring& caption) {
  static const std::map<std::wstring, std::wstring> table = {
      {L"&Install", L"Install"},
      {L"Tom && Jerry", L"Tom & Jerry"},
      {L"Save &As && Quit", L"Save As & Quit"},
      {L"Tools", L"Tools"},
      {L"E&xit &", L"Exit "},
      {L"The &tools", L"The tools"},
      {L"&&First", L"&First"},
      {L"Back", L"Back"},
      {L"English", L"English"},
      {L"Deutsch", L"Deutsch"},
      // Descriptions, as their label shows them.
      {L"Puts it on the disk.", L"Puts it on the disk."},
      {L"Cats && mice &here", L"Cats & mice here"},
      {L"Two markers.", L"Two markers."},
      {L"More of them.", L"More of them."},
      {L"One.", L"One."},
  };
  auto it = table.find(caption);
  return it == table.end() ? L"(not in the fixture's table) " + caption : it->second;
}

TEST_F(Client, FocusFollowsTheKeysAndSubMenusReadWhole) {
  Write("setup.ini",
        "[MainMenu0]\nCaption=&Install\nLink=setup.exe\nDescription=Puts it on the disk.\n"
        "[MainMenu1]\nCaption=Tom && Jerry\nLink=tom.txt\nDescription=Cats && mice &here\n"
        "[MainMenu2]\nCaption=Save &As && Quit\nLink=save.txt\nDescription=Two markers.\n"
        "[MainMenu3]\nCaption=Tools\nLink={Tools}\nDescription=More of them.\n"
        "[Tools0]\nTitle=The &tools\nCaption=&&First\nLink=first.txt\nDescription=One.\n"
        "[Tools1]\nCaption=Back\nLink={MainMenu}\n"
        "[Languages]\nEnglish=setup.ini\nDeutsch=de.ini\n"
        "[Dictionary]\nExit=E&xit &\n");
  const Ini ini(folder / "setup.ini");
  const std::vector<Expected> main = MenuOf(ini, "MainMenu", &Shown);
  const std::vector<Expected> tools = MenuOf(ini, "Tools", &Shown);
  ASSERT_EQ(main.size(), 7u);
  ASSERT_EQ(tools.size(), 5u);
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The start: the focus on the menu is told. (The window's coming to the
  // front is the system's to tell, and Wine tells none.)
  ExpectToldFocus(L"Brenvale", true, "the start");
  // The window itself: named by the application title, focused while nothing is highlighted.
  const Reading self = Read(window.p, Self());
  EXPECT_EQ(self.name, L"Brenvale");
  EXPECT_EQ(self.role, ROLE_SYSTEM_CLIENT);
  EXPECT_EQ(self.state & STATE_SYSTEM_FOCUSED, STATE_SYSTEM_FOCUSED) << self.Describe();
  ExpectMenu(main, "main menu");

  // A reader's global hook sees each key before the launcher does, which
  // still acts on it: nothing of the launcher's takes keys first.
  hookedKeys.clear();
  HHOOK keys = SetWindowsHookExW(WH_KEYBOARD_LL, &OnKey, GetModuleHandleW(nullptr), 0);
  ASSERT_NE(keys, nullptr);
  // The navigation order: the items, Exit, the languages, round again.
  Step(VK_TAB, false, main[0], "Tab");
  UnhookWindowsHookEx(keys);
  const std::vector<std::pair<DWORD, bool>> tab = {{VK_TAB, false}, {VK_TAB, true}};
  EXPECT_EQ(hookedKeys, tab);
  Step(VK_TAB, false, main[1], "Tab");
  Step(VK_DOWN, false, main[2], "Down");
  Step(VK_TAB, true, main[1], "Shift+Tab");
  Step(VK_UP, false, main[0], "Up");
  Step(VK_UP, false, main[6], "Up");  // round to the last language
  Step(VK_TAB, true, main[5], "Shift+Tab");
  Step(VK_DOWN, false, main[6], "Down");
  Step(VK_TAB, false, main[0], "Tab");  // and round to the first
  Step(VK_TAB, false, main[1], "Tab");
  Step(VK_TAB, false, main[2], "Tab");
  Step(VK_TAB, false, main[3], "Tab");
  EXPECT_EQ(main[3].link, "{Tools}");

  // Enter opens the sub-menu: the client reads it whole, title first. The
  // object it held for an entry of the menu before no longer answers as one.
  std::vector<Child> before = ChildrenOf(window.p);
  ASSERT_EQ(before.size(), main.size());
  ASSERT_TRUE(before[3].object);
  focusEvents.clear();
  Key(VK_RETURN);
  ExpectMenu(tools, "sub-menu");
  // The new menu is told: the focus on its container, named by its title.
  ExpectToldFocus(tools[0].container, true, "the sub-menu");
  EXPECT_EQ(Read(window.p, Self()).name, L"The tools");
  BSTR stale = nullptr;
  EXPECT_TRUE(FAILED(before[3].object->get_accName(Self(), &stale)));
  SysFreeString(stale);
  before.clear();
  Step(VK_TAB, false, tools[1], "Tab");  // the title is passed over
  Step(VK_DOWN, false, tools[2], "Down");
  // Back through the entry's default action.
  focusEvents.clear();
  Activate(tools[2].name);
  ExpectMenu(main, "main menu again");
  ExpectToldFocus(L"Brenvale", true, "back in the main menu");
  Step(VK_TAB, true, main[0], "Shift+Tab");

  // An entry's action opens the error box for a missing file; while it is
  // open the entries are unavailable and their action is refused.
  Activate(main[0].name);
  ASSERT_TRUE(PumpUntil([&] { return OpenBox() != nullptr; }));
  for (const Reading& r : Entries()) {
    EXPECT_EQ(r.state & STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_UNAVAILABLE) << r.Describe();
  }
  Activate(main[3].name, E_FAIL);
  // Another window over the box, then the box the active window again: its
  // window and its focused button are told.
  {
    HWND box = OpenBox();
    HWND over = CreateWindowExW(0, L"Static", L"over the box", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                0, 0, 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    ASSERT_NE(over, nullptr);
    SetForegroundWindow(over);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == over; }));
    Pump(300ms);
    focusEvents.clear();
    foregroundEvents.clear();
    SetForegroundWindow(box);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == box; }));
    EXPECT_TRUE(PumpUntil([&] {
      return std::find(foregroundEvents.begin(), foregroundEvents.end(), box) !=
             foregroundEvents.end();
    })) << "the box's return is told";
    ASSERT_TRUE(PumpUntil([] { return !focusEvents.empty(); })) << "no focus on the box";
    const FocusEvent e = focusEvents.back();
    IAccessible* a = nullptr;
    VARIANT child;
    VariantInit(&child);
    ASSERT_EQ(AccessibleObjectFromEvent(e.hwnd, static_cast<DWORD>(e.object),
                                        static_cast<DWORD>(e.child), &a, &child),
              S_OK);
    Acc held(a);
    const Reading r = Read(a, child);
    // The box's button, as the system's objects read it (Wine's: a client).
    EXPECT_EQ(GetAncestor(e.hwnd, GA_ROOT), box);
    EXPECT_EQ(r.name, L"OK") << r.Describe();
    EXPECT_EQ(r.state & STATE_SYSTEM_FOCUSED, STATE_SYSTEM_FOCUSED) << r.Describe();
    std::printf("  told: %-22s %s\n", "back to the box", r.Describe().c_str());
    DestroyWindow(over);
  }
  Key(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return OpenBox() == nullptr; }));
  Pump(500ms);
  EXPECT_EQ(Names(Entries()), Names(main));  // the refused action opened no sub-menu

  // Another window takes the front, then the launcher's comes back: the
  // highlighted entry's focus is told again.
  HWND other = CreateWindowExW(0, L"Static", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               0, 0, 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other; }));
  Pump(300ms);
  EXPECT_EQ(Read(window.p, Self()).state & STATE_SYSTEM_FOCUSED, 0);
  focusEvents.clear();
  ClickBackground();
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd; }));
  ExpectToldFocus(main[0].name, false, "the return");
  DestroyWindow(other);
}

// Every menu of the demo folder, in each of its languages, read by the
// client: the main menus entry by entry as Tab moves, the sub-menus whole.
TEST_F(Client, EveryMenuOfTheDemoFolder) {
  const fs::path demo = HostPath(BRENVALE_SOURCE_DIR "/examples/demo");
  for (const auto& f : fs::directory_iterator(demo)) {
    if (f.path().extension() == ".ini") fs::copy_file(f.path(), folder / f.path().filename());
  }
  auto asWritten = [](const std::wstring& caption) {
    // The demo's captions carry no prefix marker, so they read as written.
    return caption;
  };
  const Ini setup(folder / "setup.ini");
  const auto languages = setup.Lines("Languages");
  ASSERT_EQ(languages.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(Launch());
  for (const auto& [language, file] : languages) {
    SCOPED_TRACE(file);
    const Ini ini(folder / file);
    const std::vector<Expected> main = MenuOf(ini, "MainMenu", asWritten, file);
    for (const Expected& e : main) ASSERT_EQ(e.caption.find(L'&'), std::wstring::npos);
    std::printf(" %s\n", file.c_str());
    if (file != "setup.ini") {
      // From the menu before: the switch is told on the language now in use.
      focusEvents.clear();
      Activate(FromUtf8(language));
      switched = true;
      ExpectMenu(main, "main menu");
      ExpectToldFocus(FromUtf8(language), false, "the switch", ROLE_SYSTEM_RADIOBUTTON);
    }
    ExpectMenu(main, "main menu");
    switched = false;
    // Tab through every entry and round to the first again.
    for (std::size_t i = 0; i <= main.size(); ++i)
      Step(VK_TAB, false, main[i % main.size()], "Tab");
    // Each sub-menu the main menu opens, and back.
    for (const Expected& e : main) {
      if (e.link.size() < 3 || e.link.front() != '{' || e.link.back() != '}') continue;
      const std::string name = e.link.substr(1, e.link.size() - 2);
      ASSERT_TRUE(ini.Has(name + "0"));
      const std::vector<Expected> sub = MenuOf(ini, name, asWritten, file);
      Activate(e.name);
      ExpectMenu(sub, ("sub-menu " + name).c_str());
      for (const Expected& s : sub) {
        if (s.link == "{MainMenu}") {
          Activate(s.name);
          break;
        }
      }
      ExpectMenu(main, "main menu again");
    }
  }
}

}  // namespace
