/*
 * Gives a UTF-16 unit's decimal digit value, or -1, asking ICU only above 255.
 */
#include "engine/core/CharDigits.h"

#include <unicode/uchar.h>

namespace dzv {

int32_t CharDigitValue(char16_t c) {
  if (c <= 255) return c >= u'0' && c <= u'9' ? c - u'0' : -1;
  // Only general category Nd counts; other numeric characters give -1.
  return u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
}

}  // namespace dzv
