/*
 * Reads text as date-times and formats date-times as text. The lenient reader tries lists of
 * patterns, choosing the date list from the order of day, month and year in the short date
 * pattern. The exact reader tries only the caller's formats. For each try a Matcher walks one or
 * two patterns over the text and fills a Fields record, which BuildValue then checks and turns
 * into a value. The pattern lists belong to an engine module, and the module must be started
 * before any parse reaches them.
 */
#include "engine/core/DateTimeText.h"

#include <array>
#include <cmath>

#include "engine/core/DateSerials.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/EngineModule.h"
#include "engine/core/StrUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace dzv {
namespace {

using plat::UString;
using plat::UStringView;

// Raised or returned for empty text and when every try fails.
constexpr const char* kNotValid = "String was not recognized as a valid DateTime.";

// The parser's view of a settings record.
struct DateTimeFormatInfo {
  UString DatePattern, DatePattern2, AMDesignator, PMDesignator, TimeSeparator, DateSeparator;
  std::array<UString, 12> LongMonthNames, ShortMonthNames;
  std::array<UString, 7> LongDayNames, ShortDayNames;
};

// Each separator becomes a one-character string, so Literal matches exactly that character and
// TimeSeparator[0] can always be read.
DateTimeFormatInfo InfoOf(const plat::TFormatSettings& s) {
  DateTimeFormatInfo i;
  i.DatePattern = i.DatePattern2 = s.ShortDateFormat;
  i.AMDesignator = s.TimeAMString;
  i.PMDesignator = s.TimePMString;
  i.TimeSeparator = UString(1, s.TimeSeparator);
  i.DateSeparator = UString(1, s.DateSeparator);
  i.LongMonthNames = s.LongMonthNames;
  i.ShortMonthNames = s.ShortMonthNames;
  i.LongDayNames = s.LongDayNames;
  i.ShortDayNames = s.ShortDayNames;
  return i;
}

using FormatList = std::vector<UString>;

// Copies the head and appends the tail, so the Ymd, Dmy and Mdy lists all begin with the five
// YmdHead entries.
FormatList Join(const FormatList& head, std::initializer_list<const char16_t*> tail) {
  FormatList l = head;
  for (const char16_t* f : tail) l.emplace_back(f);
  return l;
}

// The pattern lists, built at start-up. Which date list a text is tried
// with first follows the order of day, month and year in the short date
// pattern.
struct TDatePatterns {
  // Lenient matching also accepts this record's month and day names alongside the settings' own.
  DateTimeFormatInfo Invariant = InfoOf(GetInvariantFormatSettings().Active());
  FormatList YmdHead = {u"yyyy/M/dT", u"M/yyyy/dT", u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/MMMM/d",
                        u"yyyy/d/MMM"};
  FormatList Ydm = {u"yyyy/M/dT",   u"M/yyyy/dT",  u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"yyyy/d/MMMM",
                    u"yyyy/MMM/d",  u"d/MMMM/yyyy", u"MMM/d/yyyy", u"d/yyyy/MMMM", u"MMM/yyyy/d",
                    u"yy/d/M"};
  FormatList Ymd = Join(YmdHead, {u"MMMM/d/yyyy", u"d/MMM/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM", u"yy/MMMM/d",
                                  u"yy/d/MMM", u"MMM/yy/d"});
  FormatList Dmy = Join(YmdHead, {u"d/MMMM/yyyy", u"MMM/d/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM", u"d/MMMM/yy",
                                  u"yy/MMM/d", u"d/yy/MMM", u"yy/d/MMM", u"MMM/d/yy", u"MMM/yy/d"});
  FormatList Mdy = Join(YmdHead, {u"MMMM/d/yyyy", u"d/MMM/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM", u"MMMM/d/yy",
                                  u"MMM/yy/d", u"d/MMM/yy", u"yy/MMM/d", u"d/yy/MMM", u"yy/d/MMM"});
  // Used when the short date pattern lacks day, month or year, or orders them in a way none of the
  // other lists covers.
  FormatList Other = {u"yyyy/M/dT", u"yyyy/M/d",  u"M/yyyy/dT", u"M/yyyy/d", u"yyyy'\u5E74'M'\u6708'd'\u65E5'",
                      u"yyyy'-'M'-'dT", u"yyyy'-'M'-'d"};
  // Each entry is tried alone, followed by a partial or full date, or after a date pattern that
  // leaves text over.
  FormatList Times = {u"H:m:s.fff zzz", u"H:m:s.fffffffzzz", u"H:m:s.fffffff", u"H:m:s.ffffff",
                      u"H:m:s.ffffffzzz", u"H:m:s.fffff",    u"H:m:s.ffff",    u"H:m:s.fff",
                      u"H:m:s.ff",        u"H:m:s.f",        u"H:m:s tt zzz",  u"H:m:szzz",
                      u"H:m:s",           u"H:mzzz",         u"H:m",           u"H tt",
                      u"H'\u6642'm'\u5206's'\u79D2'"};
};
// Null until the module's start function runs; its stop function resets it.
std::unique_ptr<TDatePatterns> patterns;

const TDatePatterns& Patterns() { return StartedObject(patterns, DateTimePatternsModule); }

const DateTimeFormatInfo& InvariantInfo() { return Patterns().Invariant; }

// The first positions of d, M (or m) and y pick the list. For example, "dd/MM/yyyy" gives d 0, M
// 3, y 6, which is day before month before year, so Dmy is chosen.
const FormatList& DateFormatListFor(const DateTimeFormatInfo& info) {
  const TDatePatterns& l = Patterns();
  const UString& p = info.DatePattern;
  const size_t d = p.find(u'd');
  size_t m = p.find(u'M');
  if (m == UString::npos) m = p.find(u'm');
  const size_t y = p.find(u'y');
  if (d == UString::npos || m == UString::npos || y == UString::npos) return l.Other;
  if (y < d && d < m) return l.Ydm;
  if (y < m && m < d) return l.Ymd;
  if (d < m && m < y) return l.Dmy;
  if (m < d && d < y) return l.Mdy;
  return l.Other;
}

const FormatList& TimeFormats() { return Patterns().Times; }

// Day-before-month patterns get day-month forms, any other pattern month-day forms; the year-month
// form ends both lists.
FormatList PartialDateFormats(const DateTimeFormatInfo& info) {
  const size_t d = info.DatePattern.find(u'd');
  size_t m = info.DatePattern.find(u'M');
  if (m == UString::npos) m = info.DatePattern.find(u'm');
  if (d != UString::npos && m != UString::npos && d < m) return {u"d/MMMM", u"MMM/yy", u"yyyy/MMMM"};
  return {u"MMMM/d", u"d/MMM", u"yyyy/MMMM"};
}

// Folds ASCII letters only, so non-ASCII names match only in the same case.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// The fields read so far.
struct Fields {
  // A value of -1 means the field was not read; BuildValue supplies the defaults.
  int day = -1, month = -1, year = -1, hour = -1, minute = -1, second = -1;
  double fraction = 0;
  int designator = 0;  // 1 AM, 2 PM
  int dayOfWeek = -1;  // 0 Sunday
  // Set by a 24-hour H run, so that strict building can reject a designator that disagrees with
  // the hour.
  bool hourFromH = false;
  // Minutes east are positive; BuildValue subtracts them.
  int tzMinutes = 0;
  bool hasTz = false;
};

// Partial means the patterns matched but text is left over at a word or number boundary, so the
// caller may try a longer combination.
enum class Outcome { Ok, Fail, Partial };

// One try over the text with one or two patterns. pos_ only moves forward, except where ReadZone
// backs up. f_ collects fields across both patterns, so day, month, year and hour read by the
// first pattern make the second one fail if it reads them again.
class Matcher {
 public:
  Matcher(UStringView text, const DateTimeFormatInfo& info, bool strict, int32_t styles)
      : text_(text), info_(info), strict_(strict), styles_(styles) {}

