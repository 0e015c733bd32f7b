#pragma once
// A typeface as DrawingML names it, and the theme font references ("+mn-lt",
// "+mj-ea" ...) that stand for a typeface of the workbook's theme.

#include <cstdint>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TThemeFont;

struct TThemeTextFont {
  plat::UString Typeface;  // empty for none
  plat::UString Panose;    // the ten PANOSE bytes as 20 hex digits, or empty
  int32_t PitchFamily = 0;
  int32_t CharSet = 1;

  static TThemeTextFont Create(plat::UString typeface, plat::UString panose, int32_t pitchFamily, int32_t charSet) {
    return TThemeTextFont{std::move(typeface), std::move(panose), pitchFamily, charSet};
  }
  // Every field empty or 0.
  void Clear() { *this = TThemeTextFont{{}, {}, 0, 0}; }
  // Typeface, then Panose (code unit by code unit), then PitchFamily, then
  // CharSet.
  int32_t CompareTo(const TThemeTextFont& o) const;
  friend auto operator<=>(const TThemeTextFont&, const TThemeTextFont&) = default;
  int32_t GetHashCode() const;
  // The typeface is name and nothing else is set: no Panose, pitch and
  // family 0, character set 1.
  bool IsPlainFont(plat::UStringView name) const;
};

// What resolving theme font references asks of a workbook.
class IThemeFontWorkbook {
 public:
  virtual ~IThemeFontWorkbook() = default;
  // kind 1 the theme's minor font, 2 its major font (both still owned by the
  // theme); none for any other kind.
  virtual TThemeFont* GetThemeFont(int32_t kind) = 0;
};

// 2 for "+mj-...", 1 for "+mn-..." (case-sensitive), else 0.
int32_t IsThemeFontReference(plat::UStringView name);
// The text font that the code after the prefix names: "lt" Latin, "ea" East
// Asian, "cs" complex script; nothing for another code or no font.
Nullable<TThemeTextFont> PickThemeTextFont(plat::UStringView name, const TThemeFont* font);
// The typeface a theme font reference stands for (even an empty one); any
// other name, and every name without a workbook, comes back unchanged.
plat::UString ResolveThemeFontName(plat::UStringView name, IThemeFontWorkbook* workbook);

}  // namespace dzv
