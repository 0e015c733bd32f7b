/*
 * Implements the worksheet date and time functions as tokens that a table maps to function ids for
 * registration. Tokens built on number arguments get them through Compute in reverse order, with
 * the last argument at index 0. DAYS360 and DATEDIF read their arguments from the token list
 * themselves, last argument first, and skip the ones still unread when one fails. Serials are
 * turned into calendar date-times and back through the workbook's date system; a serial outside
 * the conversions' range gives #N/A. NOW and TODAY read a clock that SetDateTimeClock can replace
 * under a lock, falling back to the system time.
 */
#include "engine/functions/DateTimeFunctions.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "engine/core/CellValue.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/OwnArguments.h"
#include "platform/rtl/Math.h"

namespace dzv {
namespace {

// The 32-bit integers the part conversions accept, truncated toward zero.
bool ToInt32(double x, int64_t& result) {
  // The negated test also rejects NaN. In range, truncation toward zero maps -2.7 to -2 and 3.9 to
  // 3, widened to int64_t so later sums such as year * 12 stay in range.
  if (!(x <= 2147483647.0 && x >= -2147483648.0)) return false;
  result = static_cast<int64_t>(std::trunc(x));
  return true;
}
// NaN and negatives fail the first test before the range check runs.
bool ToNonNegativeInt(double x, int64_t& result) { return x >= 0 && ToInt32(x, result); }

// A serial's calendar date-time; false outside the conversions' range.
bool SerialDate(bool dates1904, double serial, plat::TDateTime& value) {
  return TrySerialToDateTime(dates1904, value, serial);
}

// A calendar date-time as a serial, or the range error #N/A.
TFormulaValue SerialOf(bool dates1904, plat::TDateTime value) {
  double serial = 0;
  if (!TryDateTimeToSerial(dates1904, serial, value)) return Error(ErrNA);
  return Number(serial);
}

// Guards the replaceable clock that SetDateTimeClock writes and CurrentDateTime reads.
std::mutex clockLock;
TDateTimeClock& Clock() {
  static TDateTimeClock clock;
  return clock;
}

plat::TDateTime CurrentDateTime() {
  // The clock is copied under the lock and called only after the lock is released, so a slow clock
  // does not hold up SetDateTimeClock; an empty clock falls back to plat::Now().
  TDateTimeClock clock;
  {
    const std::lock_guard lock(clockLock);
    clock = Clock();
  }
  return clock ? clock() : plat::Now();
}

// 1 Monday ... 7 Sunday.
int IsoDayOfWeek(plat::TDateTime value) { return (plat::DayOfWeek(value) + 5) % 7 + 1; }

int IsoWeeksInYear(int year) {
  // A year has 53 ISO weeks when it starts on a Thursday, or on a Wednesday in a leap year; the
  // whole-day count of its first day goes straight into IsoDayOfWeek.
  const int jan1 = IsoDayOfWeek(static_cast<double>(plat::DaysFromCivil(year, 1, 1)));
  return jan1 == 4 || (jan1 == 3 && plat::IsLeapYear(year)) ? 53 : 52;
}

int IsoWeekNumber(plat::TDateTime value) {
  int y = 0, m = 0, d = 0;
  plat::DecodeDate(value, y, m, d);
  const int64_t ordinal = plat::DaysFromCivil(y, m, d) - plat::DaysFromCivil(y, 1, 1) + 1;
  // The ordinal minus the ISO weekday plus 10, divided by 7, gives the week. For example, ordinal
  // 1 on a Friday (5) gives 6 / 7 = 0, so the day falls in the previous year's last week, while a
  // week past this year's count becomes week 1 of the next year.
  const int week = static_cast<int>((ordinal - IsoDayOfWeek(value) + 10) / 7);
  if (week < 1) return IsoWeeksInYear(y - 1);
  if (week > IsoWeeksInYear(y)) return 1;
  return week;
}

// --- tokens on numbers ---------------------------------------------------

class TDateToken final : public TNDoubleArgToken {
 public:
  using TNDoubleArgToken::TNDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TDateToken>(*this); }
  TFormulaValue Compute(std::span<const double> args, bool dates1904) const override {
    int64_t year = 0, month = 0, day = 0;
    // Arguments arrive last-first: args[2] is the year, args[1] the month and args[0] the day. A
    // negative year or any part outside the 32-bit range gives #NUM!.
    if (!ToNonNegativeInt(args[2], year) || !ToInt32(args[1], month) || !ToInt32(args[0], day)) return Error(ErrNum);
    // Years 0 to 1899 are offsets from 1900, so 99 becomes 1999, while 1900 or later stays as
    // given.
    if (year < 1900) year += 1900;
    if (year < 1 || year > 9999) return Error(ErrNum);
    // Months beyond 1..12 roll into the year with floor division. Year 2000 and month 14 give
    // 24013 months, so y is 2001 and m is 2; month 0 gives December of the year before.
    const int64_t months = year * 12 + (month - 1);
    const int64_t y = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int64_t m = months - y * 12 + 1;
    if (y < 1 || y > 9999) return Error(ErrNum);
    const double first = static_cast<double>(plat::DaysFromCivil(static_cast<int>(y), static_cast<int>(m), 1));
    // The day is added as an offset from the month's first day, so day 0 is the previous month's
    // last day and day 32 spills into the next month; SerialOf then rejects results outside the
    // date system.
    return SerialOf(dates1904, first + static_cast<double>(day - 1));
  }
};

class TTimeToken final : public TNDoubleArgToken {
 public:
  using TNDoubleArgToken::TNDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TTimeToken>(*this); }
  TFormulaValue Compute(std::span<const double> args, bool) const override {
    int64_t h = 0, m = 0, s = 0;
    // Arguments arrive last-first (hour, minute and second at 2, 1 and 0); any negative part gives
    // #NUM!.
    if (!ToNonNegativeInt(args[2], h) || !ToNonNegativeInt(args[1], m) || !ToNonNegativeInt(args[0], s))
      return Error(ErrNum);
    // Surplus seconds carry into minutes, minutes carry into hours, and hours wrap at 24: TIME(25,
    // 0, 90) gives 1:01:30, that is 3690 / 86400.
    const int64_t minutes = m + s / 60;
    const int second = static_cast<int>(s % 60), minute = static_cast<int>(minutes % 60);
    const int hour = static_cast<int>((h + minutes / 60) % 24);
    // The time of day alone: the fraction of its serial, in whole seconds.
    return Number((hour * 3600.0 + minute * 60.0 + second) / 86400.0);
  }
};

