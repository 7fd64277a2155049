// The one seam between the menu logic and the window. The logic calls only
// this; the toolkit layer implements it, and the tests implement it with
// fixed text metrics and no display. What the layer hands back the other way
// is plain events (TMainForm's PointerMoved, ButtonDown, ButtonUp, KeyDown),
// in the key codes, modifier set and buttons declared here too.
#pragma once

#include <string>
#include <string_view>

#include "menu/Geometry.h"
#include "text/Utf8.h"

namespace brenvale {

using TFontStyles = unsigned;
inline constexpr TFontStyles fsBold = 1u << 0;
inline constexpr TFontStyles fsUnderline = 1u << 1;

using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1u << 0;
inline constexpr TShiftState ssAlt = 1u << 1;
inline constexpr TShiftState ssCtrl = 1u << 2;

// Key codes of the key map, numbered as Windows virtual-key codes.
inline constexpr int vkTab = 9;
inline constexpr int vkReturn = 13;
inline constexpr int vkEscape = 27;
inline constexpr int vkSpace = 32;
inline constexpr int vkUp = 38;
inline constexpr int vkDown = 40;

using LabelId = int;  // the window's handle for one entry label

// The three buttons that the menu tells apart; a toolkit's others are not passed on.
enum class PointerButton { Left, Middle, Right };
// The pointer's two shapes over the window.
enum class PointerShape { Arrow, Hand };

// What one error box shows, in display text (UTF-8).
struct BoxTexts {
  std::string caption;
  std::string text;
  std::string button;  // where the system draws its own button, the system's text shows
};

struct TSize {
  int Width = 0;
  int Height = 0;
};

// What an entry label is made with; its face is the window's font.
struct LabelSpec {
  std::string caption;  // setup file bytes, '&' a prefix marker
  int left = 0;
  int top = 0;
  int size = 0;  // points
  TFontStyles style = 0;
};

class FormSurface {
 public:
  virtual ~FormSurface() = default;

  // Entry labels. DestroyLabel takes the label off the window at once, even
  // from inside the press that started a load: no label takes events itself.
  virtual LabelId CreateLabel(const LabelSpec& spec) = 0;
  virtual void DestroyLabel(LabelId id) = 0;
  virtual void SetLabelStyle(LabelId id, TFontStyles style) = 0;
  virtual TSize LabelSize(LabelId id) = 0;  // fitted to the caption in its font

  // The width of `text` on one line in the window's face, no style, at
  // `points` (0: the window's own font): every character counts, '&' too.
  virtual int CanvasTextWidth(const std::string& text, int points) = 0;
  virtual int ClientWidth() = 0;
  // The picture's size, which the window takes.
  virtual int ClientHeight() = 0;

  // The description panel: laDescription, shVert and shHorz.
  virtual void SetDescription(const std::string& text) = 0;
  virtual void SetPanelVisible(bool visible) = 0;
  // shVert stands where the geometry puts it, so the layer is never asked.
  virtual void PlaceHorzLine(int left, int top, int width) = 0;

  // While the left button is held after a press, every pointer event belongs
  // to the control that took the press, outside the window too: the layer
  // asks its system to keep sending them (where it does not already).
  virtual void CapturePointer() {}
  virtual void ReleasePointer() {}

  // The window itself and its message boxes (both modal).
  virtual void Close() = 0;
  // The box texts are display text (UTF-8): a message joins pieces from
  // different sources, and each becomes display text on its own first. The
  // application error box is captioned with the window's title.
  virtual void ShowErrorBox(const BoxTexts& box) = 0;
  virtual void ShowAppErrorBox(const std::string& text, const std::string& button) = 0;
  // Bytes from a setup file or the file system as this platform shows them.
  virtual std::string DisplayText(std::string_view bytes) { return ToDisplayUtf8(bytes); }
};

}  // namespace brenvale
