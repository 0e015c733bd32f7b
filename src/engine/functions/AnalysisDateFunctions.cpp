/*
 * Implements the coupon functions, DURATION and MDURATION, EDATE, EOMONTH, YEARFRAC, WEEKNUM and
 * the working-day functions on whole-day date counts from ReadDate, which TUncheckedDate splits
 * into year, month and day. Coupon dates are always derived backward from maturity by
 * NextCouponDate and PreviousCouponDate, and the day-count helpers choose a 30/360 or an actual
 * count by basis. The coupon classes share TBaseBondsImpl::Evaluate, which checks the arguments
 * and then calls each class's Compute. The working-day functions parse a weekend mask, sort
 * holidays through TNetWorkDaysAgg and then count.
 */
#include "engine/functions/AnalysisDateFunctions.h"

#include <cmath>
#include <cstdlib>

#include "engine/api/Spreadsheet.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DzvMessages.h"
#include "engine/functions/AnalysisArguments.h"
#include "platform/rtl/DateTime.h"

namespace dzv {

using analysis::ErrorValue;
using analysis::ReadDate;
using analysis::ReadNumber;

namespace {

// 9999-12-31.
constexpr int64_t kLastDate = 2958465;

TUncheckedDate Ymd(int32_t date) { return TUncheckedDate::FromDateTime(date); }

int32_t Days(int year, int month, int day) { return static_cast<int32_t>(plat::DaysFromCivil(year, month, day)); }

bool IsLastDayOfFebruary(const TUncheckedDate& d) {
  return d.Month == 2 && d.Day == plat::DaysInMonth(d.Year, 2);
}

bool IsLastDayOfMonth(const TUncheckedDate& d) { return d.Day == plat::DaysInMonth(d.Year, d.Month); }

// The year and month months away from year and month.
void ShiftMonth(int32_t& year, int32_t& month, int32_t months) {
  // One month count carries across years: March 2024 less 5 months is index 24285, which is
  // October 2023. A negative index is floor-divided so the month stays in 1..12; index -1 gives
  // year -1, month 12.
  const int64_t index = static_cast<int64_t>(year) * 12 + (month - 1) + months;
  year = static_cast<int32_t>(index >= 0 ? index / 12 : (index - 11) / 12);
  month = static_cast<int32_t>(index - static_cast<int64_t>(year) * 12) + 1;
}

// The maturity moved back by months, on the last day of its month when the
// maturity is, else on its day limited to the month's length.
int32_t MaturityMovedBack(const TUncheckedDate& maturity, int32_t months) {
  int32_t year = maturity.Year, month = maturity.Month;
  ShiftMonth(year, month, -months);
  const int32_t length = plat::DaysInMonth(year, month);
  // A maturity on its month's last day keeps to month ends, so April 30 moved back one month gives
  // March 31. Otherwise the day is clamped, so May 30 moved back three months in 2024 gives
  // February 29.
  const int32_t day = IsLastDayOfMonth(maturity) ? length : std::min(maturity.Day, length);
  return Days(year, month, day);
}

int32_t CouponDateBefore(int32_t frequency, int32_t maturity, int32_t date) {
  const TUncheckedDate m = Ymd(maturity);
  const TUncheckedDate d = Ymd(date);
  int32_t year = d.Year, month = d.Month;
  ShiftMonth(year, month, -12 / frequency);
  const int32_t length = plat::DaysInMonth(year, month);
  int32_t day = std::min(d.Day, length);
  // A day clamped by a short month, as after a February coupon, is raised back to the maturity's
  // day when the month can hold it.
  if (IsLastDayOfMonth(m))
    day = length;
  else if (day < m.Day)
    day = std::min(m.Day, length);
  return Days(year, month, day);
}

// The date in the workbook's date system, or the error when it has none.
TFormulaValue SerialResult(TSpreadsheet& book, double dateTime, int32_t outOfRange) {
  double serial = 0;
  if (!TryDateTimeToSerial(book.GetDates1904(), serial, dateTime)) return ErrorValue(outOfRange);
  return TFormulaValue::FromDouble(serial);
}

int32_t CoupDays(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) {
  // Basis 1 measures the actual coupon period around settlement. The other bases use a fixed year
  // over frequency, in whole days here (365 / 2 gives 182), while CoupDaysExact keeps 182.5.
  if (basis == 1)
    return analysis::NextCouponDate(frequency, maturity, settlement) -
           analysis::PreviousCouponDate(frequency, maturity, settlement);
  return (basis == 3 ? 365 : 360) / frequency;
}

double CoupDaysExact(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) {
  if (basis == 1) return CoupDays(basis, frequency, settlement, maturity);
  return (basis == 3 ? 365.0 : 360.0) / frequency;
}

double CoupDayBs(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) {
  return analysis::DaysBetweenForBasis(basis, analysis::PreviousCouponDate(frequency, maturity, settlement),
                                       settlement);
}

// The days from settlement to the next coupon.
double CoupDaysNc(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) {
  // Under basis 0 the days to the next coupon are the period less a US 30/360 count since the
  // previous coupon, so the two parts add up to the period.
  if (basis == 0)
    return CoupDaysExact(basis, frequency, settlement, maturity) -
           analysis::Days30Us(true, Ymd(analysis::PreviousCouponDate(frequency, maturity, settlement)),
                              Ymd(settlement));
  return analysis::DaysBetweenForBasis(basis, settlement, analysis::NextCouponDate(frequency, maturity, settlement));
}

double CoupNum(int32_t frequency, int32_t settlement, int32_t maturity) {
  const TUncheckedDate m = Ymd(maturity);
  const TUncheckedDate n = Ymd(analysis::NextCouponDate(frequency, maturity, settlement));
  // Counts whole months from the next coupon to maturity; frequency * months / 12 is integer
  // division. For example, with next coupon 2024-06-30, maturity 2025-12-31 and frequency 2, there
  // are 18 months, 2 * 18 / 12 = 3, and the next coupon itself makes 4.
  const int32_t months = 12 * (m.Year - n.Year) + (m.Month - n.Month);
  return frequency * months / 12 + 1;
}

// Settlement, maturity after it and the frequency (1, 2 or 4) at index 4
// of a bond function's arguments, shared by the coupon functions and
// DURATION.
bool ReadBond(TSpreadsheet& book, const std::vector<TFormulaValue>& p, size_t frequencyIndex, int32_t& settlement,
              int32_t& maturity, int32_t& frequency, int32_t& error) {
  if (!ReadDate(book, p, 0, settlement, error) || !ReadDate(book, p, 1, maturity, error)) return false;
  if (maturity <= settlement) {
    error = ErrNum;
    return false;
  }
  double f = 0;
  if (!ReadNumber(book, p, frequencyIndex, f, error)) return false;
  // The frequency is floored before the test, so 2.7 counts as 2 and 0.5 gives ErrNum.
  f = std::floor(f);
  if (f != 1 && f != 2 && f != 4) {
    error = ErrNum;
    return false;
  }
  frequency = static_cast<int32_t>(f);
  return true;
}

bool ReadBasis(TSpreadsheet& book, const std::vector<TFormulaValue>& p, int32_t index, TDayCountBasis& basis,
               int32_t& error) {
  const TFormulaValue status = GetDayCountBasis(book, p, index, basis);
  if (status.IsEmpty()) return true;
  error = status.GetAsError();
  return false;
}

// The weekend argument of the .INTL forms.
bool ParseWeekend(TSpreadsheet& book, const TFormulaValue& argument, TWeekendMask& weekend, int32_t& error) {
  weekend = {true, false, false, false, false, false, true};
  if (argument.IsEmpty() || argument.IsMissingArg()) return true;
  const TFormulaValue v = TUserDefinedFunction::GetArgumentValue(book, argument);
  error = ErrValue;
  if (v.IsError()) {
    error = v.GetAsError();
    return false;
  }
  if (v.IsString()) {
    const plat::UString text = v.GetAsString();
    if (text.size() != 7) return false;
    for (size_t i = 0; i < 7; ++i) {
      if (text[i] != u'0' && text[i] != u'1') return false;
      weekend[(i + 1) % 7] = text[i] == u'1';  // the text starts on Monday
    }
    return true;
  }
  if (v.IsEmpty()) {
    error = ErrNum;
    return false;
  }
  if (!v.IsNumber() && !v.IsDateTime()) return false;
  const double code = std::trunc(v.GetAsNumber());
  weekend.fill(false);
  error = ErrNum;
  if (code >= 1 && code <= 7) {
    const int32_t k = static_cast<int32_t>(code);
    // Codes 1 to 7 mark two consecutive days: 1 sets indexes 6 and 0 (Saturday and Sunday), 2 sets
    // 0 and 1, and 7 sets 5 and 6.
    weekend[static_cast<size_t>((k + 5) % 7)] = weekend[static_cast<size_t>((k + 6) % 7)] = true;
    return true;
  }
  if (code >= 11 && code <= 17) {
    weekend[static_cast<size_t>(code - 11)] = true;
    return true;
  }
  return false;
}

// 0 Sunday .. 6 Saturday.
int32_t WeekDay(int32_t date) { return plat::DayOfWeek(date) - 1; }

}  // namespace

// ---- day counts and the coupon schedule ----

int32_t analysis::Days30Us(bool februaryRule, TUncheckedDate start, TUncheckedDate end) {
  const bool startLastFebruary = IsLastDayOfFebruary(start);
  // The order matters: end's 31 becomes 30 only when start was on the 30th or 31st before its own
  // change, so January 31 to March 31 becomes January 30 to March 30.
  if (end.Day == 31 && start.Day >= 30) end.Day = 30;
  if (start.Day == 31) start.Day = 30;
  if (startLastFebruary && IsLastDayOfFebruary(end)) end.Day = 30;
  // With februaryRule, a start on the last day of February counts as the 30th; two such ends, say
  // 2023-02-28 and 2024-02-29, both become the 30th.
  if (februaryRule && startLastFebruary) start.Day = 30;
  return static_cast<int32_t>(TUncheckedDate::Subtract360(end, start));
}

int32_t analysis::Days30European(TUncheckedDate start, TUncheckedDate end) {
  if (start.Day == 31) start.Day = 30;
  if (end.Day == 31) end.Day = 30;
  return static_cast<int32_t>(TUncheckedDate::Subtract360(end, start));
}

int32_t analysis::DaysBetweenForBasis(TDayCountBasis basis, int32_t start, int32_t end) {
  switch (basis) {
    case 0:
      return Days30Us(true, Ymd(start), Ymd(end));
    case 1:
    case 2:
    case 3:
      return end - start;
    case 4:
      return Days30European(Ymd(start), Ymd(end));
    default:
      DzvRaiseCoreError(0);
  }
}

int32_t analysis::NextCouponDate(int32_t frequency, int32_t maturity, int32_t settlement) {
  const TUncheckedDate m = Ymd(maturity);
  int32_t n = static_cast<int32_t>(std::trunc(static_cast<double>(m.Year - Ymd(settlement).Year) * frequency));
  int32_t date = maturity;
  // Each candidate is computed from maturity itself rather than from the last candidate, so
  // month-end and clamped days never drift. The first loop steps back until a date is on or before
  // settlement, and the second steps forward to the first date strictly after it.
  while (date > settlement) {
    ++n;
    date = MaturityMovedBack(m, n * 12 / frequency);
  }
  while (date <= settlement) {
    --n;
    date = MaturityMovedBack(m, n * 12 / frequency);
  }
  // For maturity 2025-12-31, settlement 2024-03-01 and frequency 2: n starts at 2, steps back to
  // 2023-12-31 at n = 4, then forward to 2024-06-30. A settlement on a coupon date yields the
  // following coupon.
  return date;
}

int32_t analysis::PreviousCouponDate(int32_t frequency, int32_t maturity, int32_t settlement) {
  return CouponDateBefore(frequency, maturity, NextCouponDate(frequency, maturity, settlement));
}

double analysis::ActualYearLength(int32_t earlier, int32_t later) {
  const TUncheckedDate a = Ymd(earlier), b = Ymd(later);
  const bool withinAYear =
      b.Year == a.Year || (b.Year == a.Year + 1 && (b.Month < a.Month || (b.Month == a.Month && b.Day <= a.Day)));
  if (!withinAYear)
    return static_cast<double>(Days(b.Year + 1, 1, 1) - Days(a.Year, 1, 1)) / (b.Year - a.Year + 1);
  // The result is 366 when both dates lie in one leap year, when the earlier date is in a leap
  // year on or before February 29, or when the later date is in a leap year on or after it;
  // otherwise it is 365.
  bool leapDay = (plat::IsLeapYear(a.Year) && (a.Month < 2 || (a.Month == 2 && a.Day <= 29))) ||
                 (plat::IsLeapYear(b.Year) && (b.Month > 2 || (b.Month == 2 && b.Day >= 29)));
  for (int32_t y = a.Year + 1; y < b.Year && !leapDay; ++y) leapDay = plat::IsLeapYear(y);
  const bool oneLeapYear = a.Year == b.Year && plat::IsLeapYear(a.Year);
  return oneLeapYear || leapDay || (b.Month == 2 && b.Day == 29) ? 366 : 365;
}

// ---- the coupon functions ----

TFormulaValue TBaseBondsImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) {
  int32_t error = 0;
  if (!CheckParameters(parameters, -1, error)) return ErrorValue(error);
  // Needs settlement, maturity and frequency; here the frequency sits at index 2 and the basis at
  // 3, where DURATION uses 4 and 5.
  if (parameters.size() < 3) return ErrorValue(ErrNA);
  int32_t settlement = 0, maturity = 0, frequency = 0;
  TDayCountBasis basis = 0;
  if (!ReadBond(*args.Workbook, parameters, 2, settlement, maturity, frequency, error) ||
      !ReadBasis(*args.Workbook, parameters, 3, basis, error))
    return ErrorValue(error);
  return Compute(basis, frequency, settlement, maturity);
}

