// The menu window's accessible objects (IAccessible), one for the window's
// client area and one for each entry label.
#include "ui/win32/Win32Accessible.h"

#include <oleacc.h>

#include <optional>

#include "platform/win32/WinText.h"

namespace brenvale::win32 {
namespace {

// The few functions of the accessibility and COM libraries the objects use,
// taken from the system folder by full path at the first question.
struct Api {
  bool loaded = false, usable = false;
  LRESULT(WINAPI* lresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
  HRESULT(WINAPI* createStdAccessibleObject)(HWND, LONG, REFIID, void**) = nullptr;
  HRESULT(WINAPI* coInitializeEx)(void*, DWORD) = nullptr;
  HRESULT(WINAPI* coDisconnectObject)(LPUNKNOWN, DWORD) = nullptr;
  BSTR(WINAPI* sysAllocString)(const OLECHAR*) = nullptr;
};
Api api;

HMODULE SystemLibrary(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n + 1 + lstrlenW(name) >= MAX_PATH) return nullptr;
  path[n] = L'\\';
  lstrcpyW(path + n + 1, name);
  return LoadLibraryW(path);
}

template <typename F>
bool Take(HMODULE lib, const char* name, F* f) {
  *f = lib != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)))
                      : nullptr;
  return *f != nullptr;
}

