#pragma once
// Date-times (days since 1899-12-30) and workbook date serials in the 1900
// system (with its phantom 29 February 1900) and the 1904 system.

#include <cstdint>

#include "platform/rtl/DateTime.h"

namespace dzv {

// Core error 5 ("Date" and the range bounds) when out of range.
double DateTimeToSerial(bool dates1904, plat::TDateTime value);
bool TryDateTimeToSerial(bool dates1904, double& serial, plat::TDateTime value);
plat::TDateTime SerialToDateTime(bool dates1904, double serial);
bool TrySerialToDateTime(bool dates1904, plat::TDateTime& value, double serial);
inline bool TrySerialToDateTimeCheck(bool dates1904, double serial);
// Direction +1 converts a serial, -1 a date-time.
bool SerialRangeInvalid(bool dates1904, int32_t direction, double x);

// Before day 0 a date-time counts its days back but adds its time forward
// (-1.25 is 1899-12-29 06:00); these map it to a linear day count and back.
double DateTimeToLinearDays(plat::TDateTime value);
plat::TDateTime LinearDaysToDateTime(double linear);

// 100-nanosecond ticks since 1601-01-01 (document properties).
plat::TDateTime FileTimeToDateTime(int64_t ticks);
// Raises EOverflow when the ticks do not fit 64 bits.
int64_t DateTimeToFileTime(plat::TDateTime value);

inline bool TrySerialToDateTimeCheck(bool dates1904, double serial) {
  return !SerialRangeInvalid(dates1904, 1, serial);
}

}  // namespace dzv
