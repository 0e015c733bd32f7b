#pragma once
// The date and time worksheet functions: building dates and times from
// their parts, taking serials apart, date differences, the 360-day count,
// and the current date and time read from a clock that tests can replace.

#include <functional>

#include "engine/core/FormulaValue.h"
#include "platform/rtl/DateTime.h"

namespace dzv {

// Where NOW and TODAY read the local date and time; an empty function
// restores the machine's clock.
using TDateTimeClock = std::function<plat::TDateTime()>;
void SetDateTimeClock(TDateTimeClock clock);

// 12 x (years) + (months) from start to end, one less when end's day comes
// before start's day.
int32_t WholeMonthsBetween(plat::TDateTime end, plat::TDateTime start);
// DATEDIF of two serials in the date system and a unit text.
TFormulaValue DateDifCompute(const plat::UString& unit, bool dates1904, double end, double start);
// WEEKDAY of a serial with a type of 1 to 3.
TFormulaValue WeekDayNumber(int32_t type, bool dates1904, double serial);

namespace functions {
void RegisterDateTimeTokens();
void UnregisterDateTimeTokens();
}  // namespace functions

}  // namespace dzv
