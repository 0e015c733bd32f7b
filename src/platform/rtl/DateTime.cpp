/*
 * Converts between the TDateTime day count and calendar fields, formats values through patterns,
 * and parses short dates. The integral part counts whole days and the fraction is the time of day;
 * for negative values the fraction also counts forward from the start of that day, so decoding
 * goes through ToMilliseconds and encoding follows the sign rule in EncodeDateTime. Calendar days
 * come from era arithmetic over 400-year cycles of 146097 days. DateTimeFormatter decodes the
 * value once and walks a pattern, recursing into the patterns of TFormatSettings. TryStrToDate
 * reads two or three numbers in the order its short date pattern names.
 */
#include "platform/rtl/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace plat {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kUnixEpochDays = 25569;

// Milliseconds since 1899-12-30 00:00, with the fraction taken as an absolute
// time of day on the date named by the integral part.
int64_t ToMilliseconds(TDateTime value) {
  // Example: -1.25 gives whole -1 and frac 0.25, so the result is -86400000 - 21600000 =
  // -108000000 ms, which DecodeDateTime turns into day -1 at 06:00.
  double whole = std::trunc(value);
  double frac = std::fabs(value - whole);
  int64_t ms = Round(frac * kMsPerDay);
  return static_cast<int64_t>(whole) * kMsPerDay + (whole < 0 ? -ms : ms);
}

