#pragma once
// TDateTime: days since 1899-12-30 as a double, the time of day in the
// fraction. Before day 0 the integral part counts days back and the fraction
// still adds the time: -1.25 is 1899-12-29 06:00.

#include <array>
#include <cstdint>

#include "platform/rtl/UString.h"

namespace plat {

using TDateTime = double;

struct TFormatSettings {
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  char16_t ListSeparator = u',';
  UString CurrencyString = u"$";
  uint8_t CurrencyFormat = 0;
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;
  UString ShortDateFormat = u"M/d/yyyy";
  UString LongDateFormat = u"dddd, MMMM d, yyyy";
  UString ShortTimeFormat = u"h:mm AMPM";
  UString LongTimeFormat = u"h:mm:ss AMPM";
  UString TimeAMString = u"AM";
  UString TimePMString = u"PM";
  std::array<UString, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                          u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<UString, 12> LongMonthNames{u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                         u"July",    u"August",   u"September", u"October", u"November", u"December"};
  std::array<UString, 7> ShortDayNames{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  std::array<UString, 7> LongDayNames{u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

  // The settings of an English (United States) system, which the program
  // uses unless a caller injects others; never read from the machine.
  static const TFormatSettings& Invariant();
};

struct TDecodedDateTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int milliSecond);

// Days since 1899-12-30 of a civil date (proleptic Gregorian), unchecked.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

// Throws EConvertError "Invalid argument to date encode" / "...time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result);

TDecodedDateTime DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& milliSecond);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

TDateTime Now();
TDateTime Date();

// FormatDateTime patterns: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt am/pm a/p ampm / : 'literal' "literal".
// 'm' right after an hour is minutes.
UString FormatDateTime(UStringView format, TDateTime value,
                       const TFormatSettings& settings = TFormatSettings::Invariant());

// The date reading: two or three numbers separated by the settings' date
// separator, blanks allowed around each, in the order of day, month and year
// that the short date pattern begins with (year first: year, month, day; day
// first: day, month, year; otherwise month, day, year). Two numbers are a day
// and a month of the current year; a year of one or two digits falls into
// the hundred years that begin fifty years before the current one. A
// trailing separator may follow. Dates only: a time part, a month name or
// any other text makes the whole unreadable. Value is 0 when it is false.
bool TryStrToDate(UStringView text, TDateTime& value, const TFormatSettings& settings);

}  // namespace plat
