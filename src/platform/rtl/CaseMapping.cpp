/*
 * Upper-cases UTF-16 text one code point at a time with ICU's simple mapping, writing each result
 * back into the same slots so the output keeps the input's length. Also compares names while
 * folding ASCII letters only.
 */
#include "platform/rtl/CaseMapping.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace plat {

UString UpperCaseKeepLength(UStringView s) {
  UString out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    const char16_t c = out[i];
    if (U16_IS_LEAD(c) && i + 1 < out.size() && U16_IS_TRAIL(out[i + 1])) {
      const UChar32 u = u_toupper(U16_GET_SUPPLEMENTARY(c, out[i + 1]));
      // Only a supplementary result fits the two slots of the pair; one that maps into the basic
      // plane leaves the pair as it was.
      if (U_IS_SUPPLEMENTARY(u)) {
        out[i] = U16_LEAD(u);
        out[i + 1] = U16_TRAIL(u);
      }
      ++i;
    } else if (!U16_IS_SURROGATE(c)) {
      const UChar32 u = u_toupper(c);
      // Lone surrogates are copied untouched, and a basic-plane character whose upper case lies
      // beyond that plane keeps its original value.
      if (!U_IS_SUPPLEMENTARY(u)) out[i] = static_cast<char16_t>(u);
    }
  }
  return out;
}

bool SameTextAscii(UStringView a, UStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace plat
