#pragma once
// The value routines that tokens, function evaluators and readers share:
// conversions between formula values, the comparison order of values,
// rounding, ISO date texts and address lists. None of the conversions raise.

#include <cstdint>
#include <vector>

#include "engine/core/CellValue.h"
#include "engine/core/FormulaValue.h"
#include "engine/core/KeywordIds.h"

namespace dzv {

// Booleans (also in a 1 x 1 array) give 1 or 0; the rest as TryValueToDouble.
bool TryValueToNumber(const TFormulaValue& value, double& number, bool dates1904);
// Errors fail; texts are read as numbers, else as dates and times (serials of
// the given date system); empty and missing give 0, Booleans 1 and 0.
bool TryValueToDouble(const TFormulaValue& value, double& number, bool dates1904);
// Numbers are true when not 0; the texts TRUE and FALSE ignoring case; a
// missing argument is false; other texts, errors and empty values fail.
bool TryValueToBoolean(const TFormulaValue& value, bool& flag);

// Date-times become serials of the date system, formulas their cached result.
TCellValue CellValueToCalcValue(const TCellValue& value, bool dates1904);
TSingleFormulaValue PrepareSingleForCompare(const TSingleFormulaValue& value, bool dates1904);
// An array gives its first element, a date-time its serial, a missing
// argument 0.
TFormulaValue PrepareForCompare(const TFormulaValue& value, bool dates1904);
// Every element: date-times to serials, missing arguments to empty.
TFormulaValueArray2 PrepareArrayForCompare(const TFormulaValueArray2& array, bool dates1904);
// kind is the value kind after CellValueToCalcValue (1 number, 5 error ...);
// errorCode is 255 but for errors. Numbers give themselves, Booleans 1 or 0,
// non-empty texts 1, everything else 0.
double CellValueToKindAndNumber(const TCellValue& value, bool dates1904, int32_t& kind, int32_t& errorCode);
// Empty gives "", Booleans the formula words TRUE and FALSE.
plat::UString CellValueAsText(const TCellValue& value);
inline plat::UString CellValueToString(const TCellValue& value) { return value.ToString(); }
// A 1 x 1 array gives its element; anything else itself.
TFormulaValue FirstElementIfSingle(const TFormulaValue& value);
// An array with an element gives element [0][0]; anything else itself.
TFormulaValue FirstElement(const TFormulaValue& value);

// yyyy-mm-ddThh:mm:ss.zzz, a date alone for whole serials, a time alone
// for serials in [0, 1).
plat::UString SerialToIsoText(bool dates1904, double serial);
// "" gives 0; a text without "-" gives only its time fraction. Raises
// EConvertError on text that is no date-time.
double IsoTextToSerial(plat::UStringView text, bool dates1904);
// XmlTextToBoolean comes with its keyword table from engine/core/KeywordIds.h.

// -1, 0 or 1 as a number, or the error value that decides: errors first,
// empty takes the other side's type, numbers < texts < Booleans, texts
// ignoring case in the current culture.
TFormulaValue CompareFormulaValues(const TFormulaValue& a, const TFormulaValue& b);
// With wildcards and two texts, 0 when a matches the pattern b as a whole
// and -1 otherwise; else CompareFormulaValues.
TFormulaValue CompareForLookup(const TFormulaValue& a, const TFormulaValue& b, bool useWildcards, int32_t tildeMode);
// False when a is empty; an empty b counts as a number.
bool SameKind(const TFormulaValue& a, const TFormulaValue& b);

// 10 raised to n truncated and limited to -15..15; 0 for n = 0.
double PowerOfTen(double n);
// Halves away from zero, with a few units in the last place of tolerance,
// so that 1.005 rounds to 1.01.
double RoundToDigits(double x, double digits);

// 1-based; sheets up to 65531, rows and columns within the current format.
bool IsValidAddress(int32_t sheet, int32_t row, int32_t col);
// Ranges are held as pairs of addresses.
inline int32_t PairCount(const std::vector<TAddress>& addresses) { return static_cast<int32_t>(addresses.size() / 2); }
std::vector<TAddress> ConcatAddressLists(const std::vector<TAddress>& a, const std::vector<TAddress>& b);
// Whether a pair has its corners in two workbooks or on two sheets.
bool PairsSpanSheets(const std::vector<TAddress>& addresses);

// Blanks and line breaks before a token of formula text.
struct TWhiteSpace {
  int32_t LineBreakCount = 0;
  int32_t LineBreakKind = 1;
  int32_t SpaceCount = 0;
  int32_t SpaceKind = 0;
  static TWhiteSpace Create(int32_t lineBreakCount, int32_t lineBreakKind, int32_t spaceCount, int32_t spaceKind) {
    return TWhiteSpace{lineBreakCount, lineBreakKind, spaceCount, spaceKind};
  }
  static TWhiteSpace Empty() { return TWhiteSpace(); }
  friend bool operator==(const TWhiteSpace&, const TWhiteSpace&) = default;
};

// A number that is not finite (no file format stores one) becomes #NUM!;
// array elements likewise. Other values pass unchanged.
TFormulaValue FiniteResult(TFormulaValue value);

}  // namespace dzv