// DAY, MONTH, YEAR, HOUR, MINUTE, SECOND: one part of the serial's date-time.
template <int plat::TDecodedDateTime::*Part>
class TDatePartToken final : public TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TDatePartToken>(*this); }
  TFormulaValue Compute(double x, bool dates1904) const override {
    plat::TDateTime value = 0;
    if (!SerialDate(dates1904, x, value)) return Error(ErrNA);
    // The decoded field is picked by the member pointer that the alias supplies; a serial the
    // conversion rejects gives #N/A.
    return Number(plat::DecodeDateTime(value).*Part);
  }
};
using TDayToken = TDatePartToken<&plat::TDecodedDateTime::Day>;
using TMonthToken = TDatePartToken<&plat::TDecodedDateTime::Month>;
using TYearToken = TDatePartToken<&plat::TDecodedDateTime::Year>;
using THourToken = TDatePartToken<&plat::TDecodedDateTime::Hour>;
using TMinuteToken = TDatePartToken<&plat::TDecodedDateTime::Minute>;
using TSecondToken = TDatePartToken<&plat::TDecodedDateTime::Second>;

class TWeekDayToken final : public TNDoubleArgToken {
 public:
  using TNDoubleArgToken::TNDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TWeekDayToken>(*this); }
  TFormulaValue Compute(std::span<const double> args, bool dates1904) const override {
    // With one argument the serial is args[0] and the type is 1; with two, args[0] is the type and
    // args[1] is the serial.
    if (ArgCount < 2) return WeekDayNumber(1, dates1904, args[0]);
    const double t = args[0];
    // Bounding the type first, which also rejects NaN, keeps the rounded value inside int32_t;
    // WeekDayNumber then rejects anything other than 1 to 3.
    if (!(t >= -1e9 && t <= 1e9)) return Error(ErrNum);
    return WeekDayNumber(static_cast<int32_t>(plat::Round(t)), dates1904, args[1]);
  }
};

