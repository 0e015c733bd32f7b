/*
 * Converts date-times to workbook serials and back in either date system, and between date-times
 * and file-time ticks. Each serial conversion is checked with SerialRangeInvalid before or after
 * the shift is made. Linear day counts carry negative date-times through plain arithmetic for the
 * file-time conversions.
 */
#include "engine/core/DateSerials.h"

#include <cmath>

#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace dzv {
namespace {

constexpr double kMinDateTime = -657435.0;
constexpr double kMaxDateTime = 2958466.0;
constexpr double kDays1904 = 1462;
constexpr double kFileTimeEpoch = -109205.0;  // 1601-01-01

[[noreturn]] void RaiseDateRange(double value) {
  DzvRaiseCoreError(5, {u"Date", value, kMinDateTime, kMaxDateTime});
}

// The 1904 system subtracts the offset between the two systems' day 0. The 1900 system counts one
// less between 1 and 60, so date-time 10 gives serial 9, and FromSerial turns 9 back into 10.
double ToSerial(bool dates1904, double value) {
  if (dates1904) return value - kDays1904;
  return (value > 1 && value < 60) ? value - 1 : value;
}

double FromSerial(bool dates1904, double serial) {
  if (dates1904) return serial + kDays1904;
  return serial < 60 ? serial + 1 : serial;
}

}  // namespace

bool SerialRangeInvalid(bool dates1904, int32_t direction, double x) {
  // NaN fails the negated comparison and counts as invalid. Any other value is shifted the way the
  // conversion goes and must land strictly inside the bounds.
  if (x > kMaxDateTime + 2924 || !(x >= kMinDateTime - 2924)) return true;
  double shifted = x;
  if (dates1904)
    shifted = x + direction * kDays1904;
  else if (x < 60)
    shifted = x + direction;
  return !(shifted > kMinDateTime && shifted < kMaxDateTime);
}

double DateTimeToSerial(bool dates1904, plat::TDateTime value) {
  if (SerialRangeInvalid(dates1904, -1, value)) RaiseDateRange(value);
  return ToSerial(dates1904, value);
}

bool TryDateTimeToSerial(bool dates1904, double& serial, plat::TDateTime value) {
  // The serial is written even when false is returned.
  serial = ToSerial(dates1904, value);
  return !SerialRangeInvalid(dates1904, -1, value);
}

plat::TDateTime SerialToDateTime(bool dates1904, double serial) {
  if (SerialRangeInvalid(dates1904, 1, serial)) RaiseDateRange(serial);
  return FromSerial(dates1904, serial);
}

bool TrySerialToDateTime(bool dates1904, plat::TDateTime& value, double serial) {
  if (SerialRangeInvalid(dates1904, 1, serial)) {
    value = 0;
    return false;
  }
  value = FromSerial(dates1904, serial);
  return true;
}

// For example, -1.25 becomes -0.75, and LinearDaysToDateTime turns -0.75 back into -1.25. Values
// of 0 and above pass through unchanged.
double DateTimeToLinearDays(plat::TDateTime value) {
  const double days = std::trunc(value);
  return days + std::fabs(value - days);
}

plat::TDateTime LinearDaysToDateTime(double linear) {
  const double days = std::floor(linear);
  const double time = linear - days;
  return days < 0 && time > 0 ? days - time : linear;
}

plat::TDateTime FileTimeToDateTime(int64_t ticks) {
  // Integer division truncates the ticks toward zero to whole milliseconds.
  const int64_t ms = ticks / 10000;
  return LinearDaysToDateTime(kFileTimeEpoch + static_cast<double>(ms) / 86400000.0);
}

int64_t DateTimeToFileTime(plat::TDateTime value) {
  const int64_t ms = plat::Round((DateTimeToLinearDays(value) - kFileTimeEpoch) * 86400000.0);
  int64_t ticks = 0;
  // The milliseconds were already rounded; scaling them to ticks is checked with the compiler
  // builtin instead of being left to wrap.
  if (__builtin_mul_overflow(ms, int64_t(10000), &ticks)) throw plat::EOverflow("Integer overflow");
  return ticks;
}

}  // namespace dzv