  // The second pattern starts where the first stopped. For example, if yyyy reads four digits of
  // "20001", the remaining 1 continues the number, so the result is Fail rather than Partial.
  Outcome Run(UStringView first, UStringView second) {
    Outcome o = MatchFormat(first);
    if (o != Outcome::Ok) return o;
    if (AtEnd()) return Outcome::Ok;
    if (!second.empty()) {
      o = MatchFormat(second);
      if (o != Outcome::Ok) return o;
      if (AtEnd()) return Outcome::Ok;
    }
    // Text is left over: worth a longer combination unless it goes on with
    // the number or word just read.
    const char16_t next = text_[pos_];
    const char16_t prev = pos_ > 0 ? text_[pos_ - 1] : u' ';
    const bool continues = (CharIsDigit(prev) && CharIsDigit(next)) || (CharIsLetter(prev) && CharIsLetter(next));
    return continues ? Outcome::Fail : Outcome::Partial;
  }

  const Fields& Result() const { return f_; }

 private:
  // In lenient mode, trailing blanks, a zone word, AM/PM or a day name are consumed first, so they
  // never count as leftover text.
  bool AtEnd() {
    if (!strict_) SkipLenient();
    return pos_ >= text_.size();
  }

  // Runs of one repeated character (quotes excepted) go to MatchRun as one unit, and MatchRun
  // moves i past what it used. Text ending early succeeds only when the rest of the pattern is
  // optional. skippedBlank_ is reset for each run so that '/' sees only the blanks skipped just
  // before it.
  Outcome MatchFormat(UStringView fmt) {
    size_t i = 0;
    while (i < fmt.size()) {
      skippedBlank_ = false;
      if (!strict_) SkipLenient();
      if (pos_ >= text_.size()) return RestIsOptional(fmt.substr(i)) ? Outcome::Ok : Outcome::Fail;
      const char16_t c = fmt[i];
      size_t n = 1;
      while (i + n < fmt.size() && fmt[i + n] == c && c != u'\'' && c != u'"') ++n;
      if (!MatchRun(fmt, i, c, n)) return Outcome::Fail;
    }
    return Outcome::Ok;
  }