class TDaysToken final : public TNDoubleArgToken {
 public:
  using TNDoubleArgToken::TNDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TDaysToken>(*this); }
  TFormulaValue Compute(std::span<const double> args, bool) const override {
    const double start = args[0], end = args[1];
    // Only negative serials are rejected. Each serial is truncated before subtracting, so end 10.9
    // and start 3.2 give 7, and an end before the start gives a negative count.
    if (start < 0 || end < 0) return Error(ErrNum);
    return Number(std::trunc(end) - std::trunc(start));
  }
};

class TIsoWeekNumToken final : public TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TIsoWeekNumToken>(*this); }
  TFormulaValue Compute(double x, bool dates1904) const override {
    // Negative serials give #NUM!, and serials the conversion rejects give #N/A.
    if (x < 0) return Error(ErrNum);
    plat::TDateTime value = 0;
    if (!SerialDate(dates1904, x, value)) return Error(ErrNA);
    return Number(IsoWeekNumber(value));
  }
};

// --- tokens on texts -------------------------------------------------------

// DATEVALUE keeps the whole days of the text's serial, TIMEVALUE the fraction.
template <bool Date>
class TDateTextToken final : public TOneStringArgToken {
 public:
  using TOneStringArgToken::TOneStringArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TDateTextToken>(*this); }
  TFormulaValue Compute(const plat::UString& text, bool dates1904) const override {
    double dateTime = 0;
    // Unparsable text gives #VALUE!. The parsed date-time is then turned into a serial of the
    // workbook's date system, and that conversion's range error passes on.
    if (!TryStrToDateTimeSerial(text, dateTime)) return Error(ErrValue);
    const TFormulaValue serial = SerialOf(dates1904, dateTime);
    if (serial.IsError()) return serial;
    const double s = serial.GetAsNumber();
    // A serial of 100.75 gives 100 for DATEVALUE and 0.75 for TIMEVALUE.
    return Number(Date ? std::floor(s) : s - std::floor(s));
  }
};
using TDateValueToken = TDateTextToken<true>;
using TTimeValueToken = TDateTextToken<false>;

// --- tokens of their own ---------------------------------------------------

// NOW and TODAY: the clock on every evaluation.
template <bool Today>
class TClockToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TClockToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    // Any arguments are skipped unread so that the cursor still ends before them.
    SkipArgs(list);
    const TFormulaValue serial = SerialOf(info.Dates1904(), CurrentDateTime());
    // TODAY drops the time of day; a range error passes on unchanged.
    if (serial.IsError() || !Today) return serial;
    return Number(std::floor(serial.GetAsNumber()));
  }
};
using TNowToken = TClockToken<false>;
using TTodayToken = TClockToken<true>;

// The argument before the cursor as a calendar date-time: texts read as
// dates, other values as serials of the date system; errors pass.
TFormulaValue GetDateArgument(TParsedTokenList& list, TWorkbookInfo& info, TCalcState& state, TCalcFlags flags,
                              plat::TDateTime& value) {
  // Texts are parsed as date-times without a range check here. Other values must convert to a
  // number and then to a date-time, failing with #VALUE! or #N/A respectively. An empty return
  // means value was set.
  const TFormulaValue v = list.EvalArg(info, flags, state);
  if (v.IsError()) return v;
  if (v.IsString()) {
    if (!TryStrToDateTimeSerial(v.GetAsString(), value)) return Error(ErrValue);
    return TFormulaValue();
  }
  double n = 0;
  if (!TryValueToNumber(v, n, info.Dates1904())) return Error(ErrValue);
  if (!SerialDate(info.Dates1904(), n, value)) return Error(ErrNA);
  return TFormulaValue();
}

