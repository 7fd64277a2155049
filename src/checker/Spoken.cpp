#include "checker/Spoken.h"

#include <algorithm>
#include <iterator>

#include "menu/Text.h"

namespace brenvale {
namespace {

struct CodeRange {
  char32_t first, last;
};
struct FoldRun {
  char32_t first, last;
  int delta, stride;
};

#include "checker/UnicodeTables.inc"

template <std::size_t N>
bool In(const CodeRange (&table)[N], char32_t cp) {
  // The first range that ends at or after cp.
  const CodeRange* r = std::lower_bound(std::begin(table), std::end(table), cp,
                                        [](const CodeRange& a, char32_t c) { return a.last < c; });
  return r != std::end(table) && r->first <= cp;
}

char32_t Fold(char32_t cp) {
  const FoldRun* r = std::lower_bound(std::begin(kFold), std::end(kFold), cp,
                                      [](const FoldRun& a, char32_t c) { return a.last < c; });
  if (r == std::end(kFold) || r->first > cp || (cp - r->first) % r->stride != 0) return cp;
  return static_cast<char32_t>(static_cast<long>(cp) + r->delta);
}

}  // namespace

std::string ShownCaption(std::string_view bytes) {
  return ApplyPrefix(ToDisplayUtf8(bytes)).shown;
}

Audible AudibleIn(std::string_view shown) {
  if (shown.empty()) return Audible::kNothing;
  bool marks = false;
  for (char32_t cp : CodePoints(shown)) {
    if (In(kContent, cp)) return Audible::kWords;
    if (!In(kSpace, cp) && !In(kInvisible, cp)) marks = true;
  }
  return marks ? Audible::kMarksOnly : Audible::kBlanks;
}

std::u32string HeardAs(std::string_view shown) {
  std::u32string out;
  bool gap = false;
  for (char32_t cp : CodePoints(shown)) {
    if (In(kInvisible, cp)) continue;  // "Instal\u00ADlation" is one word
    if (In(kSpace, cp)) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += U' ';
    gap = false;
    out += Fold(cp);
  }
  return out;
}

}  // namespace brenvale