  // Only fraction, time-zone and end-of-date parts may be missing at the end.
  static bool RestIsOptional(UStringView rest) {
    // Fraction F runs, a K zone, blanks, a ".F" pair and a final T may be missing. For example,
    // "yyyy-MM-ddTHH:mmK" on text ending after the minutes leaves "K", which is optional, so the
    // match succeeds.
    for (size_t i = 0; i < rest.size(); ++i) {
      const char16_t c = rest[i];
      if (c == u'F' || c == u'K' || c == u' ') continue;
      if (c == u'.' && i + 1 < rest.size() && rest[i + 1] == u'F') continue;
      if (c == u'T' && i + 1 == rest.size()) continue;
      return false;
    }
    return true;
  }

  // Repeats until a pass consumes nothing: blanks and commas, a standalone "GMT" or "Z" (without
  // setting hasTz), the first designator and the first day name.
  void SkipLenient() {
    bool progress = true;
    while (progress && pos_ < text_.size()) {
      progress = false;
      while (pos_ < text_.size() && (CharIsWhiteSpace(text_[pos_]) || text_[pos_] == u',')) {
        ++pos_;
        progress = skippedBlank_ = true;
      }
      if (pos_ >= text_.size()) break;
      for (UStringView zone : {UStringView(u"GMT"), UStringView(u"Z")}) {
        if (StartsWithIgnoreCase(zone) && !LetterAt(pos_ + zone.size())) {
          pos_ += zone.size();
          progress = true;
          break;
        }
      }
      if (f_.designator == 0 && ReadDesignator(false)) progress = true;
      int dow = -1;
      if (f_.dayOfWeek < 0 && ReadName(info_.LongDayNames, InvariantInfo().LongDayNames, info_.ShortDayNames,
                                       InvariantInfo().ShortDayNames, dow)) {
        f_.dayOfWeek = dow;
        progress = true;
      }
    }
  }

  bool LetterAt(size_t p) const { return p < text_.size() && CharIsLetter(text_[p]); }

  bool StartsWithIgnoreCase(UStringView s) const {
    // An empty string never matches, so empty designators or names can never be consumed.
    if (s.empty() || text_.size() - pos_ < s.size()) return false;
    for (size_t k = 0; k < s.size(); ++k)
      if (Upper(text_[pos_ + k]) != Upper(s[k])) return false;
    return true;
  }

  // Greedy up to maxDigits; with fewer than minDigits the position is left unchanged and false is
  // returned. The flexible-digits style widens every field to 1 to 9 digits.
  bool ReadDigits(size_t minDigits, size_t maxDigits, int64_t& value, size_t* count = nullptr) {
    if (styles_ & DtsAllowFlexibleDigits) {
      minDigits = 1;
      maxDigits = 9;
    }
    size_t k = 0;
    value = 0;
    while (k < maxDigits && pos_ + k < text_.size() && IsAsciiDigit(text_[pos_ + k])) {
      value = value * 10 + (text_[pos_ + k] - u'0');
      ++k;
    }
    if (k < minDigits) return false;
    pos_ += k;
    if (count) *count = k;
    return true;
  }

