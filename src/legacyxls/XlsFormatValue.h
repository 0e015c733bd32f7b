#pragma once
// Cell values rendered by Excel number formats: a format is cut into its
// sections, the section for the value chosen (by sign or by condition), and
// each run of the section handed, converted, to the run-time library's
// float or date-time picture formatter. Reports whether a date or a time
// was shown and the colour the format asks for. Never throws on a value or
// a format read from a file. Also the invariant number texts of formulas.

#include <array>
#include <cstdint>

#include "legacyxls/DzvFormats.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/UString.h"

namespace legacyxls {

struct TResultCondition {
  bool SupressNeg = false;      // the section's condition held: show no minus sign
  bool SupressNegComp = false;  // the other section of two, when this condition failed
  bool Complement = false;      // the condition was false for the value
  bool Assigned = false;        // the section has a condition
};
using TResultConditionArray = std::array<TResultCondition, 4>;

// The text Value shows with Format. Color receives the RGB colour of a
// colour tag (0x00BBGGRR) and is left alone otherwise. Without Settings,
// the engine's locale settings.
plat::UString XlsFormatValue(const TXlsVariant& Value, plat::UStringView Format, bool Dates1904,
                             const plat::TFormatSettings* Settings, int32_t& Color);
plat::UString XlsFormatValueEx(const TXlsVariant& Value, plat::UStringView Format, bool Dates1904,
                               const plat::TFormatSettings* Settings, bool& HasTime, bool& HasDate, int32_t& Color);
// Whether Format shows a date or a time part (the integer 10 rendered).
bool HasXlsDateTime(plat::UStringView Format, bool& HasDate, bool& HasTime, const plat::TFormatSettings* Settings);

// General text, up to 15 digits, "." as the decimal separator.
plat::UString FloatToInvariantText(double x);
// EConvertError for a text that is no number.
double InvariantTextToFloat(plat::UStringView text);

}  // namespace legacyxls
