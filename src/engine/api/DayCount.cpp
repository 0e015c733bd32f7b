/*
 * Reads and checks the optional day-count basis argument, and converts between date-times and
 * year-month-day records that are not checked against the calendar. 30/360 subtraction uses
 * checked 32-bit arithmetic that throws plat::EOverflow rather than wrapping around.
 */
#include "engine/api/DayCount.h"

#include <cmath>

#include "engine/api/UserDefinedFunction.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Milliseconds per day, used to round a date-time to whole milliseconds before its day is taken.
constexpr double kMsPerDay = 86400000.0;

void RaiseOverflow() { throw plat::EOverflow(u"Arithmetic overflow"); }

int32_t Subtract(int32_t a, int32_t b) {
  int32_t r = 0;
  // The builtin returns true when the exact result does not fit in int32_t, and the helper then
  // throws.
  if (__builtin_sub_overflow(a, b, &r)) RaiseOverflow();
  return r;
}
int32_t Multiply(int32_t a, int32_t b) {
  int32_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) RaiseOverflow();
  return r;
}
int32_t Add(int32_t a, int32_t b) {
  int32_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) RaiseOverflow();
  return r;
}

}  // namespace

TFormulaValue GetDayCountBasis(TSpreadsheet& workbook, const std::vector<TFormulaValue>& arguments,
                               int32_t position, TDayCountBasis& basis) {
  basis = 0;
  // It stays 0 when the argument is absent, so a missing basis yields basis 0 and no error.
  double candidate = 0.0;
  if (position >= 0 && static_cast<size_t>(position) < arguments.size()) {
    double number = 0;
    int32_t error = ErrValue;
    if (!TUserDefinedFunction::TryGetDouble(workbook, arguments[static_cast<size_t>(position)], number, error))
      return TFormulaValue::FromError(error);
    candidate = std::floor(number);
  }
  // NaN fails both comparisons and falls through to #NUM!. For example, 4.9 floors to basis 4,
  // while -0.5 floors to -1 and gives #NUM!.
  if (candidate >= 0 && candidate <= 4) {
    basis = static_cast<TDayCountBasis>(candidate);
    return TFormulaValue::Clear();
  }
  return TFormulaValue::FromError(ErrNum);
}

void TUncheckedDate::Create(TUncheckedDate& date, double dateTime) {
  date.Clear();
  if (!std::isfinite(dateTime)) return;
  const double ms = std::round(dateTime * kMsPerDay);
  // trunc drops the time of day: 1.75 gives 151200000 ms and then day 1.
  const double days = std::trunc(ms / kMsPerDay);
  if (days < static_cast<double>(plat::DaysFromCivil(1, 1, 1)) ||
      days > static_cast<double>(plat::DaysFromCivil(9999, 12, 31)))
    return;
  int year = 0, month = 0, day = 0;
  plat::CivilFromDays(static_cast<int64_t>(days), year, month, day);
  date.Year = year;
  date.Month = month;
  date.Day = day;
}

TUncheckedDate TUncheckedDate::FromDateTime(double dateTime) {
  TUncheckedDate date;
  Create(date, dateTime);
  return date;
}

double TUncheckedDate::ToDateTime() const {
  // Each field is checked before EncodeDate, so a field out of range raises ERangeError before the
  // calendar is consulted.
  for (int32_t field : {Day, Month, Year})
    if (field < 0 || field > 65535) throw plat::ERangeError(u"Range check error");
  return plat::EncodeDate(Year, Month, Day);
}

double TUncheckedDate::Subtract360(const TUncheckedDate& a, const TUncheckedDate& b) {
  // Each product and sum is checked. For example, a=2024-03-01 and b=2024-02-30 give 0 + 30 + (1 -
  // 30) = 1 day.
  const int32_t years = Multiply(Subtract(a.Year, b.Year), 360);
  const int32_t months = Multiply(Subtract(a.Month, b.Month), 30);
  return static_cast<double>(Add(Add(years, months), Subtract(a.Day, b.Day)));
}

}  // namespace dzv