  // A name of a list, searched from its last entry; lenient mode also tries
  // the English names, the longer candidate first.
  bool ReadNameList(const std::array<UString, 12>* own12, const std::array<UString, 12>* inv12,
                    const std::array<UString, 7>* own7, const std::array<UString, 7>* inv7, int& index) {
    const size_t n = own12 ? 12 : 7;
    for (size_t k = n; k-- > 0;) {
      UStringView a = own12 ? UStringView((*own12)[k]) : UStringView((*own7)[k]);
      // In strict mode the partner is an empty view, which never matches.
      UStringView b = strict_ ? UStringView() : (own12 ? UStringView((*inv12)[k]) : UStringView((*inv7)[k]));
      // The longer of the two candidates is tried first.
      if (b.size() > a.size()) std::swap(a, b);
      for (UStringView cand : {a, b}) {
        if (StartsWithIgnoreCase(cand)) {
          pos_ += cand.size();
          index = static_cast<int>(k);
          return true;
        }
      }
    }
    return false;
  }

  // Long names are tried before short ones, so a long name is consumed whole and not just its
  // short prefix.
  bool ReadName(const std::array<UString, 7>& ownLong, const std::array<UString, 7>& invLong,
                const std::array<UString, 7>& ownShort, const std::array<UString, 7>& invShort, int& index) {
    return ReadNameList(nullptr, nullptr, &ownLong, &invLong, index) ||
           ReadNameList(nullptr, nullptr, &ownShort, &invShort, index);
  }

  bool ReadMonthName(bool shortFirst, int& month) {
    const auto& inv = InvariantInfo();
    int index = -1;
    // An MMM run tries short names first, other runs long names first; strict mode tries only the
    // first list.
    const bool ok = shortFirst ? (ReadNameList(&info_.ShortMonthNames, &inv.ShortMonthNames, nullptr, nullptr, index) ||
                                  (!strict_ && ReadNameList(&info_.LongMonthNames, &inv.LongMonthNames, nullptr, nullptr, index)))
                               : (ReadNameList(&info_.LongMonthNames, &inv.LongMonthNames, nullptr, nullptr, index) ||
                                  (!strict_ && ReadNameList(&info_.ShortMonthNames, &inv.ShortMonthNames, nullptr, nullptr, index)));
    if (ok) month = index + 1;
    return ok;
  }

  // Tries the settings' own designators, then (lenient only) plain "AM"/"PM", each not followed by
  // a letter. A forced read, coming from a t run, counts as AM without consuming text when the
  // settings have no AM designator and no letter follows.
  bool ReadDesignator(bool forced) {
    auto tryOne = [&](UStringView s, int which) {
      if (StartsWithIgnoreCase(s) && !LetterAt(pos_ + s.size())) {
        pos_ += s.size();
        f_.designator = which;
        return true;
      }
      return false;
    };
    if (tryOne(info_.AMDesignator, 1) || tryOne(info_.PMDesignator, 2)) return true;
    if (!strict_ && (tryOne(u"AM", 1) || tryOne(u"PM", 2))) return true;
    if (forced && info_.AMDesignator.empty() && !LetterAt(pos_)) {
      f_.designator = 1;
      return true;
    }
    return false;
  }

  // Accepts "Z" or a sign, 1 to 2 hour digits up to 14, then an optional separator and two minute
  // digits up to 59. For example, "+05:30" gives 330 and "-3" gives -180. Bad hours restore the
  // position to the sign; bad minutes fall back to 0 and leave the position after the hours.
  bool ReadZone() {
    if (pos_ < text_.size() && Upper(text_[pos_]) == u'Z') {
      ++pos_;
      f_.hasTz = true;
      return true;
    }
    if (pos_ >= text_.size() || (text_[pos_] != u'+' && text_[pos_] != u'-')) return false;
    const int sign = text_[pos_] == u'-' ? -1 : 1;
    const size_t start = pos_++;
    int64_t hours = 0, minutes = 0;
    size_t digits = 0;
    if (!ReadDigits(1, 2, hours, &digits) || hours > 14) {
      pos_ = start;
      return false;
    }
    const size_t beforeMinutes = pos_;
    if (pos_ < text_.size() && (text_[pos_] == info_.TimeSeparator[0] || text_[pos_] == u':')) ++pos_;
    if (!ReadDigits(2, 2, minutes) || minutes > 59) {
      pos_ = beforeMinutes;
      minutes = 0;
    }
    f_.hasTz = true;
    f_.tzMinutes = sign * static_cast<int>(hours * 60 + minutes);
    return true;
  }

