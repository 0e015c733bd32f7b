#pragma once
// Floating-point numbers to text and back, as the run-time library does it:
// the general form, number pictures and the plain number reader. The format
// settings are always given; nothing here reads the machine's locale.

#include <cstdint>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/UString.h"

namespace plat {

// General form: up to `precision` significant digits, scientific ("1E20",
// "1.5E-7") when the exponent is above the precision or below -4.
UString FormatFloatGeneral(double value, int32_t precision, const TFormatSettings& settings);
// A number picture: "0" and "#" digits, "." decimal point, "," grouping,
// "E+00"/"E-00" exponents, quoted literals, up to three ";" sections
// (positive; negative; zero).
UString FormatFloatPicture(UStringView picture, double value, const TFormatSettings& settings);
// The general form with "+" written after an "E" that a digit follows.
UString FloatToStrGeneralSignedExp(int32_t precision, int32_t digits, const TFormatSettings& settings, double value);

// Blanks around, a sign, digits with the settings' decimal separator and an
// optional exponent. No grouping.
bool TryStrToFloat(UStringView text, const TFormatSettings& settings, double& value);
bool TryStrToFloatGrouped(UStringView text, const TFormatSettings& settings, double& value);
// Removes thousands separators that stand every three digits left of the
// decimal separator; a misplaced one stays.
UString RemoveGroupSeparators(char16_t thousandSeparator, char16_t decimalSeparator, UStringView text);

}  // namespace plat