TFormulaValue TCoupDaysBSImpl::Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement,
                                       int32_t maturity) {
  return TFormulaValue::FromDouble(CoupDayBs(basis, frequency, settlement, maturity));
}

TFormulaValue TCoupDaysImpl::Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) {
  return TFormulaValue::FromDouble(CoupDaysExact(basis, frequency, settlement, maturity));
}

TFormulaValue TCoupDaysNCImpl::Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement,
                                       int32_t maturity) {
  return TFormulaValue::FromDouble(CoupDaysNc(basis, frequency, settlement, maturity));
}

TFormulaValue TCoupNCDImpl::Compute(TDayCountBasis, int32_t frequency, int32_t settlement, int32_t maturity) {
  return TFormulaValue::FromDateTime(analysis::NextCouponDate(frequency, maturity, settlement));
}

TFormulaValue TCoupNumImpl::Compute(TDayCountBasis, int32_t frequency, int32_t settlement, int32_t maturity) {
  return TFormulaValue::FromDouble(CoupNum(frequency, settlement, maturity));
}

TFormulaValue TCoupPCDImpl::Compute(TDayCountBasis, int32_t frequency, int32_t settlement, int32_t maturity) {
  return TFormulaValue::FromDateTime(analysis::PreviousCouponDate(frequency, maturity, settlement));
}