// Moves the cursor before the arguments left of the one just read.
void SkipRemaining(TParsedTokenList& list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) list.SkipArg();
}

class TDays360Token final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TDays360Token>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    bool european = false;
    // Arguments are read last-first: the optional method, then the end, then the start. Any
    // arguments past the third are skipped right after the method is read.
    if (ArgCount > 2) {
      const TFormulaValue method = list.EvalArg(info, flags, state);
      SkipRemaining(list, ArgCount - 3);
      if (method.IsError() || !TryValueToBoolean(method, european)) {
        // On a bad method the two dates are skipped unread so the cursor ends before all the
        // arguments. An error value passes on; any other value that is not boolean gives #VALUE!.
        SkipRemaining(list, 2);
        return method.IsError() ? method : Error(ErrValue);
      }
    }
    plat::TDateTime end = 0, start = 0;
    TFormulaValue status = GetDateArgument(list, info, state, flags, end);
    if (!status.IsEmpty()) {
      // The start is skipped when the end fails, so the cursor again ends before every argument.
      SkipRemaining(list, 1);
      return status;
    }
    status = GetDateArgument(list, info, state, flags, start);
    if (!status.IsEmpty()) return status;
    int ys = 0, ms = 0, ds = 0, ye = 0, me = 0, de = 0;
    plat::DecodeDate(start, ys, ms, ds);
    plat::DecodeDate(end, ye, me, de);
    const int64_t months = 12 * int64_t(ye - ys) + (me - ms);
    // US method: a start day of 31, or the last day of February, counts as 30, and an end day of
    // 31 counts as 30 only when the start is now 30. European method: both 31s become 30. For
    // example, US, with the start on the 31st of one month and the end on the 31st two months
    // later: 2 * 30 + 30 - 30 = 60.
    int s = std::min(ds, 30);
    if (!european && ms == 2 && (ds == 29 || (ds == 28 && !plat::IsLeapYear(ys)))) s = 30;
    int e = de;
    if (e == 31 && (european || s == 30)) e = 30;
    return Number(static_cast<double>(months * 30 + e - s));
  }
};

// The element of a DATEDIF argument at (row, col): an array repeats along a
// dimension of 1, a scalar gives itself everywhere.
TFormulaValue DateDifItem(const TFormulaValueArray2& array, const TFormulaValue& scalar, int32_t row, int32_t col) {
  // An empty array means the argument was a scalar.
  if (!array) return scalar;
  return TFormulaValue::FromSingleValue(GetBroadcastItem(array, row, col));
}

void ShapeOf(const TFormulaValueArray2& array, int32_t& rows, int32_t& cols) {
  if (!array) return;
  const int32_t r = FormulaArrayLength(array, 0), c = FormulaArrayLength(array, 1);
  // Each dimension other than 1 narrows the shape to the smallest such length, while 1 broadcasts:
  // rows start at 1, become 3 with a three-row start array, then 2 with a two-row end array.
  if (r != 1 && (rows == 1 || rows > r)) rows = r;
  if (c != 1 && (cols == 1 || cols > c)) cols = c;
}

class TDateDifToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TDateDifToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Any call without exactly three arguments skips them all and gives #N/A.
    if (ArgCount != 3) {
      SkipArgs(list);
      return Error(ErrNA);
    }
    plat::UString unit;
    double end = 0, start = 0;
    TFormulaValueArray2 units, ends, starts;
    // Arguments are read last-first (unit, end, start). When one fails, the ones still unread are
    // skipped so the cursor ends before all three.
    TFormulaValue status = GetStringArg(list, info, flags, state, units, unit);
    if (!status.IsEmpty()) {
      SkipRemaining(list, 2);
      return status;
    }
    status = GetDoubleArg(list, info, flags, state, ends, end);
    if (!status.IsEmpty()) {
      SkipRemaining(list, 1);
      return status;
    }
    status = GetDoubleArg(list, info, flags, state, starts, start);
    if (!status.IsEmpty()) return status;
    const bool dates1904 = info.Dates1904();
    const bool arrayMode = info.IsArrayFormula || info.ArrayDepth > 0;
    // Plain scalars outside array evaluation take the direct path with no result array.
    if (!arrayMode && !units && !ends && !starts) return DateDifCompute(unit, dates1904, end, start);

    // The shape starts from the unit's array, if there is one, and is narrowed by the start and
    // end arrays.
    int32_t rows = units ? FormulaArrayLength(units, 0) : 1, cols = units ? FormulaArrayLength(units, 1) : 1;
    ShapeOf(starts, rows, cols);
    ShapeOf(ends, rows, cols);
    // Outside array formulas an array argument gives its first element.
    if (!arrayMode) rows = cols = 1;
    // Row and column counts are multiplied in 64 bits before the cap check, so an oversized shape
    // gives #NUM! before any array is created.
    if (int64_t(rows) * cols > kMaxResultElements) return Error(ErrNum);
    TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
    const TFormulaValue unitScalar = TFormulaValue::FromString(unit);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        const TFormulaValue u = DateDifItem(units, unitScalar, r, c);
        double e = end, s = start;
        TSingleFormulaValue item;
        // A unit error becomes that element's result, and a date that will not convert to a number
        // gives #VALUE!. Otherwise the unit, whatever its type, is read as text before the
        // computation.
        if (u.IsError()) {
          item = u.GetSingleValue();
        } else if (!TryValueToDouble(DateDifItem(ends, Number(end), r, c), e, dates1904) ||
                   !TryValueToDouble(DateDifItem(starts, Number(start), r, c), s, dates1904)) {
          item = TSingleFormulaValue::FromError(ErrValue);
        } else {
          const plat::UString text = CellValueAsText(TCellValue::FromFormulaValue(u));
          item = ComputeElement([&] { return DateDifCompute(text, dates1904, e, s); });
        }
        (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)] = item;
        // An abort between elements ends the whole call with #N/A.
        if (state.Abort) return Error(ErrNA);
      }
    return CollapseSingleElementArray(TFormulaValue::FromArray(result));
  }
};

// The date of a year, month and day as days since 1899-12-30; false for a
// day its month does not have.
bool CivilDays(int year, int month, int day, double& days) {
  // An invalid date, such as day 31 of April, returns false without touching days.
  if (!plat::IsValidDate(year, month, day)) return false;
  days = static_cast<double>(plat::DaysFromCivil(year, month, day));
  return true;
}

}  // namespace

void SetDateTimeClock(TDateTimeClock clock) {
  const std::lock_guard lock(clockLock);
  // Storing an empty clock makes CurrentDateTime use the system time again.
  Clock() = std::move(clock);
}

int32_t WholeMonthsBetween(plat::TDateTime end, plat::TDateTime start) {
  int ys = 0, ms = 0, ds = 0, ye = 0, me = 0, de = 0;
  plat::DecodeDate(start, ys, ms, ds);
  plat::DecodeDate(end, ye, me, de);
  // One month is taken off when the end's day of month comes before the start's: from the 31st of
  // January to the 28th of February counts 1 - 1 = 0.
  return 12 * (ye - ys) + (me - ms) - (de < ds ? 1 : 0);
}

