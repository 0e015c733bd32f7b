#pragma once
// Numbers to text and back, as stored workbooks and messages spell them.
// A "kind" of 1 means the current format settings, any other the invariant.
// The locale-free float routines they rest on are the run-time library's
// (platform/rtl/FloatText.h).

#include <cstdint>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/UString.h"

namespace dzv {

plat::UString DoubleToStrCulture(int32_t kind, double value);
inline plat::UString DoubleToStrInvariant(double value) { return DoubleToStrCulture(0, value); }
// As DoubleToStrCulture, with 17 digits when 15 would not read back exactly.
plat::UString DoubleToStrRoundTrip(int32_t kind, double value);
inline plat::UString IntToString(int32_t n) { return plat::IntToStr(n); }
inline plat::UString Int64ToString(int64_t n) { return plat::IntToStr(n); }

// Raises EConvertError for text that is no number.
double StrToDoubleCulture(plat::UStringView text, int32_t kind);
int32_t StringToInt(plat::UStringView text);
inline int32_t StrToIntPlain(plat::UStringView text) { return StringToInt(text); }
int64_t StringToInt64(plat::UStringView text);
// The text read as hexadecimal digits.
int32_t HexToInt(plat::UStringView text);
bool TryStrToIntEx(plat::UStringView text, int32_t& value);
inline bool TryStrToIntStyle(plat::UStringView text, int32_t /*style*/, int32_t& value) {
  return TryStrToIntEx(text, value);
}
bool TryStrToInt64Ex(plat::UStringView text, int64_t& value);

}  // namespace dzv