// ---- DURATION and MDURATION ----

TFormulaValue TDurationImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  int32_t error = 0;
  if (!CheckParameters(p, -1, error)) return ErrorValue(error);
  if (p.size() < 5) return ErrorValue(ErrNA);
  TSpreadsheet& book = *args.Workbook;
  int32_t settlement = 0, maturity = 0, frequency = 0;
  double coupon = 0, yield = 0;
  TDayCountBasis basis = 0;
  if (!ReadDate(book, p, 0, settlement, error) || !ReadDate(book, p, 1, maturity, error)) return ErrorValue(error);
  if (maturity <= settlement) return ErrorValue(ErrNum);
  if (!ReadNumber(book, p, 2, coupon, error) || !ReadNumber(book, p, 3, yield, error)) return ErrorValue(error);
  if (coupon < 0 || yield < 0) return ErrorValue(ErrNum);
  if (!ReadBond(book, p, 4, settlement, maturity, frequency, error) || !ReadBasis(book, p, 5, basis, error))
    return ErrorValue(error);

  // The part of the current coupon period still to run: the days to the
  // next coupon over the period's days. Under the 30/360 bases those days
  // are the period less the days since the last coupon.
  const double e = CoupDaysExact(basis, frequency, settlement, maturity);
  const bool days360 = basis == 0 || basis == 4;
  const double remaining = days360 ? e - CoupDayBs(basis, frequency, settlement, maturity)
                                   : CoupDaysNc(basis, frequency, settlement, maturity);
  const double n = CoupNum(frequency, settlement, maturity);
  const double m = remaining / e;
  // m is the fraction of the current period still to run, n the coupons left, and o the periods
  // until maturity, when the principal is paid.
  const double o = m + n - 1;
  const double t = 1 + yield / frequency;
  const double to = std::pow(t, o);
  double weighted = 0, sum = 0;
  // Coupon k is paid after m + k periods; weighted sums time times present value, and sum adds the
  // present values.
  for (int32_t k = 0; k < static_cast<int32_t>(n); ++k) {
    const double power = std::pow(t, m + k);
    if (power == 0) return ErrorValue(ErrDiv0);
    const double v = coupon * 100 / frequency / power;
    weighted += v * (m + k);
    sum += v;
  }
  if (to == 0) return ErrorValue(ErrDiv0);
  const double denominator = 100 / to + sum;
  if (denominator == 0) return ErrorValue(ErrDiv0);
  // Gives the Macaulay duration in periods, divided by frequency to give years. For frequency 1, m
  // = 1, n = 2 and coupon and yield 0.1: t = 1.1, (165.289 + 25.620) / 100 = 1.909, and MDURATION
  // gives 1.909 / 1.1 = 1.736.
  const double duration = (100 * o / to + weighted) / denominator / frequency;
  return TFormulaValue::FromDouble(Modified ? duration / t : duration);
}

