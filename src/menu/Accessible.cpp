#include "menu/Accessible.h"

#include "menu/Link.h"
#include "menu/Text.h"

namespace brenvale::accessible {
namespace {

const Item* Find(const Menu& menu, LabelId id) {
  for (const Item& i : menu.items) {
    if (i.id == id) return &i;
  }
  return nullptr;
}

bool SameItems(const Menu& a, const Menu& b) {
  if (a.items.size() != b.items.size()) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (a.items[i].id != b.items[i].id) return false;
  }
  return true;
}

}  // namespace

Menu Describe(const TMainForm& form, FormSurface& surface, const WindowState& window) {
  Menu m;
  m.box = window.box;
  m.active = window.holdsFocus && !window.box;
  m.boxActive = window.holdsFocus && window.box.has_value();
  m.name = window.title;
  const EntryLabel* highlighted = form.Highlighted();
  for (const EntryLabel& l : form.Labels()) {
    Item i;
    i.id = l.Id;
    i.name = ApplyPrefix(surface.DisplayText(l.Caption)).shown;
    i.extents = {l.Left, l.Top, l.Width, l.Height};
    i.unavailable = window.box.has_value();
    i.onScreen = geometry::OnScreen({l.Left, l.Top, l.Width, l.Height}, surface.ClientWidth(),
                                    surface.ClientHeight());
    switch (l.Kind) {
      case EntryLabel::Role::Title:
        i.role = Role::Heading;
        m.name = i.name;
        break;
      case EntryLabel::Role::Language: {
        i.role = Role::Language;
        const TSetupItem* item = form.ItemOf(l);
        const LinkMeaning to = MeaningOf(item != nullptr ? item->Link : "", form.ProgramFolder());
        i.checked = to.kind == LinkMeaning::Kind::SetupFile && EqualsIgnoreCase(to.name, form.SetupFileName());
        if (i.checked && m.language.empty()) m.language = i.name;
        break;
      }
      case EntryLabel::Role::Item:
      case EntryLabel::Role::Exit:
        i.role = Role::Button;
        break;
    }
    if (i.role != Role::Heading) {
      i.focusable = true;
      i.focused = m.active && highlighted != nullptr && highlighted->Id == l.Id;
    }
    if (const TSetupItem* item = form.ItemOf(l); item != nullptr && !item->Description.empty()) {
      // As the description label shows it: tabs expanded, prefix markers applied.
      i.description = ApplyPrefix(ExpandTabs(surface.DisplayText(item->Description))).shown;
    }
    m.items.push_back(std::move(i));
  }
  return m;
}

std::optional<LabelId> FocusOf(const Menu& menu) {
  if (!menu.active) return std::nullopt;
  for (const Item& i : menu.items) {
    if (i.focused) return i.id;
  }
  return 0;
}

std::vector<Event> Changes(const Menu& before, const Menu& after) {
  using K = Event::Kind;
  std::vector<Event> out;
  const bool loaded = !SameItems(before, after) || before.name != after.name;
  if (before.box && !after.box) out.push_back({K::BoxClosed, 0, ""});
  if (loaded) out.push_back({K::MenuLoaded, 0, after.name});
  const bool newBox = after.box && !(before.box && *before.box == *after.box);
  if (newBox) out.push_back({K::BoxOpened, 0, after.box->caption});
  if (before.boxActive && after.box && !newBox && !after.boxActive) {
    out.push_back({K::BoxDeactivated, 0, ""});
  }
  const bool activated = after.active && !before.active;
  if (before.active && !after.active) out.push_back({K::WindowDeactivated, 0, ""});
  if (activated) out.push_back({K::WindowActivated, 0, ""});
  if (after.boxActive && (newBox || !before.boxActive)) out.push_back({K::BoxActivated, 0, ""});
  const std::optional<LabelId> focus = FocusOf(after);
  if (focus && (activated || loaded || focus != FocusOf(before))) {
    LabelId to = *focus;
    const bool switched = loaded && !before.language.empty() && before.language != after.language;
    if (switched && to == 0) {
      for (const Item& i : after.items) {
        if (i.checked) to = i.id;
      }
    }
    out.push_back({K::FocusMoved, to, ""});
  }
  return out;
}