bool LoadApi() {
  if (api.loaded) return api.usable;
  api.loaded = true;
  HMODULE oleacc = SystemLibrary(L"oleacc.dll");
  HMODULE ole32 = SystemLibrary(L"ole32.dll");
  HMODULE oleaut32 = SystemLibrary(L"oleaut32.dll");
  api.usable = Take(oleacc, "LresultFromObject", &api.lresultFromObject) &&
               Take(oleacc, "CreateStdAccessibleObject", &api.createStdAccessibleObject) &&
               Take(ole32, "CoInitializeEx", &api.coInitializeEx) &&
               Take(ole32, "CoDisconnectObject", &api.coDisconnectObject) &&
               Take(oleaut32, "SysAllocString", &api.sysAllocString);
  // Answers leave through COM, which this thread joins as the window's
  // single-threaded apartment; already joined is as good.
  if (api.usable && FAILED(api.coInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    api.usable = false;
  }
  return api.usable;
}

HRESULT Text(const std::wstring& s, BSTR* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (s.empty()) return S_FALSE;
  *out = api.sysAllocString(s.c_str());
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

void SetEmpty(VARIANT* v) {
  v->vt = VT_EMPTY;
}
void SetId(VARIANT* v, LONG id) {
  v->vt = VT_I4;
  v->lVal = id;
}

}  // namespace

std::vector<AccessibleEntry> EntriesOf(AccessibleWindow& window, const accessible::Menu& menu) {
  std::vector<AccessibleEntry> out;
  for (const accessible::Item& i : menu.items) {
    HWND hwnd = window.EntryWindow(i.id);
    if (hwnd == nullptr) continue;
    AccessibleEntry a;
    a.id = i.id;
    a.hwnd = hwnd;
    a.name = Wide(i.name);
    a.description = Wide(i.description);
    a.role = i.role;
    a.focusable = i.focusable;
    a.focused = menu.active && i.focusable && i.id == window.ToldFocus();
    a.checked = i.checked;
    a.unavailable = i.unavailable;
    a.onScreen = i.onScreen;
    out.push_back(std::move(a));
  }
  return out;
}

// The window's client object (id 0), whose children 1..n are the entries in
// creation order, or one entry's object. The window answers each question
// afresh; an object whose label or window is gone says it is disconnected.
class AccessibleObject final : public IAccessible {
 public:
  AccessibleObject(Accessibility* owner, LabelId id) : owner_(owner), id_(id) {}
  void Detach() { owner_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // IDispatch: clients of IAccessible call its methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n == nullptr) return E_POINTER;
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    if (id_ != 0) {
      return owner_->ObjectFor(0)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(parent));
    }
    // The window's client area lies in the window's own object.
    return api.createStdAccessibleObject(owner_->Window().Window(), OBJID_WINDOW, IID_IDispatch,
                                         reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    if (id_ == 0) *count = static_cast<LONG>(Entries().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::optional<AccessibleEntry> e;
    const HRESULT hr = Entry(child, &e);
    if (hr != S_OK) return hr;
    if (!e) return E_INVALIDARG;  // itself is no child of its own
    return owner_->ObjectFor(e->id)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    std::optional<AccessibleEntry> e;
    const HRESULT hr = Entry(child, &e);
    if (hr != S_OK) return hr;
    return Text(e ? e->name : Wide(owner_->Window().Model().name), name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override {
    if (value != nullptr) *value = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    std::optional<AccessibleEntry> e;
    const HRESULT hr = Entry(child, &e);
    if (hr != S_OK) return hr;
    return Text(e ? e->description : std::wstring(), text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    SetEmpty(role);
    std::optional<AccessibleEntry> e;
    const HRESULT hr = Entry(child, &e);
    if (hr != S_OK) return hr;
    // Each entry is a button of its own, as on Linux: no menu holds them, and
    // a reader that hears "menu item" waits for a menu; the title only labels
    // them; a language is a radio button, checked while it is in use.
    LONG r = ROLE_SYSTEM_CLIENT;
    if (e) {
      switch (e->role) {
        case accessible::Role::Heading:
          r = ROLE_SYSTEM_STATICTEXT;
          break;
        case accessible::Role::Language:
          r = ROLE_SYSTEM_RADIOBUTTON;
          break;
        case accessible::Role::Button:
          r = ROLE_SYSTEM_PUSHBUTTON;
          break;
      }
    }
    SetId(role, r);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    SetEmpty(state);
    std::optional<AccessibleEntry> e;
    const HRESULT hr = Entry(child, &e);
    if (hr != S_OK) return hr;
    LONG s = 0;
    if (!e) {
      // The container has the focus while no entry is highlighted.
      s = STATE_SYSTEM_FOCUSABLE;
      if (owner_->Window().Model().active && !Highlighted()) s |= STATE_SYSTEM_FOCUSED;
      if (!IsWindowVisible(owner_->Window().Window())) s |= STATE_SYSTEM_INVISIBLE;
    } else {
      if (e->role == accessible::Role::Heading) s |= STATE_SYSTEM_READONLY;
      if (e->focusable) s |= STATE_SYSTEM_FOCUSABLE;
      if (e->focused) s |= STATE_SYSTEM_FOCUSED;
      if (e->checked) s |= STATE_SYSTEM_CHECKED;
      if (!IsWindowVisible(e->hwnd)) s |= STATE_SYSTEM_INVISIBLE;
      if (e->unavailable) s |= STATE_SYSTEM_UNAVAILABLE;
      if (!e->onScreen) s |= STATE_SYSTEM_OFFSCREEN;
    }
    SetId(state, s);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    if (help != nullptr) *help = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* keys) override {
    // The marked letter is underlined only: no key takes it.
    if (keys != nullptr) *keys = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    SetEmpty(focus);
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    if (!owner_->Window().Model().active) return S_FALSE;
    const std::optional<AccessibleEntry> h = Highlighted();
    if (id_ != 0) {
      if (!h || h->id != id_) return S_FALSE;
      SetId(focus, CHILDID_SELF);
      return S_OK;
    }
    if (!h) {
      SetId(focus, CHILDID_SELF);
      return S_OK;
    }
    focus->vt = VT_DISPATCH;
    return owner_->ObjectFor(h->id)->QueryInterface(IID_IDispatch,
                                                    reinterpret_cast<void**>(&focus->pdispVal));
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    SetEmpty(selection);
    return owner_ == nullptr ? RPC_E_DISCONNECTED : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    std::optional<AccessibleEntry> e;
    const HRESULT hr = Entry(child, &e);
    if (hr != S_OK) return hr;
    if (!e || !e->focusable) {
      if (action != nullptr) *action = nullptr;
      return DISP_E_MEMBERNOTFOUND;
    }
    return Text(L"Press", action);  // what the system calls a push button's action
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h,
                                        VARIANT child) override {
    if (x == nullptr || y == nullptr || w == nullptr || h == nullptr) return E_POINTER;
    *x = *y = *w = *h = 0;
    std::optional<AccessibleEntry> e;
    const HRESULT hr = Entry(child, &e);
    if (hr != S_OK) return hr;
    RECT r;
    if (e) {
      GetWindowRect(e->hwnd, &r);
    } else {
      HWND window = owner_->Window().Window();
      GetClientRect(window, &r);
      MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    }
    *x = r.left;
    *y = r.top;
    *w = r.right - r.left;
    *h = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* end) override {
    if (end != nullptr) SetEmpty(end);
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
    if (hit == nullptr) return E_POINTER;
    SetEmpty(hit);
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    const POINT p{x, y};
    RECT r;
    if (id_ != 0) {
      const std::optional<AccessibleEntry> self = Own();
      if (!self) return RPC_E_DISCONNECTED;
      GetWindowRect(self->hwnd, &r);
      if (!PtInRect(&r, p)) return S_FALSE;
      SetId(hit, CHILDID_SELF);
      return S_OK;
    }
    // The model finds the entry, as the pointer does; the client area's
    // place on the screen is the window's.
    HWND window = owner_->Window().Window();
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    if (!PtInRect(&r, p)) return S_FALSE;
    const LabelId found = accessible::HitTest(owner_->Window().Model(), x - r.left, y - r.top);
    if (found != 0 && owner_->Window().EntryWindow(found) != nullptr) {
      hit->vt = VT_DISPATCH;
      return owner_->ObjectFor(found)->QueryInterface(IID_IDispatch,
                                                     reinterpret_cast<void**>(&hit->pdispVal));
    }
    SetId(hit, CHILDID_SELF);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    std::optional<AccessibleEntry> e;
    const HRESULT hr = Entry(child, &e);
    if (hr != S_OK) return hr;
    if (!e || !e->focusable) return DISP_E_MEMBERNOTFOUND;
    if (!accessible::CanPress(owner_->Window().Model(), e->id)) return E_FAIL;  // a box is open
    owner_->Window().Press(e->id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~AccessibleObject() = default;

  std::vector<AccessibleEntry> Entries() const {
    return EntriesOf(owner_->Window(), owner_->Window().Model());
  }
  std::optional<AccessibleEntry> Own() const {
    for (AccessibleEntry& e : Entries()) {
      if (e.id == id_) return std::move(e);
    }
    return std::nullopt;
  }
  std::optional<AccessibleEntry> Highlighted() const {
    for (AccessibleEntry& e : Entries()) {
      if (e.focused) return std::move(e);
    }
    return std::nullopt;
  }
  // The entry a question is about: none for the window itself, an entry for
  // the window's child 1..n or for an entry's own object.
  HRESULT Entry(const VARIANT& child, std::optional<AccessibleEntry>* out) const {
    out->reset();
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (id_ != 0) {
      if (child.lVal != CHILDID_SELF) return E_INVALIDARG;
      *out = Own();
      return *out ? S_OK : RPC_E_DISCONNECTED;
    }
    if (child.lVal == CHILDID_SELF) return S_OK;
    std::vector<AccessibleEntry> all = Entries();
    if (child.lVal < 1 || static_cast<std::size_t>(child.lVal) > all.size()) return E_INVALIDARG;
    *out = std::move(all[static_cast<std::size_t>(child.lVal) - 1]);
    return S_OK;
  }

  Accessibility* owner_;
  const LabelId id_;
  ULONG refs_ = 1;
};

Accessibility::~Accessibility() {
  for (auto& [id, object] : objects_) {
    object->Detach();
    if (api.usable) api.coDisconnectObject(object, 0);
    object->Release();
  }
}

AccessibleObject* Accessibility::ObjectFor(LabelId id) {
  auto it = objects_.find(id);
  if (it != objects_.end()) return it->second;
  return objects_[id] = new AccessibleObject(this, id);
}

bool Accessibility::Answer(LabelId id, WPARAM wp, LPARAM lp, LRESULT* result) {
  // Only the client area is ours; the frame and the rest are the system's.
  if (static_cast<DWORD>(lp) != static_cast<DWORD>(OBJID_CLIENT) || !LoadApi()) return false;
  *result = api.lresultFromObject(IID_IAccessible, wp, ObjectFor(id));
  return true;
}

void Accessibility::Forget(LabelId id) {
  auto it = objects_.find(id);
  if (it == objects_.end()) return;
  AccessibleObject* object = it->second;
  objects_.erase(it);
  object->Detach();
  // Clients that still hold it lose their hold now, not when they let go.
  if (api.usable) api.coDisconnectObject(object, 0);
  object->Release();
}

}  // namespace brenvale::win32
