/*
 * Most routines first reduce a value to one element with AsSingle, so a non-empty array that is
 * not 1 x 1 fails to convert and compares as #N/A. Date-times become serials of the chosen date
 * system through SerialOf, which yields #NUM! when no serial can be formed. Comparison gives an
 * empty side the other side's type and orders numbers below texts below Booleans. Rounding relies
 * on PowerOfTen returning 0 for a zero exponent, which it reads as no scaling.
 */
#include "engine/formulas/FormulaValues.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/DateSerials.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/KeywordIds.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/Wildcards.h"

namespace dzv {
namespace {

using K = TFormulaValueKind;

// The one element a value stands for; false for arrays of several elements.
bool AsSingle(const TFormulaValue& v, TSingleFormulaValue& out) {
  // A 1 x 1 array, a null or empty array and any non-array value go on to GetSingleValue; a 2 x 1,
  // 1 x 3 or [[]] array makes the caller give up.
  if (v.Kind == TFormulaValue::kArray && v.Array && !v.Array->empty() &&
      (v.Array->size() > 1 || (*v.Array)[0].size() != 1))
    return false;
  out = v.GetSingleValue();
  return true;
}

// A date-time as a serial of the date system; #NUM! outside its range.
TSingleFormulaValue SerialOf(double dateTime, bool dates1904) {
  double serial = 0;
  if (!TryDateTimeToSerial(dates1904, serial, dateTime)) return TSingleFormulaValue::FromError(ErrNum);
  return TSingleFormulaValue::FromNumber(serial);
}

TSingleFormulaValue TypedEmpty(const TSingleFormulaValue& like) {
  switch (like.Kind) {
    case K::Number: return TSingleFormulaValue::FromNumber(0);
    case K::StringValue: return TSingleFormulaValue::FromString(plat::UString());
    case K::Boolean: return TSingleFormulaValue::FromBoolean(false);
    default: return TSingleFormulaValue();
  }
}

int32_t Sign(int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TFormulaValue CompareSingles(TSingleFormulaValue a, TSingleFormulaValue b) {
  if (a.IsError()) return TFormulaValue::FromSingleValue(a);
  if (b.IsError()) return TFormulaValue::FromSingleValue(b);
  // Two empties are equal, and one empty side borrows the other's type, so empty against "abc"
  // compares "" with "abc" and gives -1.
  if (a.IsEmpty()) {
    if (b.IsEmpty()) return TFormulaValue::FromInteger(0);
    a = TypedEmpty(b);
  } else if (b.IsEmpty()) {
    b = TypedEmpty(a);
  }
  switch (a.Kind) {
    // A number sorts below any non-number b, so 5 against "5" gives -1.
    case K::Number: return TFormulaValue::FromInteger(b.IsNumber() ? CompareDouble(a.Number, b.Number) : -1);
    case K::StringValue:
      if (b.IsString()) return TFormulaValue::FromInteger(Sign(StrCompare(a.Text, b.Text, 3)));
      return TFormulaValue::FromInteger(b.IsNumber() ? 1 : -1);
    case K::Boolean:
      // Booleans sort above numbers and texts, with FALSE below TRUE; a Boolean against any other
      // kind gives #N/A.
      if (b.IsBoolean()) return TFormulaValue::FromInteger(CompareInt(a.Number != 0, b.Number != 0));
      if (b.IsNumber() || b.IsString()) return TFormulaValue::FromInteger(1);
      return TFormulaValue::FromError(ErrNA);
    default: return TFormulaValue::FromError(ErrNA);
  }
}

}  // namespace

bool TryValueToNumber(const TFormulaValue& value, double& number, bool dates1904) {
  number = 0;
  TSingleFormulaValue s;
  if (AsSingle(value, s) && s.IsBoolean()) {
    number = s.Number != 0 ? 1 : 0;
    return true;
  }
  return TryValueToDouble(value, number, dates1904);
}

bool TryValueToDouble(const TFormulaValue& value, double& number, bool dates1904) {
  number = 0;
  TSingleFormulaValue s;
  if (!AsSingle(value, s)) return false;
  switch (s.Kind) {
    case K::Error: return false;
    case K::Number: number = s.Number; return true;
    case K::StringValue: {
      if (s.Text.empty()) return false;
      // Number syntax wins over dates: "2" gives 2, and only a text that is no number is tried as
      // a date-time and turned into a serial of the date system.
      if (TryStrToNumber(s.Text, true, number)) return true;
      double dateTime = 0;
      if (TryStrToDateTimeSerial(s.Text, dateTime) && TryDateTimeToSerial(dates1904, number, dateTime)) return true;
      // Either try may have written number before failing, so it is reset to keep 0 as the result
      // of every failure.
      number = 0;
      return false;
    }
    case K::Empty:
    case K::MissingArg: return true;
    case K::Boolean: number = s.Number != 0 ? 1 : 0; return true;
    default: return false;
  }
}

bool TryValueToBoolean(const TFormulaValue& value, bool& flag) {
  flag = false;
  TSingleFormulaValue s;
  if (!AsSingle(value, s)) return false;
  switch (s.Kind) {
    case K::Number: flag = s.Number != 0; return true;
    case K::Boolean: flag = s.Number != 0; return true;
    case K::MissingArg: return true;
    case K::StringValue:
      if (StrEquals(s.Text, FormulaTokenText(1), 3)) {
        flag = true;
        return true;
      }
      // The false word succeeds with flag still false; any other text, such as "yes", fails.
      return StrEquals(s.Text, FormulaTokenText(2), 3);
    default: return false;
  }
}

TCellValue CellValueToCalcValue(const TCellValue& value, bool dates1904) {
  // A date-time cell, and a formula whose cached result is a date-time, both come back as a number
  // serial, or #NUM! when no serial can be formed.
  if (value.IsDateTime()) return TCellValue::FromSingleFormulaValue(SerialOf(value.Number, dates1904));
  if (value.IsFormula()) {
    const TSingleFormulaValue& r = value.FormulaResult;
    return TCellValue::FromSingleFormulaValue(r.IsDateTime() ? SerialOf(r.Number, dates1904) : r);
  }
  return value;
}

TSingleFormulaValue PrepareSingleForCompare(const TSingleFormulaValue& value, bool dates1904) {
  return value.IsDateTime() ? SerialOf(value.Number, dates1904) : value;
}

TFormulaValue PrepareForCompare(const TFormulaValue& value, bool dates1904) {
  if (value.Kind == TFormulaValue::kArray) {
    if (!value.Array || value.Array->empty() || (*value.Array)[0].empty()) return TFormulaValue();
    return TFormulaValue::FromSingleValue(PrepareSingleForCompare((*value.Array)[0][0], dates1904));
  }
  if (value.IsDateTime()) return TFormulaValue::FromSingleValue(SerialOf(value.GetAsDateTime(), dates1904));
  // A missing argument becomes 0 here, whereas PrepareArrayForCompare turns missing elements into
  // empty values.
  if (value.IsMissingArg()) return TFormulaValue::FromDouble(0);
  return value;
}

TFormulaValueArray2 PrepareArrayForCompare(const TFormulaValueArray2& array, bool dates1904) {
  TFormulaValueArray2 r = FormulaArrayCopy(array);
  if (!r) return r;
  for (auto& row : *r)
    for (auto& e : row) {
      if (e.IsMissingArg())
        e = TSingleFormulaValue();
      else if (e.IsDateTime())
        e = SerialOf(e.Number, dates1904);
    }
  return r;
}

double CellValueToKindAndNumber(const TCellValue& value, bool dates1904, int32_t& kind, int32_t& errorCode) {
  const TCellValue v = CellValueToCalcValue(value, dates1904);
  kind = static_cast<int32_t>(v.Kind);
  errorCode = 255;
  switch (v.Kind) {
    case TCellValueKind::Number: return v.Number;
    case TCellValueKind::Error: errorCode = v.GetAsError(); return 0;
    case TCellValueKind::Boolean: return v.Number != 0 ? 1 : 0;
    // Texts count by presence: "abc" gives 1 and "" gives 0, with kind still the text kind.
    case TCellValueKind::StringValue: return v.GetAsString().empty() ? 0 : 1;
    default: return 0;
  }
}

plat::UString CellValueAsText(const TCellValue& value) {
  if (value.IsEmpty()) return plat::UString();
  if (value.IsBoolean()) return FormulaTokenText(value.Number != 0 ? 1 : 2);
  return value.ToString();
}

TFormulaValue FirstElementIfSingle(const TFormulaValue& value) {
  if (value.Kind == TFormulaValue::kArray && value.Array && value.Array->size() == 1 && (*value.Array)[0].size() == 1)
    return TFormulaValue::FromSingleValue((*value.Array)[0][0]);
  return value;
}

TFormulaValue FirstElement(const TFormulaValue& value) {
  if (value.Kind == TFormulaValue::kArray && value.Array && !value.Array->empty() && !(*value.Array)[0].empty())
    return TFormulaValue::FromSingleValue((*value.Array)[0][0]);
  return value;
}

plat::UString SerialToIsoText(bool dates1904, double serial) {
  const plat::TDateTime dt = SerialToDateTime(dates1904, serial);
  // The [0, 1) test comes first, so serial 0 gives a time alone although it is whole; 45000 gives
  // a date alone, and 45000.5 or -0.5 a date with time.
  const bool whole = serial == std::floor(serial);
  const plat::UStringView format = serial >= 0 && serial < 1 ? u"hh':'nn':'ss'.'zzz"
                                   : whole                   ? u"yyyy'-'mm'-'dd"
                                                             : u"yyyy'-'mm'-'dd'T'hh':'nn':'ss'.'zzz";
  return plat::FormatDateTime(format, dt);
}

double IsoTextToSerial(plat::UStringView text, bool dates1904) {
  if (text.empty()) return 0;
  static const std::vector<plat::UString> formats = {u"yyyy-MM-ddTHH:mm:ss.fff", u"yyyy-MM-ddTHH:mm:ss",
                                                      u"yyyy-MM-dd", u"HH:mm:ss.fff", u"HH:mm:ss"};
  plat::TDateTime dt = 0;
  if (!TryTextToDateTimeExact(text, formats, GetInvariantFormatSettings(), dt, DtsNoCurrentDateDefault))
    dt = TextToDateTime(text, GetInvariantFormatSettings(), DtsNoCurrentDateDefault);
  // A "-" marks a date part, so the full serial is returned; a time-only text keeps only its day
  // fraction, so a dt of 3.25 would give 0.25.
  if (text.find(u'-') != plat::UStringView::npos) return DateTimeToSerial(dates1904, dt);
  return dt - std::trunc(dt);
}

TFormulaValue CompareFormulaValues(const TFormulaValue& a, const TFormulaValue& b) {
  TSingleFormulaValue sa, sb;
  if (!AsSingle(a, sa) || !AsSingle(b, sb)) return TFormulaValue::FromError(ErrNA);
  return CompareSingles(std::move(sa), std::move(sb));
}

TFormulaValue CompareForLookup(const TFormulaValue& a, const TFormulaValue& b, bool useWildcards, int32_t tildeMode) {
  if (useWildcards && a.IsString() && b.IsString())
    return TFormulaValue::FromInteger(MatchWithWildcards(b.GetAsString(), a.GetAsString(), 3, tildeMode) ? 0 : -1);
  return CompareFormulaValues(a, b);
}

bool SameKind(const TFormulaValue& a, const TFormulaValue& b) {
  TSingleFormulaValue sa, sb;
  if (!AsSingle(a, sa) || !AsSingle(b, sb) || sa.IsEmpty()) return false;
  // An empty b counts as a number, so a = 5 with b empty is the same kind, while a = "x" with b
  // empty is not.
  const K kb = sb.IsEmpty() ? K::Number : sb.Kind;
  return sa.Kind == kb;
}

double PowerOfTen(double n) {
  if (std::isnan(n)) return 0;
  const int32_t d = static_cast<int32_t>(std::clamp(std::trunc(n), -15.0, 15.0));
  if (d == 0) return 0;
  double p = d > 0 ? 1 : 0.1;
  // A positive d multiplies 1 by 10 d times; a negative d starts at 0.1 and divides |d| - 1 more
  // times: 2.7 gives 100, -3 gives 0.001, and 20 is clamped to 15 and gives 1e15.
  for (int32_t i = d > 0 ? 0 : 1; i < (d > 0 ? d : -d); ++i) p = d > 0 ? p * 10 : p / 10;
  return p;
}

double RoundToDigits(double x, double digits) {
  if (!std::isfinite(x)) return x;
  const double p = PowerOfTen(digits);
  const double ax = std::fabs(x);
  double c = 0;
  // A few units in the last place of x, so that decimal halves stored just
  // below the half still round up.
  if (std::trunc(digits) <= 14 && ax > 1E-20 && ax < 1E20) {
    // Masking after the shift drops the sign bit and leaves the 11-bit exponent field e; one unit
    // in the last place of x is 2^(e - 1075), so c = 2^(e - 1072) is eight of them. For 1.005, e =
    // 1023 and c = 2^-49, about 1.8e-15.
    const int32_t biased = static_cast<int32_t>((std::bit_cast<uint64_t>(x) >> 52) & 0x7FF);
    c = std::ldexp(1.0, biased - 1072);
  }
  // A value already whole at the asked digits stays as it is: near 2^52
  // the correction alone would lift it to the next integer.
  // Tens, hundreds ... are divided by the exact power 10^-digits rather than
  // multiplied by the inexact 0.1, 0.01 ..., so the result is the nearest double.
  const bool tens = p != 0 && p < 1;
  // tens holds for negative digits: digits -2 gives p = 0.01 and unit = 100, so 1234 scales to
  // 12.34 and rounds to floor(12.84) * 100 = 1200.
  const double unit = tens ? PowerOfTen(-digits) : 0;
  const double scaled = tens ? ax / unit : p != 0 ? p * ax : ax;
  // An overflowed or already whole scaled value returns x itself, so 2.5 with digits 1 scales to
  // 25 and comes back as 2.5.
  if (!std::isfinite(scaled) || scaled == std::floor(scaled)) return x;
  double r;
  if (tens)
    r = std::floor((ax + c) / unit + 0.5) * unit;
  else
    r = p != 0 ? std::floor(p * (ax + c) + 0.5) / p : std::floor(ax + c + 0.5);
  // The work is done on |x| and the sign restored afterwards, so halves go away from zero: -2.5
  // with digits 0 gives -3.
  return x < 0 ? -r : r;
}

bool IsValidAddress(int32_t sheet, int32_t row, int32_t col) {
  return sheet >= 1 && sheet <= 0xFFFB && row >= 1 && row <= DzvConsts::MaxRowCount() && col >= 1 &&
         col <= DzvConsts::MaxColumnCount();
}

std::vector<TAddress> ConcatAddressLists(const std::vector<TAddress>& a, const std::vector<TAddress>& b) {
  std::vector<TAddress> r;
  r.reserve(a.size() + b.size());
  r.insert(r.end(), a.begin(), a.end());
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

bool PairsSpanSheets(const std::vector<TAddress>& addresses) {
  // The list is walked two entries at a time; the lone last entry of an odd-length list is never
  // checked.
  for (size_t i = 0; i + 1 < addresses.size(); i += 2)
    if (addresses[i].Workbook != addresses[i + 1].Workbook || addresses[i].Sheet != addresses[i + 1].Sheet) return true;
  return false;
}

TFormulaValue FiniteResult(TFormulaValue value) {
  if (value.Kind == TFormulaValue::kArray) {
    if (!value.Array) return value;
    // The array is replaced by FormulaArrayCopy only at the first non-finite element, so an array
    // whose values are all finite goes back without that step.
    bool copied = false;
    for (size_t r = 0; r < value.Array->size(); ++r)
      for (size_t c = 0; c < (*value.Array)[r].size(); ++c) {
        const TSingleFormulaValue& e = (*value.Array)[r][c];
        if ((e.IsNumber() || e.IsDateTime()) && !std::isfinite(e.Number)) {
          if (!copied) {
            value.Array = FormulaArrayCopy(value.Array);
            copied = true;
          }
          (*value.Array)[r][c] = TSingleFormulaValue::FromError(ErrNum);
        }
      }
    return value;
  }
  if ((value.IsNumber() || value.IsDateTime()) && !std::isfinite(value.GetSingleValue().Number))
    return TFormulaValue::FromError(ErrNum);
  return value;
}

}  // namespace dzv