// ---- EDATE, EOMONTH, YEARFRAC, WEEKNUM ----

namespace {

// EDATE and EOMONTH: the start moved by whole months, on the same day
// limited to the month's length or on the month's last day, as a serial.
TFormulaValue MonthsLater(TSpreadsheet& book, const std::vector<TFormulaValue>& p, bool lastDay, int32_t outOfRange) {
  int32_t error = 0, start = 0;
  double months = 0;
  if (!TUserDefinedFunction::CheckParameters(p, 2, error) || !ReadDate(book, p, 0, start, error) ||
      !ReadNumber(book, p, 1, months, error))
    return ErrorValue(error);
  // Months are truncated toward zero, and more than 120000 are rejected so the int32_t cast below
  // stays in range. The year check then catches results outside 1..9999.
  months = std::trunc(months);
  if (std::fabs(months) > 120000) return ErrorValue(outOfRange);
  const TUncheckedDate d = Ymd(start);
  int32_t year = d.Year, month = d.Month;
  ShiftMonth(year, month, static_cast<int32_t>(months));
  if (year < 1 || year > 9999) return ErrorValue(outOfRange);
  const int32_t length = plat::DaysInMonth(year, month);
  // EDATE clamps the day, so January 31 plus one month gives the end of February, while EOMONTH
  // takes the month's last day. SerialResult turns the day count into a workbook serial.
  return SerialResult(book, Days(year, month, lastDay ? length : std::min(d.Day, length)), outOfRange);
}

}  // namespace

