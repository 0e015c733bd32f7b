/*
 * Replaces a few private symbol-font codes with displayable Unicode symbols for drawing text.
 */
#include "platform/graphics/Font.h"

namespace plat {

UString SymbolStandInText(const TFont& font, UStringView text) {
  // The family comparison is exact, so any other family, even one differing only in case, gets an
  // unchanged copy.
  if (font.Family != kSymbolFamily) return UString(text);
  UString out(text);
  for (char16_t& c : out) {
    switch (c) {
      case 0x9F: c = u'\u2022'; break;  // bullet
      case 0xA7: c = u'\u25AA'; break;  // small black square
      case 0xE0: c = u'\u2192'; break;  // arrow
      case 0xFC: c = u'\u2713'; break;  // tick
      case 0xAB: c = u'\u2605'; break;  // star
      default: break;
    }
  }
  return out;
}

}  // namespace plat
