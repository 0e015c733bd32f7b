/*
 * Turns each _xHHHH_ escape into the one UTF-16 unit its four hexadecimal digits give, and copies
 * all other text unchanged.
 */
#include "engine/containers/XmlChildren.h"

namespace dzv {

plat::UString DecodeXmlNameEscapes(plat::UStringView text) {
  plat::UString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The test i + 6 < size keeps the closing underscore in range; a bad digit leaves the
    // underscore to be copied as text.
    if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
      int32_t value = 0;
      bool hex = true;
      for (size_t k = 2; k < 6; ++k) {
        const int32_t digit = plat::HexDigitValue(text[i + k]);
        if (digit < 0) {
          hex = false;
          break;
        }
        value = value * 16 + digit;
      }
      if (hex) {
        out.push_back(static_cast<char16_t>(value));
        i += 6;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace dzv