bool CanPress(const Menu& menu, LabelId id) {
  const Item* i = Find(menu, id);
  return i != nullptr && i->focusable && !i->unavailable;
}

LabelId HitTest(const Menu& menu, int x, int y) {
  for (auto it = menu.items.rbegin(); it != menu.items.rend(); ++it) {
    const geometry::Rect& r = it->extents;
    if (x >= r.left && y >= r.top && static_cast<long long>(x) < static_cast<long long>(r.left) + r.width &&
        static_cast<long long>(y) < static_cast<long long>(r.top) + r.height) {
      return it->id;
    }
  }
  return 0;
}

void Press(TMainForm& form, LabelId id) {
  bool present = false;
  for (const EntryLabel& l : form.Labels()) present = present || (l.Id == id && l.Tag != kNoAction);
  if (!present) return;
  form.Dispatch([&form, id] { form.laItemMouseMove(id); });
  form.KeyDown(vkReturn, 0);
}

std::string LocaleOf(const Menu& menu) {
  // The languages' names as their own speakers write them.
  static const struct {
    const char* name;
    const char* locale;
  } kAutonyms[] = {
      {"English", "en"},   {"Deutsch", "de"},    {"Français", "fr"},   {"Español", "es"},
      {"Italiano", "it"},  {"Nederlands", "nl"}, {"Português", "pt"},  {"Polski", "pl"},
      {"Svenska", "sv"},   {"Dansk", "da"},      {"Norsk", "nb"},      {"Suomi", "fi"},
      {"Čeština", "cs"},   {"Magyar", "hu"},     {"Türkçe", "tr"},     {"Ελληνικά", "el"},
      {"Русский", "ru"},   {"Українська", "uk"}, {"日本語", "ja"},     {"中文", "zh"},
      {"한국어", "ko"},    {"العربية", "ar"},    {"עברית", "he"},      {"Română", "ro"},
  };
  for (const auto& a : kAutonyms) {
    if (EqualsIgnoreCase(menu.language, a.name)) return a.locale;
  }
  return std::string();
}

Span SpanAt(std::u32string_view text, int offset, Unit unit) {
  const int n = static_cast<int>(text.size());
  if (offset < 0 || offset >= n) return {n, n};
  auto breaks = [&](char32_t c) {
    return unit == Unit::Line ? c == U'\n' : c == U' ' || c == U'\t' || c == U'\n';
  };
  if (unit == Unit::Character) return {offset, offset + 1};
  // A word or line runs to the next break, which it keeps, as ATK's
  // start boundaries have it.
  int start = offset;
  while (start > 0 && !breaks(text[static_cast<std::size_t>(start) - 1])) --start;
  if (unit == Unit::Word && breaks(text[static_cast<std::size_t>(offset)])) {
    // On the blanks after a word: that word and its blanks.
    while (start > 0 && breaks(text[static_cast<std::size_t>(start) - 1])) --start;
    while (start > 0 && !breaks(text[static_cast<std::size_t>(start) - 1])) --start;
  }
  int end = start;
  while (end < n && !breaks(text[static_cast<std::size_t>(end)])) ++end;
  while (end < n && breaks(text[static_cast<std::size_t>(end)])) {
    ++end;
    if (unit == Unit::Line) break;
  }
  return {start, end};
}

bool Focus(TMainForm& form, const Menu& menu, LabelId id) {
  if (!CanPress(menu, id)) return false;
  form.Dispatch([&form, id] { form.laItemMouseMove(id); });
  const EntryLabel* h = form.Highlighted();
  return h != nullptr && h->Id == id;
}

}  // namespace brenvale::accessible