UString Pad(int64_t v, int width) {
  // Zeros go in front only while the text is shorter than width; longer values are kept whole.
  UString s = IntToStr(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
  return s;
}

// Folds ASCII letters only, so pattern letters match in either case.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithNoCase(UStringView s, size_t at, UStringView what) {
  // A match that would run past the end of s counts as no match.
  if (at + what.size() > s.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (Lower(s[at + i]) != Lower(what[i])) return false;
  return true;
}

class DateTimeFormatter {
 public:
  DateTimeFormatter(TDateTime value, const TFormatSettings& fs) : fs_(fs) {
    d_ = DecodeDateTime(value);
    dow_ = DayOfWeek(value);
  }

  void Append(UStringView format, int depth) {
    // Patterns expand other patterns ('c', 't', 'ddddd'); beyond two levels nothing more is
    // written, so a settings pattern that names itself still ends.
    if (depth > 2) return;
    // Whether an am/pm marker appears decides 12-hour clocks.
    bool twelveHour = HasAmPm(format);
    size_t i = 0;
    bool lastWasHour = false;
    while (i < format.size()) {
      char16_t c = format[i];
      char16_t lc = Lower(c);
      // run counts the same letter repeated in either case: 'MMM' and 'mMm' both give 3.
      size_t run = 1;
      while (i + run < format.size() && Lower(format[i + run]) == lc) ++run;
      switch (lc) {
        case u'"':
        case u'\'': {
          // Quoted text is copied without its quotes. An unclosed quote runs to the end of the
          // pattern, and i then steps past format.size(), which ends the loop.
          size_t end = format.find(c, i + 1);
          if (end == UStringView::npos) end = format.size();
          out_.append(format.substr(i + 1, end - i - 1));
          i = end + 1;
          continue;
        }
        case u'c':
          Append(fs_.ShortDateFormat, depth + 1);
          if (d_.Hour || d_.Minute || d_.Second || d_.MilliSecond) {
            out_ += u' ';
            Append(fs_.LongTimeFormat, depth + 1);
          }
          // Steps one letter, not run, so 'cc' writes the value twice.
          i += 1;
          continue;
        case u'y':
          // For year 1987, 'y' and 'yy' give 87 and three or more y give 1987.
          out_ += run <= 2 ? Pad(d_.Year % 100, 2) : Pad(d_.Year, 4);
          break;
        case u'm':
          // Cases that continue skip the reset at the end of the loop, so lastWasHour survives ':'
          // or a space after the hour: in 'h:mm' the 'mm' means minutes. After any case that ends
          // with break, 'mm' means the month.
          if (lastWasHour && run <= 2) {
            out_ += run == 1 ? IntToStr(d_.Minute) : Pad(d_.Minute, 2);
          } else if (run == 1) {
            out_ += IntToStr(d_.Month);
          } else if (run == 2) {
            out_ += Pad(d_.Month, 2);
          } else if (run == 3) {
            out_ += fs_.ShortMonthNames[d_.Month - 1];
          } else {
            out_ += fs_.LongMonthNames[d_.Month - 1];
          }
          break;
        case u'd':
          // dow_ is 1 for Sunday, so subtracting one indexes the day-name tables from 0.
          if (run == 1) out_ += IntToStr(d_.Day);
          else if (run == 2) out_ += Pad(d_.Day, 2);
          else if (run == 3) out_ += fs_.ShortDayNames[dow_ - 1];
          else if (run == 4) out_ += fs_.LongDayNames[dow_ - 1];
          else if (run == 5) Append(fs_.ShortDateFormat, depth + 1);
          else Append(fs_.LongDateFormat, depth + 1);
          break;
        case u'h': {
          int h = d_.Hour;
          if (twelveHour) {
            // 12-hour clock: hour 0 shows as 12 and hour 13 as 1.
            h %= 12;
            if (h == 0) h = 12;
          }
          out_ += run == 1 ? IntToStr(h) : Pad(h, 2);
          i += run;
          lastWasHour = true;
          continue;
        }
        case u'n':
          out_ += run == 1 ? IntToStr(d_.Minute) : Pad(d_.Minute, 2);
          break;
        case u's':
          out_ += run == 1 ? IntToStr(d_.Second) : Pad(d_.Second, 2);
          break;
        case u'z':
          // 'z' and 'zz' write the bare number; three or more pad it, so 7 ms gives 007.
          out_ += run >= 3 ? Pad(d_.MilliSecond, 3) : IntToStr(d_.MilliSecond);
          break;
        case u't':
          Append(run == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
          break;
        case u'a':
          if (StartsWithNoCase(format, i, u"am/pm")) {
            // The pattern's own letters are written, so 'AM/PM' at 14:00 gives 'PM' and 'am/pm'
            // gives 'pm'.
            out_ += d_.Hour < 12 ? UString(format.substr(i, 2)) : UString(format.substr(i + 3, 2));
            i += 5;
            continue;
          }
          if (StartsWithNoCase(format, i, u"a/p")) {
            // Likewise the pattern's own 'a' or 'p' character is written as it appears.
            out_ += d_.Hour < 12 ? format[i] : format[i + 2];
            i += 3;
            continue;
          }
          if (StartsWithNoCase(format, i, u"ampm")) {
            // Only 'ampm' takes its markers from the settings.
            out_ += d_.Hour < 12 ? fs_.TimeAMString : fs_.TimePMString;
            i += 4;
            continue;
          }
          out_ += c;
          i += 1;
          continue;
        case u'/':
          // Separators come from the settings, not from the pattern.
          out_ += fs_.DateSeparator;
          i += 1;
          continue;
        case u':':
          out_ += fs_.TimeSeparator;
          i += 1;
          continue;
        default:
          out_ += c;
          i += 1;
          continue;
      }
      i += run;
      lastWasHour = false;
    }
  }

  UString Result() { return std::move(out_); }

 private:
  static bool HasAmPm(UStringView f) {
    for (size_t i = 0; i < f.size(); ++i) {
      // Quoted text is skipped, so a marker inside quotes does not switch to a 12-hour clock; an
      // unclosed quote ends the search with false.
      if (f[i] == u'"' || f[i] == u'\'') {
        size_t end = f.find(f[i], i + 1);
        if (end == UStringView::npos) return false;
        i = end;
        continue;
      }
      if (StartsWithNoCase(f, i, u"am/pm") || StartsWithNoCase(f, i, u"a/p") || StartsWithNoCase(f, i, u"ampm")) return true;
    }
    return false;
  }

  const TFormatSettings& fs_;
  TDecodedDateTime d_;
  int dow_;
  UString out_;
};

}  // namespace

const TFormatSettings& TFormatSettings::Invariant() {
  // Built once from default member values and shared by every caller.
  static const TFormatSettings settings;
  return settings;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Returns 0 for a month outside 1 to 12, which makes IsValidDate fail for it.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int milliSecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && milliSecond >= 0 &&
         milliSecond < 1000;
}

int64_t DaysFromCivil(int year, int month, int day) {
  // Years are counted from March so the leap day falls last. For 1970-01-01: y 1969, era 4, yoe
  // 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 + 25569 = 25569.
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kUnixEpochDays;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  // Inverse of DaysFromCivil, with the same shift to March-based years and 400-year eras; day
  // 25569 gives back 1970-01-01.
  int64_t z = days - kUnixEpochDays + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (!IsValidDate(year, month, day)) return false;
  result = static_cast<double>(DaysFromCivil(year, month, day));
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result) {
  if (!IsValidTime(hour, minute, second, milliSecond)) return false;
  // Result is a fraction of a day: 12:00 gives 0.5 and 06:00 gives 0.25.
  result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + milliSecond) / kMsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
  TDateTime r;
  if (!TryEncodeTime(hour, minute, second, milliSecond, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond) {
  TDateTime date = EncodeDate(year, month, day);
  TDateTime time = EncodeTime(hour, minute, second, milliSecond);
  // For negative dates the time is subtracted so the fraction still counts forward from the start
  // of the day, matching ToMilliseconds: day -1 at 06:00 is -1.25.
  return date < 0 ? date - time : date + time;
}

TDecodedDateTime DecodeDateTime(TDateTime value) {
  TDecodedDateTime d;
  int64_t ms = ToMilliseconds(value);
  // Integer division truncates toward zero, so a negative count keeps its day and leaves a
  // negative remainder whose size is the time of day.
  int64_t days = ms / kMsPerDay;
  int64_t timeMs = ms % kMsPerDay;
  if (timeMs < 0) timeMs = -timeMs;
  CivilFromDays(days, d.Year, d.Month, d.Day);
  d.Hour = static_cast<int>(timeMs / 3600000);
  d.Minute = static_cast<int>(timeMs / 60000 % 60);
  d.Second = static_cast<int>(timeMs / 1000 % 60);
  d.MilliSecond = static_cast<int>(timeMs % 1000);
  return d;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  TDecodedDateTime d = DecodeDateTime(value);
  year = d.Year;
  month = d.Month;
  day = d.Day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& milliSecond) {
  TDecodedDateTime d = DecodeDateTime(value);
  hour = d.Hour;
  minute = d.Minute;
  second = d.Second;
  milliSecond = d.MilliSecond;
}

int DayOfWeek(TDateTime value) {
  // Adding 7 after % keeps negative days in range: day -1 gives 5 (Friday, returned as 6), and day
  // 0 gives 6, returned as 7.
  int64_t days = ToMilliseconds(value) / kMsPerDay;
  // Day 0 (1899-12-30) was a Saturday.
  int64_t dow = ((days + 6) % 7 + 7) % 7;  // 0 = Sunday
  return static_cast<int>(dow) + 1;
}

TDateTime Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Milliseconds come from the same time point as t, so the two agree.
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // A leap second reported as 60 is clamped, since EncodeTime rejects it.
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        std::min(local.tm_sec, 59), ms);
}