TFormulaValue TEDateImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  return MonthsLater(*args.Workbook, p, false, ErrValue);
}

TFormulaValue TEOMonthImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  return MonthsLater(*args.Workbook, p, true, ErrNum);
}

TFormulaValue TYearFracImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  int32_t error = 0, a = 0, b = 0;
  if (!CheckParameters(p, -1, error)) return ErrorValue(error);
  if (p.size() < 2) return ErrorValue(ErrNA);
  if (p.size() > 3) return ErrorValue(ErrValue);
  if (!ReadDate(*args.Workbook, p, 0, a, error) || !ReadDate(*args.Workbook, p, 1, b, error))
    return ErrorValue(error);
  // Equal dates give 0 before the basis is read, so even an invalid basis returns 0 then.
  if (a == b) return TFormulaValue::FromDouble(0);
  if (a > b) std::swap(a, b);
  TDayCountBasis basis = 0;
  if (!ReadBasis(*args.Workbook, p, 2, basis, error)) return ErrorValue(error);
  // The divisor is 360 for bases 0, 2 and 4, 365 for basis 3, and the actual year length for basis
  // 1; under basis 3, 2024-01-01 to 2024-07-01 gives 182 / 365.
  double divisor = 360;
  if (basis == 3)
    divisor = 365;
  else if (basis == 1)
    divisor = analysis::ActualYearLength(a, b);
  return TFormulaValue::FromDouble(analysis::DaysBetweenForBasis(basis, a, b) / divisor);
}