  bool Literal(UStringView s) {
    if (!StartsWithIgnoreCase(s)) return false;
    pos_ += s.size();
    return true;
  }

  bool MatchRun(UStringView fmt, size_t& i, char16_t c, size_t n) {
    const size_t runEnd = i + n;
    int64_t v = 0;
    // In strict mode a run of two or more needs two digits, so strict "dd" rejects "5" while
    // lenient "dd" accepts it.
    const size_t fixed = (n >= 2 && strict_) ? 2 : 1;
    switch (c) {
      case u'd':
        i = runEnd;
        if (n >= 3) {
          int dow = -1;
          if (!ReadName(info_.LongDayNames, InvariantInfo().LongDayNames, info_.ShortDayNames,
                        InvariantInfo().ShortDayNames, dow))
            return false;
          f_.dayOfWeek = dow;
          return true;
        }
        // Only 1 to 31 is checked here; BuildValue checks the day against the month's length.
        if (f_.day >= 0 || !ReadDigits(fixed, 2, v) || v < 1 || v > 31) return false;
        f_.day = static_cast<int>(v);
        return true;
      case u'M': {
        i = runEnd;
        int month = -1;
        // Three or more M read a name; lenient mode falls back to digits, and a single lenient M
        // may still read a name.
        if (n >= 3) {
          if (!ReadMonthName(n == 3, month)) {
            if (strict_ || !ReadDigits(1, 2, v)) return false;
            month = static_cast<int>(v);
          }
        } else if (ReadDigits(fixed, 2, v)) {
          month = static_cast<int>(v);
        } else if (strict_ || n != 1 || !ReadMonthName(false, month)) {
          return false;
        }
        if (month < 1 || month > 12 || f_.month >= 0) return false;
        f_.month = month;
        return true;
      }
      case u'y':
        i = runEnd;
        if (f_.year >= 0) return false;
        // Two-digit years below 30 go to the 2000s and others to the 1900s, so 29 gives 2029 and
        // 30 gives 1930.
        if (n <= 2) {
          if (!ReadDigits(fixed, 2, v)) return false;
          f_.year = static_cast<int>(v < 30 ? v + 2000 : v + 1900);
        } else {
          if (!ReadDigits(strict_ ? 4 : 3, 4, v)) return false;
          f_.year = static_cast<int>(v);
        }
        return true;
      case u'H':
      case u'h':
        i = runEnd;
        if (f_.hour >= 0 || !ReadDigits(fixed, 2, v)) return false;
        if (c == u'H') {
          if (v > 23) return false;
          f_.hourFromH = true;
        } else {
          // Twelve-hour 12 is stored as 0 so that a PM designator can add 12 later.
          if (v < 1 || v > 12) return false;
          if (v == 12) v = 0;
        }
        f_.hour = static_cast<int>(v);
        return true;
      case u'm':
      case u's':
        i = runEnd;
        // A second minute or second overwrites the first rather than failing.
        if (!ReadDigits(fixed, 2, v) || v > 59) return false;
        (c == u'm' ? f_.minute : f_.second) = static_cast<int>(v);
        return true;
      case u'f':
      case u'F': {
        i = runEnd;
        // f runs need that many digits (at most 7), F runs need none. For example, "fff" on "1234"
        // reads 123, giving 0.123, and the 4 is skipped.
        const size_t want = n > 7 ? 7 : n;
        size_t got = 0;
        if (!ReadDigits(c == u'f' ? want : 0, want, v, &got)) return false;
        f_.fraction = got ? static_cast<double>(v) / std::pow(10.0, static_cast<double>(got)) : 0;
        while (pos_ < text_.size() && IsAsciiDigit(text_[pos_])) ++pos_;
        return true;
      }
      case u't':
        i = runEnd;
        // Succeeds at once when SkipLenient already read a designator.
        return f_.designator != 0 || ReadDesignator(true);
      case u'z':
        i = runEnd;
        return ReadZone();
      case u'K':
        i = runEnd;
        // K makes the zone optional; z requires one.
        ReadZone();
        return true;
      case u'/':
        i = runEnd;
        if (strict_) return Literal(info_.DateSeparator);
        if (skippedBlank_) return true;
        // The position is still inside the text here, because MatchFormat checked it. Lenient mode
        // takes any single character other than a letter, digit or time separator, or nothing at
        // all when blanks were just skipped.
        if (CharIsLetterOrDigit(text_[pos_]) || text_[pos_] == info_.TimeSeparator[0]) return false;
        ++pos_;
        return true;
      case u':':
        i = runEnd;
        if (Literal(info_.TimeSeparator)) return true;
        return !strict_ && Literal(u":");
      case u'.':
        // An optional fraction, read only when the text has a dot followed by a digit.
        if (i + 1 < fmt.size() && fmt[i + 1] == u'F') {
          size_t j = i + 1;
          while (j < fmt.size() && fmt[j] == u'F') ++j;
          const size_t fs = j - i - 1;
          i = j;
          if (pos_ + 1 < text_.size() && text_[pos_] == u'.' && IsAsciiDigit(text_[pos_ + 1])) {
            ++pos_;
            size_t got = 0;
            ReadDigits(1, fs > 7 ? 7 : fs, v, &got);
            f_.fraction = static_cast<double>(v) / std::pow(10.0, static_cast<double>(got));
            while (pos_ < text_.size() && IsAsciiDigit(text_[pos_])) ++pos_;
          }
          return true;
        }
        i = runEnd;
        return Literal(fmt.substr(runEnd - n, n));
      case u'\'':
      case u'"': {
        // A quoted literal runs to the matching quote, or to the end of the pattern when none
        // follows.
        const size_t close = fmt.find(c, i + 1);
        const size_t end = close == UStringView::npos ? fmt.size() : close;
        const UStringView lit = fmt.substr(i + 1, end - i - 1);
        i = close == UStringView::npos ? fmt.size() : close + 1;
        return Literal(lit);
      }
      case u'\\':
        // A trailing backslash with nothing to escape fails.
        if (i + 1 >= fmt.size()) return false;
        i += 2;
        return Literal(fmt.substr(i - 1, 1));
      case u'T':
        i = runEnd;
        // A T inside a pattern must appear in the text, in either case.
        if (runEnd < fmt.size()) return Literal(u"T");
        // The end of a date part: the "T" that may stand before its time
        // part (2019-04-03T10:20) is taken when the text has it.
        if (!strict_) Literal(u"T");
        return true;
      case u' ':
        i = runEnd;
        // In strict mode the blanks must appear literally.
        if (!strict_) return true;  // blanks were skipped already
        return Literal(fmt.substr(runEnd - n, n));
      default:
        i = runEnd;
        // Any other character run must appear literally, compared case-insensitively.
        return Literal(fmt.substr(runEnd - n, n));
    }
  }

