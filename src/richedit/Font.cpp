#include "richedit/Font.h"

#include <utility>

namespace richedit {

plat::TFont ToPlatFont(const TFont& font) {
  plat::TFontStyles styles;
  for (auto [ours, theirs] : {std::pair{TFontStyles::fsBold, plat::TFontStyle::fsBold},
                              std::pair{TFontStyles::fsItalic, plat::TFontStyle::fsItalic},
                              std::pair{TFontStyles::fsUnderline, plat::TFontStyle::fsUnderline},
                              std::pair{TFontStyles::fsStrikeOut, plat::TFontStyle::fsStrikeOut}})
    if (HasStyle(font.Style, ours)) styles.Include(theirs);
  return {font.Family, font.Size, styles};
}

}  // namespace richedit