TFormulaValue TWeekNumImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  int32_t error = 0, date = 0;
  if (!CheckParameters(p, -1, error)) return ErrorValue(error);
  if (p.size() < 1 || p.size() > 2) return ErrorValue(ErrValue);
  double type = 1;
  if (!ReadDate(*args.Workbook, p, 0, date, error)) return ErrorValue(error);
  if (p.size() > 1 && !ReadNumber(*args.Workbook, p, 1, type, error)) return ErrorValue(error);
  // The test runs before truncation, so 1.5 counts as type 1, while 0.5 passes here and then fails
  // below as kind 0.
  if (!(type > 0 && type <= 21)) return ErrorValue(ErrNum);
  const int32_t kind = static_cast<int32_t>(std::trunc(type));
  const int32_t year = Ymd(date).Year;
  if (kind == 21) {
    // ISO 8601: weeks start on Monday; week 1 holds the year's first Thursday.
    const int32_t thursday = date - (WeekDay(date) + 6) % 7 + 3;
    const int32_t isoYear = Ymd(thursday).Year;
    return TFormulaValue::FromDouble((thursday - Days(isoYear, 1, 1)) / 7 + 1);
  }
  int32_t first = -1;  // the weekday a week starts on, 0 Sunday
  if (kind == 1 || kind == 17)
    first = 0;
  else if (kind == 2 || kind == 11)
    first = 1;
  else if (kind >= 12 && kind <= 16)
    first = kind - 10;
  if (first < 0) return ErrorValue(ErrNum);
  const int32_t january1 = Days(year, 1, 1);
  // The start of the week that holds January 1, which is always week 1. In 2023, with a Monday
  // start, January 1 is a Sunday, so the week starts 2022-12-26 and January 2 falls in week 2.
  const int32_t weekStart = january1 - (WeekDay(january1) - first + 7) % 7;
  return TFormulaValue::FromDouble((date - weekStart) / 7 + 1);
}

// ---- working days ----

TNetWorkDaysAgg::TNetWorkDaysAgg(bool dates1904, const TWeekendMask& weekend, int32_t a, int32_t b)
    : Dates1904(dates1904), Weekend(weekend), First(std::min(a, b)), Last(std::max(a, b)) {}

bool TNetWorkDaysAgg::IsWeekend(int32_t date) const { return Weekend[static_cast<size_t>(WeekDay(date))]; }

// Takes one holiday: the test below fails negatives and NaN with ErrNum, and the value is floored
// to a whole day before conversion.
bool TNetWorkDaysAgg::AddNumber(double value, int32_t& error) {
  error = ErrNum;
  if (!(value >= 0)) return false;
  plat::TDateTime dateTime = 0;
  if (!TrySerialToDateTime(Dates1904, dateTime, std::floor(value))) return false;
  const int32_t date = static_cast<int32_t>(dateTime);
  // Holidays outside First..Last matter only when WORKDAY walks past the range. Inside it, weekend
  // days are skipped so they are not subtracted twice, and the sets drop duplicates.
  if (date < First || date > Last)
    OutsideHolidays.insert(date);
  else if (!IsWeekend(date))
    InsideHolidays.insert(date);
  error = 0;
  return true;
}

int32_t TNetWorkDaysAgg::CountWorkDays(int32_t later, int32_t earlier) const {
  bool anyWorkDay = false;
  for (bool day : Weekend) anyWorkDay = anyWorkDay || !day;
  if (!anyWorkDay) return 0;
  const int32_t sign = earlier > later ? -1 : 1;
  int32_t hi = std::max(later, earlier), lo = std::min(later, earlier);
  while (hi >= lo && IsWeekend(hi)) --hi;
  while (lo <= hi && IsWeekend(lo)) ++lo;
  if (lo > hi) return 0;
  int32_t weekendDays = 0;
  for (int32_t day = 0; day < 7; ++day) {
    if (!Weekend[static_cast<size_t>(day)]) continue;
    // For each weekend weekday, finds its last date on or before hi and its first on or after lo.
    // When none lies between them they are 7 apart, and the count is (-7) / 7 + 1 = 0.
    const int32_t lastOne = hi - (WeekDay(hi) - day + 7) % 7;
    const int32_t firstOne = lo + (day - WeekDay(lo) + 7) % 7;
    weekendDays += (lastOne - firstOne) / 7 + 1;
  }
  // From 2024-01-01, a Monday, to 2024-01-12 there are 12 days less one Saturday and one Sunday,
  // giving 10 work days, or 9 with a holiday on January 1.
  return sign * ((hi - lo) + 1 - weekendDays - static_cast<int32_t>(InsideHolidays.size()));
}