TFormulaValue DateDifCompute(const plat::UString& unit, bool dates1904, double end, double start) {
  // Both serials lose their time of day first, so only whole days count. An end before the start
  // gives #NUM!, and a serial the conversion rejects gives #N/A.
  start = std::trunc(start);
  end = std::trunc(end);
  if (end < start) return Error(ErrNum);
  plat::TDateTime s = 0, e = 0;
  if (!SerialDate(dates1904, start, s) || !SerialDate(dates1904, end, e)) return Error(ErrNA);
  int ys = 0, ms = 0, ds = 0, ye = 0, me = 0, de = 0;
  plat::DecodeDate(s, ys, ms, ds);
  plat::DecodeDate(e, ye, me, de);
  plat::UString u = unit;
  // Only ASCII capitals are folded, which makes the unit match regardless of case.
  for (char16_t& c : u)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  // True when the end's month and day come before the start's within a year, which leaves the last
  // year incomplete for "y" and moves "yd" to the following year.
  const bool endBeforeInYear = me < ms || (me == ms && de < ds);
  const double startDays = std::floor(DateTimeToLinearDays(s));
  double days = 0;
  if (u == u"d") return Number(end - start);
  if (u == u"m") return Number(WholeMonthsBetween(e, s));
  if (u == u"y") return Number(ye - ys - (endBeforeInYear ? 1 : 0));
  if (u == u"ym") return Number(WholeMonthsBetween(e, s) % 12);
  // Counts the days between the start and the end's day of month placed in the start's month, or
  // in the next month when that day is earlier. With the start on the 31st of January and the end
  // on the 1st of March, this gives the 1st of February minus the start, which is 1. A day the
  // chosen month lacks gives #NUM!.
  if (u == u"md") {
    int year = ys, month = ms;
    if (de < ds && ++month > 12) {
      month = 1;
      ++year;
    }
    if (!CivilDays(year, month, de, days)) return Error(ErrNum);
    return Number(days - startDays);
  }
  if (u == u"yd") {
    // Places the end's month and day in the start's year, or in the next year when they fall
    // earlier, and subtracts the start. A day that year lacks, such as the 29th of February
    // outside leap years, gives #NUM!.
    if (!CivilDays(ys + (endBeforeInYear ? 1 : 0), me, de, days)) return Error(ErrNum);
    return Number(days - startDays);
  }
  // Any other unit gives #NUM!.
  return Error(ErrNum);
}

TFormulaValue WeekDayNumber(int32_t type, bool dates1904, double serial) {
  // Types outside 1 to 3 give #NUM! before the serial is converted.
  if (type < 1 || type > 3) return Error(ErrNum);
  plat::TDateTime value = 0;
  if (!SerialDate(dates1904, serial, value)) return Error(ErrNA);
  const int d = plat::DayOfWeek(value);
  // plat::DayOfWeek counts 1 for Sunday up to 7. Type 1 keeps that count, type 2 gives Monday 1 to
  // Sunday 7, and type 3 gives Monday 0 to Sunday 6.
  switch (type) {
    case 1: return Number(d);
    case 2: return Number(d == 1 ? 7 : d - 1);
    default: return Number(d == 1 ? 6 : d - 2);
  }
}

namespace {

// Each entry pairs a function id with the maker of its token; registering and unregistering walk
// the same table.
constexpr TTokenMakerEntry kDateTimeTokens[] = {
    {65, TokenMakerOf<TDateToken>},       {66, TokenMakerOf<TTimeToken>},       {67, TokenMakerOf<TDayToken>},
    {68, TokenMakerOf<TMonthToken>},      {69, TokenMakerOf<TYearToken>},       {70, TokenMakerOf<TWeekDayToken>},
    {71, TokenMakerOf<THourToken>},       {72, TokenMakerOf<TMinuteToken>},     {73, TokenMakerOf<TSecondToken>},
    {74, TokenMakerOf<TNowToken>},        {140, TokenMakerOf<TDateValueToken>}, {141, TokenMakerOf<TTimeValueToken>},
    {220, TokenMakerOf<TDays360Token>},   {221, TokenMakerOf<TTodayToken>},     {351, TokenMakerOf<TDateDifToken>},
    {558, TokenMakerOf<TDaysToken>},      {559, TokenMakerOf<TIsoWeekNumToken>},
};

}  // namespace

void functions::RegisterDateTimeTokens() { RegisterTokenMakers(kDateTimeTokens); }
void functions::UnregisterDateTimeTokens() { UnregisterTokenMakers(kDateTimeTokens); }

}  // namespace dzv