  // Views and references only: the text and info must outlive the Matcher.
  UStringView text_;
  const DateTimeFormatInfo& info_;
  bool strict_;
  int32_t styles_;
  size_t pos_ = 0;
  bool skippedBlank_ = false;
  Fields f_;
};

// With no date field the day is today, or day 0 under DtsNoCurrentDateDefault. Otherwise a missing
// year takes the current year and a missing month or day takes 1, and the result must be a real
// calendar day.
bool BuildValue(const Fields& in, bool strict, int32_t styles, plat::TDateTime& value) {
  Fields f = in;
  int year = f.year, month = f.month, day = f.day;
  double dateDays = 0;
  if (year < 0 && month < 0 && day < 0) {
    dateDays = (styles & DtsNoCurrentDateDefault) ? 0 : std::trunc(plat::Date());
  } else {
    int cy = 0, cm = 0, cd = 0;
    plat::DecodeDate(plat::Date(), cy, cm, cd);
    if (year < 0) year = cy;
    if (month < 0) month = 1;
    if (day < 0) day = 1;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > plat::DaysInMonth(year, month))
      return false;
    dateDays = static_cast<double>(plat::DaysFromCivil(year, month, day));
  }
  int hour = f.hour < 0 ? 0 : f.hour;
  // AM turns 12 into 0 and PM adds 12 below 12, so a 12-hour "12" (stored as 0) with PM gives 12.
  // In strict mode, an H hour of 15 with AM fails.
  if (f.designator == 1) {
    if (strict && f.hourFromH && hour > 11) return false;
    if (hour == 12) hour = 0;
  } else if (f.designator == 2) {
    if (strict && f.hourFromH && hour < 12) return false;
    if (hour < 12) hour += 12;
  }
  const int minute = f.minute < 0 ? 0 : f.minute, second = f.second < 0 ? 0 : f.second;
  if (hour > 23 || minute > 59 || second > 59) return false;
  // Fractions above 0.999 are rounded and may reach 1000 ms. Others are truncated with a small
  // epsilon so that 0.123 gives 123, not 122.
  const double ms = f.fraction > 0.999 ? static_cast<double>(plat::Round(f.fraction * 1000))
                                       : std::trunc(f.fraction * 1000 + 1e-9);
  // Checked only when some date field was read; the day name read must agree with the built date.
  if (f.dayOfWeek >= 0 && (year >= 0 || f.year >= 0 || f.month >= 0 || f.day >= 0)) {
    if (plat::DayOfWeek(dateDays) - 1 != f.dayOfWeek) return false;
  }
  const double timeMs = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + ms;
  double linear = dateDays + timeMs / 86400000.0;
  // Moves the value back by the offset, so "+02:00" gives a time two hours earlier.
  if (f.hasTz && f.tzMinutes != 0) linear -= f.tzMinutes / 1440.0;
  // The arithmetic is done on linear days, so the result is mapped back before the range check.
  value = LinearDaysToDateTime(linear);
  return value > -657435.0 && value < 2958466.0;
}