bool TBaseWorkDaysImpl::ReadCommon(TSpreadsheet& book, const std::vector<TFormulaValue>& p, int32_t& start,
                                   TWeekendMask& weekend, size_t& holidays, int32_t& error) const {
  if (!CheckParameters(p, -1, error)) return false;
  if (p.size() < 2 || p.size() > 4) {
    error = ErrNA;
    return false;
  }
  if (!ReadDate(book, p, 0, start, error)) return false;
  // Holidays start at the fourth argument in the .INTL forms, after the weekend, and at the third
  // otherwise.
  holidays = Intl ? 3 : 2;
  weekend = {true, false, false, false, false, false, true};
  return !Intl || p.size() < 3 || ParseWeekend(book, p[2], weekend, error);
}

namespace {

bool ReadHolidays(TSpreadsheet& book, const std::vector<TFormulaValue>& p, size_t first, TNetWorkDaysAgg& agg,
                  int32_t& error) {
  return TUserDefinedFunction::AggregateArguments(book, p, static_cast<int32_t>(first), -1, agg, error);
}

}  // namespace

TFormulaValue TNetWorkDaysImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  TSpreadsheet& book = *args.Workbook;
  int32_t error = 0, start = 0, end = 0;
  TWeekendMask weekend{};
  size_t holidays = 0;
  if (!ReadCommon(book, p, start, weekend, holidays, error) || !ReadDate(book, p, 1, end, error))
    return ErrorValue(error);
  TNetWorkDaysAgg agg(book.GetDates1904(), weekend, start, end);
  if (!ReadHolidays(book, p, holidays, agg, error)) return ErrorValue(error);
  return TFormulaValue::FromDouble(agg.CountWorkDays(end, start));
}

TFormulaValue TWorkDayImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  TSpreadsheet& book = *args.Workbook;
  int32_t error = 0, start = 0;
  double days = 0;
  TWeekendMask weekend{};
  size_t holidays = 0;
  if (!ReadCommon(book, p, start, weekend, holidays, error) || !ReadNumber(book, p, 1, days, error))
    return ErrorValue(error);
  days = std::floor(days);
  bool anyWorkDay = false;
  for (bool day : weekend) anyWorkDay = anyWorkDay || !day;
  if (!anyWorkDay) return ErrorValue(ErrValue);
  if (days == 0) return TFormulaValue::FromDateTime(start);
  // The result moves away from the start only: once outside the dates of
  // the workbook it stays there.
  plat::TDateTime firstDate = 0;
  TrySerialToDateTime(book.GetDates1904(), firstDate, 0);
  auto outside = [&](int64_t date) { return date < firstDate || date > kLastDate; };
  // A target outside the workbook's dates fails with ErrNum before any holiday is read.
  if (std::fabs(days) > kLastDate || outside(start + static_cast<int64_t>(days))) return ErrorValue(ErrNum);
  const int32_t step = days > 0 ? 1 : -1;
  int32_t e = start + static_cast<int32_t>(days);
  TNetWorkDaysAgg agg(book.GetDates1904(), weekend, start, e);
  if (!ReadHolidays(book, p, holidays, agg, error)) return ErrorValue(error);
  // Counts the work days over start..e, less start itself when it is one, since the start does not
  // count toward days.
  int32_t counted = std::abs(agg.CountWorkDays(e, start));
  if (!agg.IsWeekend(start) && !agg.InsideHolidays.count(start)) --counted;
  // Holidays and weekends inside the range push the target further out one day at a time, counting
  // only days that are neither weekend nor OutsideHolidays. Starting Friday 2024-01-05 with days
  // 1, e is Saturday and counted is 0, so stepping skips Sunday to land on Monday 2024-01-08.
  for (int32_t remaining = static_cast<int32_t>(std::fabs(days)) - counted; remaining > 0;) {
    e += step;
    if (outside(e)) return ErrorValue(ErrNum);
    if (!agg.IsWeekend(e) && !agg.OutsideHolidays.count(e)) --remaining;
  }
  return TFormulaValue::FromDateTime(e);
}

}  // namespace dzv
