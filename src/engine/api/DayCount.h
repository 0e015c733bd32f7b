#pragma once
// What the analysis functions share for day counts: the optional basis
// argument read and checked, and a year-month-day record whose day need not
// exist in its month, so that a 30/360 method can hold the 30th of February.

#include <cstdint>
#include <vector>

#include "engine/core/FormulaValue.h"

namespace dzv {

class TSpreadsheet;

// 0 US 30/360, 1 actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360.
using TDayCountBasis = int32_t;

// The empty value when the argument at position (0-based) is absent or a
// number from 0 up to, not including, 5 (rounded down into basis);
// otherwise the argument's error, #VALUE! for no number, #NUM! for a number
// out of range or NaN. basis is 0 unless a usable basis was read.
TFormulaValue GetDayCountBasis(TSpreadsheet& workbook, const std::vector<TFormulaValue>& arguments,
                               int32_t position, TDayCountBasis& basis);

struct TUncheckedDate {
  int32_t Year = 0;
  int32_t Month = 0;
  int32_t Day = 0;

  // The calendar date of a date-time (the time, rounded to milliseconds, is
  // dropped); a date-time before year 1 gives 0, 0, 0.
  static void Create(TUncheckedDate& date, double dateTime);
  static TUncheckedDate FromDateTime(double dateTime);
  void Clear() { Year = Month = Day = 0; }
  // Midnight of the day; plat::ERangeError for a negative field or one above
  // 65535, plat::EConvertError for a date the calendar does not have.
  double ToDateTime() const;
  // a minus b in 30/360 days; plat::EOverflow when a step leaves 32 bits.
  static double Subtract360(const TUncheckedDate& a, const TUncheckedDate& b);
};

}  // namespace dzv