// Each try uses a fresh Matcher. partial reflects only the match outcome, even when building the
// value fails.
bool TryOne(UStringView text, UStringView first, UStringView second, const DateTimeFormatInfo& info, bool strict,
            int32_t styles, plat::TDateTime& value, bool& partial) {
  Matcher m(text, info, strict, styles);
  const Outcome o = m.Run(first, second);
  partial = o == Outcome::Partial;
  return o == Outcome::Ok && BuildValue(m.Result(), strict, styles, value);
}

// Blanks are trimmed only on the sides the styles allow.
UString Trimmed(UStringView text, int32_t styles) {
  size_t b = 0, e = text.size();
  if (styles & DtsAllowLeadingWhite)
    while (b < e && CharIsWhiteSpace(text[b])) ++b;
  if (styles & DtsAllowTrailingWhite)
    while (e > b && CharIsWhiteSpace(text[e - 1])) --e;
  return UString(text.substr(b, e - b));
}

// The lenient reader. Raises EConvertError with its reason when asked to.
bool ParseDateTimeCore(UStringView rawText, const TDudoZovFormatSettings& settings, int32_t styles, bool raise,
                       plat::TDateTime& value) {
  // Failed tries may leave a built value behind in value; it is reset again before the final
  // failure.
  value = kInvalidDateTime;
  const UString text = Trimmed(rawText, styles);
  auto fail = [&](const UString& message) {
    if (raise) throw plat::EConvertError(message);
    return false;
  };
  if (text.empty()) return fail(plat::FromAscii(kNotValid));
  const DateTimeFormatInfo info = InfoOf(settings.Active());
  const FormatList& dates = DateFormatListFor(info);
  bool partial = false, timePartial = false;
  // The first success wins, so the order of the lists decides how ambiguous text is read.
  for (const UString& f : dates) {
    if (TryOne(text, f, {}, info, false, styles, value, partial)) return true;
    if (partial)
      for (const UString& t : TimeFormats())
        if (TryOne(text, f, t, info, false, styles, value, timePartial)) return true;
  }
  const UString& p = info.DatePattern;
  // Partial dates need the short date pattern to order day and month.
  if (p.find(u'd') == UString::npos || (p.find(u'M') == UString::npos && p.find(u'm') == UString::npos))
    return fail(u"Order of month and date is not defined by " + p);
  const FormatList partials = PartialDateFormats(info);
  for (const UString& f : partials)
    if (TryOne(text, f, {}, info, false, styles, value, partial)) return true;
  for (const UString& t : TimeFormats()) {
    if (TryOne(text, t, {}, info, false, styles, value, partial)) return true;
    if (!partial) continue;
    for (const UString& f : partials)
      if (TryOne(text, t, f, info, false, styles, value, timePartial)) return true;
    for (const UString& f : dates)
      if (f.back() != u'T' && TryOne(text, t, f, info, false, styles, value, timePartial)) return true;
  }
  value = kInvalidDateTime;
  return fail(plat::FromAscii(kNotValid));
}

}  // namespace

