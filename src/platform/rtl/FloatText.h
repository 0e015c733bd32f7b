#pragma once
// Floating-point numbers to text and back, as the run-time library does it:
// the general form, number pictures and the plain number reader. The format
// settings are always given; nothing here reads the machine's locale.

#include <cstdint>
#include <string>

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
// The same picture with the number as a spreadsheet shows it: the value is
// taken to 15 significant digits first, and that decimal is rounded to the
// places the picture shows, halves away from zero. So 1.15 (1.149999... in
// binary) with "0.0" gives 1.2; places past the 15 digits show zeros.
UString FormatFloatPictureShown(UStringView picture, double value, const TFormatSettings& settings);
// The fixed digits of |v| so rounded to decimals places ("2.68" for 2.675
// and 2; no point for 0 places; "INF" when v is not finite).
std::string ShownFixedDigits(double v, int32_t decimals);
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
