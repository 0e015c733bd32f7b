/*
 * Converts doubles to and from text using the format settings that FormatSettingsForKind picks for
 * a kind, and parses integers. Doubles whose magnitude lies strictly between 0.001 and 1e14, and
 * zero or NaN, print in general form. Everything else prints through a scientific picture. The
 * round-trip variant retries with 17 digits when the 15-digit text does not parse back to the same
 * value.
 */
#include "engine/core/NumberText.h"

#include <cmath>

#include "engine/core/FormatSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FloatText.h"

namespace dzv {
namespace {

using plat::UString;
using plat::UStringView;

constexpr const char16_t* kScientific15 = u"#.##############E+00";
constexpr const char16_t* kScientific17 = u"#.################E+00";

UString CultureText(double value, const plat::TFormatSettings& s, int32_t precision, const char16_t* picture) {
  const double a = std::fabs(value);
  // The bounds are exclusive, so 0.001 and 1e14 both take the scientific picture.
  if ((0.001 < a && a < 1e14) || value == 0 || std::isnan(value)) return plat::FormatFloatGeneral(value, precision, s);
  return plat::FormatFloatPicture(picture, value, s);
}

}  // namespace

UString DoubleToStrCulture(int32_t kind, double value) {
  return CultureText(value, FormatSettingsForKind(kind).Active(), 15, kScientific15);
}

UString DoubleToStrRoundTrip(int32_t kind, double value) {
  const plat::TFormatSettings& s = FormatSettingsForKind(kind).Active();
  UString text = CultureText(value, s, 15, kScientific15);
  double back = 0;
  // Infinite values and NaN skip the parse-back check and keep their 15-digit text.
  if (!std::isfinite(value) || (plat::TryStrToFloat(text, s, back) && back == value)) return text;
  return CultureText(value, s, 17, kScientific17);
}

double StrToDoubleCulture(UStringView text, int32_t kind) {
  double v = 0;
  if (!plat::TryStrToFloat(text, FormatSettingsForKind(kind).Active(), v))
    throw plat::EConvertError(u"'" + UString(text) + u"' is not a valid floating point value");
  return v;
}

int32_t StringToInt(UStringView text) { return plat::StrToInt(text); }
int64_t StringToInt64(UStringView text) { return plat::StrToInt64(text); }
int32_t HexToInt(UStringView text) { return plat::StrToInt(u"$" + UString(text)); }

bool TryStrToIntEx(UStringView text, int32_t& value) {
  int64_t v = 0;
  // Parsing as 64-bit makes an out-of-range input such as 3000000000 fail instead of wrapping.
  // Failure sets value to 0.
  if (!plat::TryStrToInt64(text, v) || v < INT32_MIN || v > INT32_MAX) {
    value = 0;
    return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

bool TryStrToInt64Ex(UStringView text, int64_t& value) {
  if (plat::TryStrToInt64(text, value)) return true;
  // This resets to 0 whatever TryStrToInt64 left in value.
  value = 0;
  return false;
}

}  // namespace dzv
