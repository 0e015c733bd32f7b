#pragma once
// A font as the editor describes one: a family, a size in device-independent
// pixels (1/96 inch, so size 12 is 12 pixels high at 96 DPI) and a style set.
// Qt sizes fonts in points; the conversion lives in the Qt layer only.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace plat {

enum class TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A set of TFontStyle values.
class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(TFontStyle s) : bits_(static_cast<uint8_t>(s)) {}
  constexpr bool Contains(TFontStyle s) const { return (bits_ & static_cast<uint8_t>(s)) != 0; }
  constexpr TFontStyles& Include(TFontStyle s) {
    bits_ |= static_cast<uint8_t>(s);
    return *this;
  }
  constexpr TFontStyles& Exclude(TFontStyle s) {
    bits_ &= static_cast<uint8_t>(~static_cast<uint8_t>(s));
    return *this;
  }
  constexpr TFontStyles operator+(TFontStyle s) const { return TFontStyles(*this).Include(s); }
  constexpr TFontStyles operator-(TFontStyle s) const { return TFontStyles(*this).Exclude(s); }
  constexpr bool IsEmpty() const { return bits_ == 0; }
  constexpr uint8_t Bits() const { return bits_; }
  friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

 private:
  uint8_t bits_ = 0;
};

struct TFont {
  UString Family = u"Arial";
  float Size = 12;  // device-independent pixels
  TFontStyles Style;

  // Family compared case-sensitively, as the editor compares fonts.
  friend bool operator==(const TFont&, const TFont&) = default;
};

// The family whose glyphs stand in for Windows symbol fonts, and the family
// every text falls back to for CJK characters.
inline constexpr char16_t kSymbolFamily[] = u"Wingdings";
inline constexpr char16_t kSymbolStandInFamily[] = u"DejaVu Sans";
inline constexpr char16_t kCjkFallbackFamily[] = u"WenQuanYi Micro Hei";

// Text to draw or measure in place of `text` when `font` is the symbol
// family: its private glyph codes become the Unicode symbols they show
// (bullet, small square, arrow, tick, star). Other text is returned as is.
UString SymbolStandInText(const TFont& font, UStringView text);

}  // namespace plat
