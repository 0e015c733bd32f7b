#pragma once
// Numbers to text and back, as stored workbooks and messages spell them.
// A "kind" of 1 means the current format settings, any other the invariant.

#include <cstdint>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/UString.h"

namespace dzv {

// General form: up to `precision` significant digits, scientific ("1E20",
// "1.5E-7") when the exponent is above the precision or below -4.
plat::UString FormatFloatGeneral(double value, int32_t precision, const plat::TFormatSettings& settings);
// A number picture: "0" and "#" digits, "." decimal point, "," grouping,
// "E+00"/"E-00" exponents, quoted literals, up to three ";" sections
// (positive; negative; zero).
plat::UString FormatFloatPicture(plat::UStringView picture, double value, const plat::TFormatSettings& settings);

plat::UString DoubleToStrCulture(int32_t kind, double value);
inline plat::UString DoubleToStrInvariant(double value) { return DoubleToStrCulture(0, value); }
// As DoubleToStrCulture, with 17 digits when 15 would not read back exactly.
plat::UString DoubleToStrRoundTrip(int32_t kind, double value);
// The general form with "+" written after an "E" that a digit follows.
plat::UString FloatToStrGeneralSignedExp(int32_t precision, int32_t digits, const plat::TFormatSettings& settings,
                                         double value);
inline plat::UString IntToString(int32_t n) { return plat::IntToStr(n); }
inline plat::UString Int64ToString(int64_t n) { return plat::IntToStr(n); }

// Blanks around, a sign, digits with the settings' decimal separator and an
// optional exponent. No grouping.
bool TryStrToFloat(plat::UStringView text, const plat::TFormatSettings& settings, double& value);
// Raises EConvertError for text that is no number.
double StrToDoubleCulture(plat::UStringView text, int32_t kind);
bool TryStrToFloatGrouped(plat::UStringView text, const plat::TFormatSettings& settings, double& value);
// Removes thousands separators that stand every three digits left of the
// decimal separator; a misplaced one stays.
plat::UString RemoveGroupSeparators(char16_t thousandSeparator, char16_t decimalSeparator, plat::UStringView text);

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
