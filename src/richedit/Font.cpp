/*
 * Converts the editor's font and its style flags into the graphics layer's font, and tells whether
 * a measured graphics font matches an editor font.
 */
#include "richedit/Font.h"

#include <utility>

namespace richedit {

plat::TFontStyles ToPlatStyles(TFontStyles style) {
  plat::TFontStyles styles;
  // Each of the four style bits is checked on its own, so TFontStyles::None gives an empty set.
  for (auto [ours, theirs] : {std::pair{TFontStyles::fsBold, plat::TFontStyle::fsBold},
                              std::pair{TFontStyles::fsItalic, plat::TFontStyle::fsItalic},
                              std::pair{TFontStyles::fsUnderline, plat::TFontStyle::fsUnderline},
                              std::pair{TFontStyles::fsStrikeOut, plat::TFontStyle::fsStrikeOut}})
    if (HasStyle(style, ours)) styles.Include(theirs);
  return styles;
}

plat::TFont ToPlatFont(const TFont& font) { return {font.Family, font.Size, ToPlatStyles(font.Style)}; }

bool IsPlatFontOf(const plat::TFont& measured, const TFont& font) {
  return measured.Size == font.Size && measured.Style == ToPlatStyles(font.Style) && measured.Family == font.Family;
}

}  // namespace richedit