// Start builds the pattern lists and stop frees them, so references from DateFormatsFor are valid
// only while the module is started.
TEngineModule DateTimePatternsModule{"date and time patterns", [] { patterns = std::make_unique<TDatePatterns>(); },
                                     [] { patterns.reset(); }};

const std::vector<plat::UString>& DateFormatsFor(const TDudoZovFormatSettings& settings) {
  return DateFormatListFor(InfoOf(settings.Active()));
}

plat::TDateTime TextToDateTime(UStringView text, const TDudoZovFormatSettings& settings, int32_t styles) {
  plat::TDateTime v = 0;
  // With raise set, any failure throws EConvertError instead of returning.
  ParseDateTimeCore(text, settings, styles, true, v);
  return v;
}

bool TryTextToDateTime(UStringView text, const TDudoZovFormatSettings& settings, int32_t styles,
                       plat::TDateTime& value) {
  return ParseDateTimeCore(text, settings, styles, false, value);
}

// Strict matching with the caller's formats, each trimmed and skipped when empty. Only a
// whole-text match counts, so a Partial outcome fails that format.
bool TryTextToDateTimeExact(UStringView text, std::span<const UString> formats, const TDudoZovFormatSettings& settings,
                            plat::TDateTime& value, int32_t styles) {
  const DateTimeFormatInfo info = InfoOf(settings.Active());
  const UString trimmedText = Trimmed(text, styles);
  bool partial = false;
  for (const UString& raw : formats) {
    const UString f = plat::Trim(raw);
    if (f.empty()) continue;
    if (TryOne(trimmedText, f, {}, info, true, styles, value, partial)) return true;
  }
  value = kInvalidDateTime;
  return false;
}

plat::TDateTime StrToDateTimeCulture(UStringView text, int32_t kind) {
  // Without a current-date default, time-only text lands on day 0.
  return TextToDateTime(text, FormatSettingsForKind(kind), DtsNoCurrentDateDefault);
}

bool TryStrToDateTimeCurrent(UStringView text, plat::TDateTime& value) {
  return TryTextToDateTime(text, GetFormatSettings(), DtsNoCurrentDateDefault, value);
}

bool TryStrToDateTimeExactCurrent(UStringView text, std::span<const UString> formats, plat::TDateTime& value) {
  return TryTextToDateTimeExact(text, formats, GetFormatSettings(), value, DtsNoCurrentDateDefault);
}

const std::vector<UString>& Iso8601Formats() {
  // Built on first use. Longer fractions come first, and K makes the zone optional. For example,
  // text with three fraction digits fails the first four entries and matches the fifth.
  static const std::vector<UString> l = {
      u"yyyy-MM-ddTHH:mm:ss.fffffffK", u"yyyy-MM-ddTHH:mm:ss.ffffffK", u"yyyy-MM-ddTHH:mm:ss.fffffK",
      u"yyyy-MM-ddTHH:mm:ss.ffffK",    u"yyyy-MM-ddTHH:mm:ss.fffK",    u"yyyy-MM-ddTHH:mm:ss.ffK",
      u"yyyy-MM-ddTHH:mm:ss.fK",       u"yyyy-MM-ddTHH:mm:ssK",        u"yyyy-MM-ddTHH:mmK",
      u"yyyy-MM-dd"};
  return l;
}

plat::TDateTime ParseIso8601(UStringView text) {
  plat::TDateTime v = 0;
  // Uses the invariant settings, so the result does not depend on the current locale.
  if (!TryTextToDateTimeExact(text, Iso8601Formats(), GetInvariantFormatSettings(), v, DtsNoCurrentDateDefault))
    throw plat::Exception(u"Can't parse the ISO8601 Date \"" + UString(text) + u"\"");
  return v;
}

UString DateToShortText(const TDudoZovFormatSettings& settings, plat::TDateTime value) {
  return plat::FormatDateTime(settings.Active().ShortDateFormat, value, settings.Active());
}

UString TimeToShortText(const TDudoZovFormatSettings& settings, plat::TDateTime value) {
  return plat::FormatDateTime(settings.Active().ShortTimeFormat, value, settings.Active());
}

// The Z is written as literal text; the value is not shifted to any zone.
UString DateTimeToIsoText(plat::TDateTime value) {
  return plat::FormatDateTime(u"yyyy\"-\"mm\"-\"dd\"T\"hh\":\"nn\":\"ss\"Z\"", value,
                              GetInvariantFormatSettings().Active());
}

}  // namespace dzv