// Truncation drops the time of day; for non-negative values that is the start of today.
TDateTime Date() { return std::trunc(Now()); }

UString FormatDateTime(UStringView format, TDateTime value, const TFormatSettings& settings) {
  DateTimeFormatter f(value, settings);
  // An empty pattern formats as 'c': the short date, plus the long time when the time is not
  // midnight.
  f.Append(format.empty() ? UStringView(u"c") : format, 0);
  return f.Result();
}

namespace {

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// By the first of day, month, year (or era year) the pattern names.
DateOrder DateOrderOf(UStringView pattern) {
  // The first letter among e, y, m and d decides; a pattern with none of them is read as month
  // first.
  for (char16_t c : pattern) {
    switch (Lower(c)) {
      case u'e':
      case u'y': return DateOrder::YearMonthDay;
      case u'm': return DateOrder::MonthDayYear;
      case u'd': return DateOrder::DayMonthYear;
      default: break;
    }
  }
  return DateOrder::MonthDayYear;
}

// Years written with one or two digits land in this many years before the
// current one and the rest of its century window.
constexpr int kTwoDigitYearWindow = 50;

class DateScanner {
 public:
  explicit DateScanner(UStringView text) : text_(text) {}

  bool Number(int& value, size_t& digits) {
    SkipBlanks();
    const size_t start = pos_;
    // Reading stops once the value reaches 1000: '12345' reads 1234 and leaves the '5' behind,
    // which later fails the parse. Leading zeros do not count toward the limit.
    value = 0;
    // Four digits' worth at most: no date part goes beyond 9999.
    while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9' && value < 1000)
      value = value * 10 + (text_[pos_++] - u'0');
    digits = pos_ - start;
    return digits > 0;
  }

