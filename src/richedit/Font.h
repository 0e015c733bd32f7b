#pragma once
// The font of an element or of the editor: family, size in points and style.
#include <cstdint>

#include "platform/graphics/Font.h"
#include "platform/rtl/UString.h"
#include "richedit/SharedText.h"

namespace richedit {

enum class TFontStyles : uint8_t {
  None = 0,
  fsBold = 1,
  fsItalic = 2,
  fsUnderline = 4,
  fsStrikeOut = 8,
};
constexpr TFontStyles operator|(TFontStyles a, TFontStyles b) {
  return static_cast<TFontStyles>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr TFontStyles operator&(TFontStyles a, TFontStyles b) {
  return static_cast<TFontStyles>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr TFontStyles operator~(TFontStyles a) { return static_cast<TFontStyles>(~static_cast<uint8_t>(a) & 0x0F); }
constexpr bool HasStyle(TFontStyles set, TFontStyles member) { return (set & member) != TFontStyles::None; }
constexpr TFontStyles WithStyle(TFontStyles set, TFontStyles member, bool on) {
  return on ? (set | member) : (set & ~member);
}

// The family a new font starts with.
inline constexpr char16_t kDefaultFontFamily[] = u"Arial";

// The default family as one text that every font made with it shares.
inline const TSharedText& DefaultFontFamilyText() {
  static const TSharedText family(kDefaultFontFamily);
  return family;
}

struct TFont {
  // Shared by the copies of a font: the runs of a long document hold few
  // families, each once.
  TSharedText Family = DefaultFontFamilyText();
  float Size = 12;
  TFontStyles Style = TFontStyles::None;
  // Family compared case-sensitively, size and style.
  friend bool operator==(const TFont&, const TFont&) = default;
};

// The same font as the graphics layer describes it, for measuring and drawing.
plat::TFont ToPlatFont(const TFont& font);
plat::TFontStyles ToPlatStyles(TFontStyles style);
// Whether measured is ToPlatFont(font), without making it.
bool IsPlatFontOf(const plat::TFont& measured, const TFont& font);

}  // namespace richedit