  bool Char(char16_t c) {
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == u' ') ++pos_;
  }

  UStringView text_;
  size_t pos_ = 0;
};

}  // namespace

bool TryStrToDate(UStringView text, TDateTime& value, const TFormatSettings& settings) {
  // value is 0 on every failure.
  value = 0;
  const DateOrder order = DateOrderOf(settings.ShortDateFormat);
  DateScanner scan(text);
  int n1 = 0, n2 = 0, n3 = 0;
  size_t l1 = 0, l2 = 0, l3 = 0;
  if (!scan.Number(n1, l1) || !scan.Char(settings.DateSeparator) || !scan.Number(n2, l2)) return false;
  int currentYear = 0, currentMonth = 0, currentDay = 0;
  // Two-part dates take the current year, and the current year also anchors the two-digit window.
  DecodeDate(Date(), currentYear, currentMonth, currentDay);
  int year = currentYear, month = 0, day = 0;
  if (scan.Char(settings.DateSeparator)) {
    if (!scan.Number(n3, l3)) return false;
    size_t yearDigits = l3;
    switch (order) {
      case DateOrder::MonthDayYear:
        year = n3;
        month = n1;
        day = n2;
        break;
      case DateOrder::DayMonthYear:
        year = n3;
        month = n2;
        day = n1;
        break;
      case DateOrder::YearMonthDay:
        year = n1;
        month = n2;
        day = n3;
        yearDigits = l1;
        break;
    }
    // The digit count, not the value, decides: '05' is widened and '0005' stays year 5. If the
    // current year were 2030, centuryBase is 1980 and the base 1900, so '45' gives 1945, below
    // 1980, and becomes 2045, while '85' gives 1985.
    if (yearDigits <= 2) {
      const int centuryBase = currentYear - kTwoDigitYearWindow;
      year += centuryBase / 100 * 100;
      if (year < centuryBase) year += 100;
    }
    // One trailing separator after the year is allowed.
    scan.Char(settings.DateSeparator);
  } else {
    const bool dayFirst = order == DateOrder::DayMonthYear;
    // Without a year only day-first patterns put the day first; year-first patterns read month,
    // then day.
    day = dayFirst ? n1 : n2;
    month = dayFirst ? n2 : n1;
  }
  // Anything left over other than spaces fails the parse.
  if (!scan.AtEnd()) return false;
  TDateTime v = 0;
  // Out-of-range parts, such as month 13 or 31 February, fail here.
  if (!TryEncodeDate(year, month, day, v)) return false;
  value = v;
  return true;
}

}  // namespace plat
