/*
 * Turns a cell value and a spreadsheet number-format string into display text, a colour and layout
 * hints. FormatCore cleans the format, takes a formula's result as the value, and lets
 * TFormatSections split the format at its semicolons and pick a section by condition or sign. A
 * SectionRenderer then walks that section once, passing brackets, literals, date and time runs and
 * number masks to its helpers. It builds its text with noncharacter markers, which TakeMarkers
 * turns into TAdaptativeFormats hints. The TDzvNumberFormat methods wrap FormatCore with the
 * workbook's hide-zero and 1904-date settings, and BestFraction supplies fractions for slash
 * masks.
 */
#include "engine/core/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DateSerials.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/LocaleCultures.h"
#include "engine/core/NumberText.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/Math.h"

namespace dzv {
namespace {

using plat::UString;
using plat::UStringView;

// While a section renders, layout hints travel inside the text as
// noncharacters, which no file or user text may carry: a width blank is
// kWidthOpen, the text whose width it takes, kWidthClose; a fill character
// is preceded by kFillMark. They are taken out when the text is complete.
constexpr char16_t kWidthOpen = 0xFDD0, kWidthClose = 0xFDD1, kFillMark = 0xFDD2;

// "_)" becomes kWidthOpen, ")", kWidthClose; TakeMarkers later turns those three characters into
// one space and records ")" as the character whose width it takes.
UString WidthBlank(UStringView of) { return UString(1, kWidthOpen) + UString(of) + kWidthClose; }

// Lets Sanitize skip its replacing loop when the format or value holds no marker at all.
bool HasMarkerChars(UStringView s) {
  for (char16_t c : s)
    if (c == kWidthOpen || c == kWidthClose || c == kFillMark) return true;
  return false;
}

// Blank when only blanks (width blanks included) were written.
bool IsBlankText(UStringView s) {
  // Text inside a width hint names the character a blank stands for, not text that is shown. So
  // the output of a "?" placeholder (open, "0", close) counts as blank, and so does an empty
  // string.
  bool inWidth = false;
  for (char16_t c : s) {
    if (c == kWidthOpen) inWidth = true;
    else if (c == kWidthClose) inWidth = false;
    else if (!inWidth && c != u' ') return false;
  }
  return true;
}

// Takes the markers out, filling the hints; without hints wanted, only cleans.
UString TakeMarkers(UStringView s, TAdaptativeFormats* hints) {
  UString out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == kWidthOpen) {
      // An open marker with no close takes the rest of the text as its width text; i then reaches
      // the end and the loop stops.
      const size_t close = s.find(kWidthClose, i + 1);
      const size_t end = close == UStringView::npos ? s.size() : close;
      // Passes SetChar the text the blank stands for and the index in the cleaned output where its
      // single space goes.
      if (hints) hints->SetChar(UString(s.substr(i + 1, end - i - 1)), static_cast<int32_t>(out.size()));
      out += u' ';
      i = end;
    } else if (c == kFillMark) {
      // The mark writes nothing; the fill character that follows it is copied by the next step, at
      // the index recorded here.
      if (hints) hints->FillPosition = static_cast<int32_t>(out.size());
    } else if (c != kWidthClose) {
      out += c;
    }
  }
  return out;
}

// Only ASCII letters change, one character for one, so an uppercased copy keeps the same indexes
// as its source.
char16_t Up(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
UString UpperAscii(UStringView s) {
  UString r(s);
  for (char16_t& c : r) c = Up(c);
  return r;
}
bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#' || c == u'?'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The magnitude is padded and the minus is put in front, so -5 with width 2 gives "-05", not
// "0-5".
UString PadNumber(int64_t v, size_t width) {
  UString s = plat::IntToStr(v < 0 ? -v : v);
  if (s.size() < width) s.insert(0, width - s.size(), u'0');
  return v < 0 ? u"-" + s : s;
}

// The section's general text: 15 significant digits, and a "+" on a
// positive exponent as other spreadsheets show it (1E+16).
UString GeneralText(double v, const plat::TFormatSettings& fs) { return plat::FloatToStrGeneralSignedExp(15, 0, fs, v); }

// ok is false when no "]" follows the "["; end is then meaningless.
struct Bracket {
  bool ok = false;
  size_t end = 0;  // index of "]"
};
// The last (up to) four hexadecimal digits of a locale code's identifier.
bool ParseLocaleId(UStringView id, uint32_t& lcid) {
  // A longer id keeps only its tail, so "10409" is read as "0409".
  if (id.size() > 4) id = id.substr(id.size() - 4);
  if (id.empty()) return false;
  lcid = 0;
  for (char16_t c : id) {
    int d = -1;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    if (d < 0) return false;
    // Hexadecimal accumulation: "409" gives 4*256 + 0*16 + 9 = 1033.
    lcid = lcid * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// Brackets do not nest: the first "]" after the opening one closes it.
Bracket FindBracket(UStringView s, size_t open) {
  const size_t close = s.find(u']', open + 1);
  return close == UStringView::npos ? Bracket{} : Bracket{true, close};
}

// Renders one section for one value. It appends to out_ and sets flags (date, time, zero shown,
// failure) as it goes, and never resets them, so each instance serves a single render.
class SectionRenderer {
 public:
  // up_ is an uppercased copy that is matched case-insensitively at the same indexes as sec_.
  // color_ and plain_ are references and must outlive the renderer. settings_ starts at the active
  // settings.
  SectionRenderer(UStringView section, double x, bool suppressMinus, bool dates1904, INumberFormatWorkbook* wb,
                  TUIColor& color, const UString& plainText)
      : sec_(section), up_(UpperAscii(section)), x_(x), suppressMinus_(suppressMinus), dates1904_(dates1904),
        wb_(wb), color_(color), plain_(plainText), settings_(&GetFormatSettings().Active()) {}

  bool HasDate() const { return hasDate_; }
  bool HasTime() const { return hasTime_; }

  UString RenderNumber() {
    size_t pos = ReadColor();
    // Read over the whole section before any hour is written, because in "h:mm AM/PM" the hour
    // comes before the designator and must already be on the 12-hour clock.
    hasAmPm_ = up_.find(u"AM/PM") != UString::npos || up_.find(u"A/P") != UString::npos;
    bool stopped = false;
    while (pos < sec_.size() && !failed_) {
      const size_t before = pos;
      // The order matters. Locale and Elapsed must see "[$" and "[h]" before OtherBracket would
      // skip them as plain brackets. Literal takes single characters before DateTimeRun gathers a
      // run. If a date failed inside these, failed_ ends the loop below.
      if (Locale(pos) || Elapsed(pos) || OtherBracket(pos) || Literal(pos) || DateTimeRun(pos)) continue;
      if (failed_) break;
      // Once a date or time code has been seen, placeholders are no longer read as a number mask.
      if (!hasDate_ && !hasTime_ && Number(pos)) continue;
      if (sec_[pos] == u'@') {
        out_ += plain_;
        textInserted_ = true;
        ++pos;
        continue;
      }
      // General writes |x| in general form, and displaysZero_ is cleared so the minus follows only
      // the section's own suppress flag.
      if (up_.compare(pos, 7, u"GENERAL") == 0) {
        out_ += GeneralText(std::fabs(x_), fs());
        displaysZero_ = false;
        pos += 7;
        continue;
      }
      // No branch used the character: the whole output is replaced by the general text of |x| and
      // rendering stops.
      if (pos == before) {
        out_ = GeneralText(std::fabs(x_), fs());
        stopped = true;
        break;
      }
    }
    // A failure text or the general fallback goes back without a minus.
    if (failed_ || stopped) return out_;
    bool suppress;
    // The minus rules. A section that inserts text never shows one. With 1900 dates a negative
    // date has already failed and an elapsed count writes its own minus, so none is added; with
    // 1904 dates one is added unless suppressed. A number whose shown digits are all zero shows
    // none, so -0.001 with "0.00" gives "0.00".
    if (textInserted_)
      suppress = true;
    else if (hasDate_ || hasTime_)
      suppress = !dates1904_ || suppressMinus_;
    else if (displaysZero_)
      suppress = true;
    else
      suppress = suppressMinus_;
    // The sign goes before everything written, so -5 with "$0" gives "-$5".
    if (!suppress && x_ < 0) out_.insert(out_.begin(), u'-');
    return out_;
  }

  // For the text section: each "@" writes the value's text. The first character that no bracket or
  // literal step takes writes the value's text once and ends rendering, dropping the rest of the
  // section.
  UString RenderText() {
    size_t pos = ReadColor();
    while (pos < sec_.size()) {
      if (Locale(pos) || OtherBracket(pos) || Literal(pos)) continue;
      if (sec_[pos] == u'@') {
        out_ += plain_;
        ++pos;
        continue;
      }
      out_ += plain_;
      break;
    }
    return out_;
  }

  // The colour of a leading bracket, and the position after it.
  size_t ReadColor() {
    if (sec_.empty() || sec_[0] != u'[') return 0;
    const Bracket b = FindBracket(sec_, 0);
    if (!b.ok) return 0;
    // The name between the brackets, uppercased, so "[Red]" and "[RED]" match alike.
    const UString name = up_.substr(1, b.end - 1);
    static const std::pair<const char16_t*, uint32_t> kNamed[] = {
        {u"BLACK", 0xFF000000}, {u"CYAN", 0xFF00FFFF}, {u"BLUE", 0xFF0000FF},  {u"GREEN", 0xFF008000},
        {u"MAGENTA", 0xFFFF00FF}, {u"RED", 0xFFFF0000}, {u"WHITE", 0xFFFFFFFF}, {u"YELLOW", 0xFFFFFF00}};
    for (const auto& [n, argb] : kNamed)
      if (name == n) {
        color_ = TUIColor::FromArgb(argb);
        return b.end + 1;
      }
    // "[ColorN]" with one to three digits. Only N from 1 to 56, with a workbook, takes that
    // palette colour; any other name returns 0, leaving the bracket to the main loop, which skips
    // it.
    if (name.size() > 5 && name.size() <= 8 && name.compare(0, 5, u"COLOR") == 0) {
      int32_t n = 0;
      for (size_t i = 5; i < name.size(); ++i) {
        if (!IsDigit(name[i])) return 0;
        n = n * 10 + (name[i] - u'0');
      }
      if (wb_ && n >= 1 && n <= 56) {
        color_ = wb_->GetPaletteColor(n);
        return b.end + 1;
      }
    }
    return 0;
  }

 private:
  // "[$text-lcid]": the currency text is written; the locale part is read
  // and left alone (the user's settings stay in force).
  bool Locale(size_t& pos, bool quoteInto = false) {
    // Needs "[$" and at least two characters after it.
    if (up_.compare(pos, 2, u"[$") != 0 || sec_.size() - pos < 4) return false;
    const Bracket b = FindBracket(sec_, pos);
    const size_t end = b.ok ? b.end : sec_.size();
    // The currency text runs from after "[$" to the first "-", or to the bracket's end when there
    // is no dash.
    size_t stop = pos + 2;
    while (stop < end && sec_[stop] != u'-') ++stop;
    const size_t open = pos;
    pos = b.ok ? end + 1 : sec_.size();
    // Unclosed: with a "-" the currency text is still written, without one
    // nothing is; the locale is never switched.
    if (!b.ok && stop == end) return true;
    const UString currency(sec_.substr(open + 2, stop - open - 2));
    // Inside a date run the currency becomes a literal token, so it is written in its place among
    // the date parts.
    if (quoteInto)
      pending_.push_back(Token{Token::Lit, 0, currency});
    else
      out_ += currency;
    // Only a closed bracket that has a dash switches the culture, e.g. "[$-409]".
    if (b.ok && stop < end) SwitchLocale(sec_.substr(stop + 1, end - stop - 1));
    return true;
  }

  // The last (up to) four hexadecimal digits name a Windows locale whose
  // month and day names and designators the section then uses.
  void SwitchLocale(UStringView id) {
    uint32_t lcid = 0;
    // An unreadable id or a culture that ApplyCultureNames does not know leaves the settings as
    // they were.
    if (!ParseLocaleId(id, lcid)) return;
    // The copy starts from the settings in force, so a second locale code builds on the first.
    // settings_ then points into localized_, which lives as long as the renderer does.
    auto copy = std::make_unique<plat::TFormatSettings>(fs());
    if (!ApplyCultureNames(lcid, *copy)) return;
    localized_ = std::move(copy);
    settings_ = localized_.get();
  }

  bool OtherBracket(size_t& pos) {
    // A closed bracket that no earlier step used, such as a condition "[>100]" that GetSection has
    // already applied or an unknown colour, writes nothing.
    if (sec_[pos] != u'[') return false;
    const Bracket b = FindBracket(sec_, pos);
    if (!b.ok) {
      // An unclosed bracket: the rest of the section is plain text.
      out_ += sec_.substr(pos);
      pos = sec_.size();
      return true;
    }
    pos = b.end + 1;
    return true;
  }

  bool Literal(size_t& pos) {
    const char16_t c = sec_[pos];
    // These characters print as themselves. Digits 1 to 9 are literal only outside a number mask,
    // since Number takes the rest of the section once it starts.
    static const UStringView kPlain = u" $()!^&'-\u00B4~{}=<>/123456789";
    if (kPlain.find(c) != UStringView::npos) {
      out_ += c;
      ++pos;
      return true;
    }
    switch (c) {
      case u'\\':
      case u'*':
        if (pos + 1 < sec_.size()) {
          // "\x" writes x; "*x" writes the fill mark and then x. A final lone "\" or "*" writes
          // nothing.
          if (c == u'*') out_ += kFillMark;
          out_ += sec_[pos + 1];
          pos += 2;
          // When x is a high surrogate, the low surrogate after it is copied too, so a character
          // outside the BMP stays whole.
          if (pos < sec_.size() && sec_[pos] >= 0xDC00 && sec_[pos] <= 0xDFFF) out_ += sec_[pos++];
        } else {
          ++pos;
        }
        return true;
      case u'_':
        // "_x" writes a blank as wide as x; a trailing "_" gives a plain space.
        out_ += pos + 1 < sec_.size() ? WidthBlank(sec_.substr(pos + 1, 1)) : UString(u" ");
        pos += pos + 1 < sec_.size() ? 2 : 1;
        return true;
      case u'"': {
        const size_t close = sec_.find(u'"', pos + 1);
        const size_t end = close == UStringView::npos ? sec_.size() : close;
        // Quoted text is written as it stands; a missing closing quote makes the text run to the
        // end of the section.
        out_ += sec_.substr(pos + 1, end - pos - 1);
        pos = close == UStringView::npos ? sec_.size() : close + 1;
        return true;
      }
      default: return false;
    }
  }

  // ---- dates and times ----
  struct Token {
    // n is the run length of the code letter (e.g. 4 for "yyyy"), or the number of fraction digits
    // for FracSec; text is used only by Lit.
    enum Kind { Lit, Day, Month, MonthLetter, Year, Hour, Minute, Second, AmPm, AP, FracSec } kind;
    int32_t n;
    UString text;
  };

  // Decides whether an "m" run is minutes. It scans ahead, skipping quoted text and escaped
  // characters, and answers true when a seconds code comes before any other date code or bracket.
  // So "mm:ss" means minutes and "mm/dd" means month; an unclosed quote answers false.
  bool MinutesFollow(size_t from) const {
    for (size_t i = from; i < up_.size(); ++i) {
      const char16_t c = up_[i];
      if (c == u'"') {
        const size_t close = up_.find(u'"', i + 1);
        if (close == UString::npos) return false;
        i = close;
        continue;
      }
      if (c == u'\\') {
        ++i;
        continue;
      }
      if (c == u'S') return true;
      if (c == u'[' || c == u']' || c == u'D' || c == u'M' || c == u'Y' || c == u'H') return false;
    }
    return false;
  }

  bool DateTimeRun(size_t& pos) {
    // The run is gathered as tokens first and written only if it holds at least one code, so a run
    // of plain characters is left for other steps.
    pending_.clear();
    size_t p = pos;
    bool codes = false;
    // An "m" right after "[h]" or after an hour code is minutes, as in "[h]:mm" and "h:mm";
    // minutesMode is reset once a minute is taken.
    bool minutesMode = pos == afterElapsedHours_;
    while (p < sec_.size()) {
      const char16_t c = up_[p];
      // A currency bracket inside the run is kept as a literal token and the run goes on.
      if (up_.compare(p, 2, u"[$") == 0 && sec_.size() - p >= 4) {
        Locale(p, true);
        continue;
      }
      // Any other bracket ends the run, leaving elapsed counts and colours to the main loop.
      if (c == u'[') break;
      // After a code, "." followed by zeros gives fractional seconds with the culture's decimal
      // separator, at most three digits (so "ss.0000" shows three). A "." with no zeros is a
      // literal dot. Either way the run ends here.
      if (c == u'.' && codes) {
        ++p;
        int32_t zeros = 0;
        while (p < sec_.size() && sec_[p] == u'0') {
          ++zeros;
          ++p;
        }
        if (zeros > 0) {
          pending_.push_back(Token{Token::Lit, 0, UString(1, fs().DecimalSeparator)});
          pending_.push_back(Token{Token::FracSec, zeros > 3 ? 3 : zeros, {}});
        } else {
          pending_.push_back(Token{Token::Lit, 0, u"."});
        }
        break;
      }
      // n counts the repeats of the same letter, so "mmmm" is one Month token with n = 4 and
      // "mmmmm" is the first-letter form.
      if (c == u'D' || c == u'Y' || c == u'H' || c == u'S' || c == u'M') {
        // Only a code's run is counted: counting every literal's run again
        // at each of its characters would be quadratic.
        size_t n = 1;
        while (p + n < sec_.size() && up_[p + n] == c) ++n;
        codes = true;
        if (c == u'D') {
          hasDate_ = true;
          pending_.push_back(Token{Token::Day, static_cast<int32_t>(n), {}});
        } else if (c == u'Y') {
          hasDate_ = true;
          pending_.push_back(Token{Token::Year, static_cast<int32_t>(n), {}});
        } else if (c == u'H') {
          hasTime_ = true;
          minutesMode = true;
          pending_.push_back(Token{Token::Hour, static_cast<int32_t>(n), {}});
        } else if (c == u'S') {
          hasTime_ = true;
          pending_.push_back(Token{Token::Second, static_cast<int32_t>(n), {}});
        } else if (minutesMode || (n <= 2 && MinutesFollow(p + n))) {
          hasTime_ = true;
          minutesMode = false;
          pending_.push_back(Token{Token::Minute, static_cast<int32_t>(n), {}});
        } else {
          hasDate_ = true;
          pending_.push_back(Token{n == 5 ? Token::MonthLetter : Token::Month, static_cast<int32_t>(n), {}});
        }
        p += n;
        continue;
      }
      if (up_.compare(p, 5, u"AM/PM") == 0) {
        pending_.push_back(Token{Token::AmPm, 0, {}});
        p += 5;
        continue;
      }
      if (up_.compare(p, 3, u"A/P") == 0) {
        pending_.push_back(Token{Token::AP, 0, {}});
        p += 3;
        continue;
      }
      if (c == u'\\' || c == u'*') {
        if (p + 1 < sec_.size())
          pending_.push_back(Token{Token::Lit, 0, (c == u'*' ? UString(1, kFillMark) : UString()) + sec_[p + 1]});
        p += 2;
        continue;
      }
      if (c == u'_') {
        pending_.push_back(Token{Token::Lit, 0, p + 1 < sec_.size() ? WidthBlank(sec_.substr(p + 1, 1)) : UString(u" ")});
        p += 2;
        continue;
      }
      if (c == u'"') {
        const size_t close = sec_.find(u'"', p + 1);
        const size_t end = close == UStringView::npos ? sec_.size() : close;
        pending_.push_back(Token{Token::Lit, 0, UString(sec_.substr(p + 1, end - p - 1))});
        p = close == UStringView::npos ? sec_.size() : close + 1;
        continue;
      }
      // Inside a run, "/" and ":" become the culture's date and time separators; elsewhere "/"
      // prints as itself.
      if (c == u'/') {
        pending_.push_back(Token{Token::Lit, 0, UString(1, fs().DateSeparator)});
      } else if (c == u':') {
        pending_.push_back(Token{Token::Lit, 0, UString(1, fs().TimeSeparator)});
      } else {
        pending_.push_back(Token{Token::Lit, 0, UString(1, sec_[p])});
      }
      ++p;
    }
    // Without a code nothing is written and pos is left alone, so the next steps get these
    // characters back.
    if (!codes) {
      pending_.clear();
      return false;
    }
    WriteDateTime();
    pos = p;
    return true;
  }

  void WriteDateTime() {
    double serial = x_;
    // Negative serials have a date only with 1904 dates, where the absolute value is shown and
    // RenderNumber adds the minus; with 1900 dates the section fails.
    if (serial < 0) {
      if (!dates1904_) return Fail();
      serial = -serial;
    }
    plat::TDateTime t = 0;
    if (!TrySerialToDateTime(dates1904_, t, serial)) return Fail();
    const double linear = DateTimeToLinearDays(t);
    const double day = std::floor(linear);
    // The time is rounded to the millisecond before it is split. A fraction of 0.99999999 rounds
    // to 86400000 ms, which carries into the next day below and shows 00:00:00.
    const int64_t msOfDay = plat::Round((linear - day) * 86400000.0);
    int y = 0, mo = 0, d = 0;
    plat::CivilFromDays(static_cast<int64_t>(day) + msOfDay / 86400000, y, mo, d);
    const int64_t ms = msOfDay % 86400000;
    const int hour = static_cast<int>(ms / 3600000), minute = static_cast<int>(ms / 60000 % 60),
              second = static_cast<int>(ms / 1000 % 60);
    // Made zero-based to index the day-name arrays.
    const int dow = plat::DayOfWeek(static_cast<double>(plat::DaysFromCivil(y, mo, d))) - 1;
    // An empty designator in the settings falls back to "AM" or "PM".
    const UString am = fs().TimeAMString.empty() ? UString(u"AM") : fs().TimeAMString;
    const UString pm = fs().TimePMString.empty() ? UString(u"PM") : fs().TimePMString;
    for (const Token& tk : pending_) {
      switch (tk.kind) {
        case Token::Lit: out_ += tk.text; break;
        case Token::Day:
          if (tk.n == 1) out_ += plat::IntToStr(d);
          else if (tk.n == 2) out_ += PadNumber(d, 2);
          else if (tk.n == 3) out_ += fs().ShortDayNames[static_cast<size_t>(dow)];
          else out_ += fs().LongDayNames[static_cast<size_t>(dow)];
          break;
        case Token::Month:
          if (tk.n == 1) out_ += plat::IntToStr(mo);
          else if (tk.n == 2) out_ += PadNumber(mo, 2);
          else if (tk.n == 3) out_ += fs().ShortMonthNames[static_cast<size_t>(mo - 1)];
          else out_ += fs().LongMonthNames[static_cast<size_t>(mo - 1)];
          break;
        // "mmmmm" shows only the first letter of the long month name.
        case Token::MonthLetter: out_ += fs().LongMonthNames[static_cast<size_t>(mo - 1)].substr(0, 1); break;
        // "y" and "yy" give the last two digits (2024 gives "24"); longer runs give four digits.
        case Token::Year: out_ += tk.n <= 2 ? PadNumber(y % 100, 2) : PadNumber(y, 4); break;
        case Token::Hour: {
          int h = hour;
          // With AM/PM or A/P anywhere in the section the hour is on the 12-hour clock: 0 shows
          // 12, 13 shows 1.
          if (hasAmPm_) h = h % 12 == 0 ? 12 : h % 12;
          out_ += tk.n == 1 ? plat::IntToStr(h) : PadNumber(h, 2);
          break;
        }
        case Token::Minute: out_ += tk.n == 1 ? plat::IntToStr(minute) : PadNumber(minute, 2); break;
        case Token::Second: out_ += tk.n == 1 ? plat::IntToStr(second) : PadNumber(second, 2); break;
        case Token::AmPm: out_ += hour < 12 ? am : pm; break;
        case Token::AP: out_ += (hour < 12 ? am : pm).substr(0, 1); break;
        case Token::FracSec: {
          // From the millisecond-rounded time, so that the seconds shown and
          // their fraction agree (89.9999999 s shows 30.00, not 29.99 or 30.99).
          const double frac = static_cast<double>(ms % 1000) / 1000.0;
          const int64_t digits = plat::Round(frac * std::pow(10.0, tk.n));
          // The cap keeps the digits within n places: 999 ms with n = 2 rounds to 100 and is held
          // at 99.
          out_ += PadNumber(std::min<int64_t>(digits, static_cast<int64_t>(std::pow(10.0, tk.n)) - 1), static_cast<size_t>(tk.n));
          break;
        }
      }
    }
  }

  // "[h]", "[mm]", "[sss]" and the like (one letter repeated) write the whole count of hours,
  // minutes or seconds in x days. The bracket's letter count is the zero-pad width.
  bool Elapsed(size_t& pos) {
    if (sec_[pos] != u'[') return false;
    const Bracket b = FindBracket(sec_, pos);
    if (!b.ok || b.end == pos + 1) return false;
    const char16_t c = up_[pos + 1];
    if (c != u'H' && c != u'M' && c != u'S') return false;
    for (size_t i = pos + 1; i < b.end; ++i)
      if (up_[i] != c) return false;
    // Units per day: 1.5 days with "[h]" gives 36.
    const double scale = c == u'H' ? 24 : (c == u'M' ? 1440 : 86400);
    double v = x_ * scale;
    double mag = std::fabs(v);
    // A count of units past what a whole number holds has no text.
    if (!(mag < 0x1p63)) {
      FailNum();
      pos = b.end + 1;
      return true;
    }
    if (c != u'S') {
      const double bumped = mag + 1.0 / 86400;
      // The time of day as the date and time codes write it: rounded to the
      // millisecond, then cut to whole seconds.
      const double dayFrac = std::fabs(x_) - std::floor(std::fabs(x_));
      const int64_t secs = plat::Round(dayFrac * 86400000.0) / 1000;
      const bool lowerShowsZero = c == u'H' ? (secs / 60 % 60) == 0 : (secs % 60) == 0;
      // A count just short of a whole unit moves up when the lower unit shows 0. With x =
      // 1.49999999999 and "[h]:mm", mag is 35.99999999976 and the rounded time is 12:00:00 (0
      // minutes), so 36 is shown rather than 35 beside ":00".
      if (std::floor(bumped) != std::floor(mag) && lowerShowsZero) mag = bumped;
    }
    const int64_t whole = static_cast<int64_t>(std::trunc(mag));
    // With 1900 dates the count carries its own minus here; with 1904 dates the magnitude is
    // written and RenderNumber adds the minus.
    const bool negative = v < 0 && !dates1904_;
    out_ += PadNumber(negative ? -whole : whole, b.end - pos - 1);
    hasTime_ = true;
    pos = b.end + 1;
    // Marks the position after "[h]", so that an "m" run starting there is read as minutes.
    if (c == u'H') afterElapsedHours_ = pos;
    return true;
  }

  // ---- numbers ----
  struct Mask {
    // Lit is literal text, Ph a placeholder (ch is its character), Point the decimal point, and
    // ExpLetter the "E" of "E+" or "E-".
    enum Kind { Lit, Ph, Point, ExpLetter } kind;
    char16_t ch;
    UString text;
    int part;  // 0 mantissa, 1 exponent, 2 denominator
  };

  bool Number(size_t& pos);
  void Fail() {
    // The failure text replaces all that was written, and failed_ stops the main loop.
    out_ = kNoSectionText;
    failed_ = true;
  }
  void FailNum() {
    out_ = u"#NUM!";
    failed_ = true;
  }

  UStringView sec_;
  UString up_;
  double x_;
  bool suppressMinus_, dates1904_;
  INumberFormatWorkbook* wb_;
  // A colour bracket writes straight into the caller's variable.
  TUIColor& color_;
  const UString& plain_;
  // The settings in force: the current ones until a locale code gives the
  // section a copy with the culture's names.
  std::unique_ptr<plat::TFormatSettings> localized_;
  const plat::TFormatSettings* settings_;
  const plat::TFormatSettings& fs() const { return *settings_; }
  UString out_;
  bool textInserted_ = false, displaysZero_ = true, hasDate_ = false, hasTime_ = false, hasAmPm_ = false;
  bool failed_ = false;
  // SIZE_MAX stands for no elapsed-hours bracket yet.
  size_t afterElapsedHours_ = SIZE_MAX;
  std::vector<Token> pending_;
};

// The text of integer placeholder i (in mask order, of count) for the
// digits of an integer: its own digit, or "0", a blank or nothing when the
// number has no digit there; the first placeholder also takes the digits
// that have no placeholder of their own.
UString IntegerPlaceholder(size_t i, const std::vector<char16_t>& phs, const std::string& digits, bool grouping,
                           char16_t sep) {
  UString r;
  const int64_t count = static_cast<int64_t>(phs.size());
  const int64_t len = static_cast<int64_t>(digits.size());
  // The separator goes after a digit whose place, counted from the units as 0, is a positive
  // multiple of 3. Digits "1234567" get separators after places 6 and 3: "1,234,567".
  auto groupAfter = [&](int64_t place) {
    if (grouping && place > 0 && place % 3 == 0 && sep != 0) r += sep;
  };
  // Overflow digits: with 2 placeholders and digits "12345", placeholder 0 first writes "123"
  // (grouped as "12,3"), then its own "4"; placeholder 1 writes "5", giving "12,345".
  if (i == 0)
    for (int64_t place = len - 1; place >= count; --place) {
      r += static_cast<char16_t>(digits[static_cast<size_t>(len - 1 - place)]);
      groupAfter(place);
    }
  const int64_t place = count - 1 - static_cast<int64_t>(i);
  const char16_t ph = phs[i];
  // Past the number's digits a "0" writes a zero, a "?" a blank as wide as a zero, and a "#"
  // nothing. Callers pass "" for zero, so 0 with "#" writes nothing.
  if (place < len) {
    r += static_cast<char16_t>(digits[static_cast<size_t>(len - 1 - place)]);
    groupAfter(place);
  } else if (ph == u'0') {
    r += u'0';
    groupAfter(place);
  } else if (ph == u'?') {
    r += WidthBlank(u"0");
  }
  return r;
}

// All integer placeholders at once (they stand together).
UString FillInteger(const std::vector<char16_t>& phs, const std::string& digits, bool grouping, char16_t sep) {
  // With no integer placeholders, as in ".00", every digit is written, grouped alike.
  UString r;
  if (phs.empty()) {
    for (size_t i = 0; i < digits.size(); ++i) {
      r += static_cast<char16_t>(digits[i]);
      const size_t place = digits.size() - 1 - i;
      if (grouping && place > 0 && place % 3 == 0 && sep != 0) r += sep;
    }
    return r;
  }
  for (size_t i = 0; i < phs.size(); ++i) r += IntegerPlaceholder(i, phs, digits, grouping, sep);
  return r;
}

bool SectionRenderer::Number(size_t& pos) {
  const UStringView rest = sec_.substr(pos);
  bool any = false;
  // A placeholder anywhere in the rest sends the whole rest through this mask; without one the
  // main loop keeps going.
  for (char16_t c : rest) any = any || IsPlaceholder(c);
  if (!any) return false;

  // 1. The mask.
  std::vector<Mask> mask;
  int percent = 0;
  bool grouping = false, slash = false, exponent = false, expMinusOnly = false;
  double fixedDen = -1;
  struct Comma {
    size_t maskIndex;
    bool group;
  };
  std::vector<Comma> commas;
  bool pointSeen[2] = {false, false};
  // The character before the run of commas the last comma read belongs to:
  // a run of commas is looked through once, not once for each of them.
  size_t lastComma = UStringView::npos;
  char16_t beforeCommas = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char16_t c = rest[i];
    const int part = exponent ? 1 : (slash ? 2 : 0);
    // A currency bracket becomes its text up to the "-"; the locale is not applied inside a
    // number.
    if (c == u'[' && i + 1 < rest.size() && rest[i + 1] == u'$') {
      const size_t close = rest.find(u']', i);
      const size_t end = close == UStringView::npos ? rest.size() : close;
      size_t stop = i + 2;
      while (stop < end && rest[stop] != u'-') ++stop;
      mask.push_back(Mask{Mask::Lit, 0, UString(rest.substr(i + 2, stop - i - 2)), part});
      i = end;
      continue;
    }
    // Digits right after the fraction bar, before any denominator placeholder, are a fixed
    // denominator of up to 15 digits: "# ?/16" always writes sixteenths.
    if (slash && !exponent && c >= u'1' && c <= u'9' && fixedDen < 0) {
      bool denPh = false;
      for (const Mask& m : mask) denPh = denPh || (m.kind == Mask::Ph && m.part == 2);
      if (!denPh) {
        double d = 0;
        size_t k = 0;
        while (i < rest.size() && IsDigit(rest[i]) && k < 15) d = d * 10 + (rest[i++] - u'0'), ++k;
        // Steps back onto the last digit, since the for loop advances i again.
        --i;
        fixedDen = d;
        continue;
      }
    }
    if (IsPlaceholder(c)) {
      mask.push_back(Mask{Mask::Ph, c, {}, part});
      continue;
    }
    switch (c) {
      case u'%':
        ++percent;
        mask.push_back(Mask{Mask::Lit, 0, u"%", part});
        continue;
      case u',': {
        // A comma at the very start of the section, or right after an ASCII letter, is literal
        // text.
        const bool first = pos + i == 0;
        // The character before a run of commas is looked up only at the run's first comma and kept
        // for the rest of the run.
        if (lastComma == UStringView::npos || lastComma + 1 != i) {
          beforeCommas = 0;
          for (size_t k = i; k-- > 0;)
            if (rest[k] != u',') {
              beforeCommas = rest[k];
              break;
            }
        }
        lastComma = i;
        const char16_t prevNonComma = beforeCommas;
        if (first || (i > 0 && IsAsciiLetter(rest[i - 1]))) {
          mask.push_back(Mask{Mask::Lit, 0, u",", part});
        } else {
          const bool nextPh = i + 1 < rest.size() && IsPlaceholder(rest[i + 1]);
          // A comma between placeholders, as in "#,##0", turns on grouping; any other comma is a
          // scaling candidate, judged below.
          commas.push_back(Comma{mask.size(), nextPh && IsPlaceholder(prevNonComma)});
        }
        continue;
      }
      case u'.':
        // The first "." of the mantissa (or of the denominator, which shares its flag) and the
        // first of the exponent are decimal points; later dots print as the culture's separator.
        if (!pointSeen[part == 1 ? 1 : 0]) {
          pointSeen[part == 1 ? 1 : 0] = true;
          mask.push_back(Mask{Mask::Point, 0, {}, part});
        } else {
          mask.push_back(Mask{Mask::Lit, 0, UString(1, fs().DecimalSeparator), part});
        }
        continue;
      case u'/':
        mask.push_back(Mask{Mask::Lit, 0, u"/", part});
        // Only the first slash gets ch "/", which marks it as the fraction bar that the fraction
        // step searches for; later slashes are plain text.
        if (!slash) {
          slash = true;
          mask.back().kind = Mask::Lit;
          mask.back().ch = u'/';
        }
        continue;
      case u'E':
      case u'e':
        // "E+" or "E-" starts the exponent, and "E-" shows only a minus. A trailing "E" is
        // dropped, and any other E is text.
        if (!exponent && !slash && i + 1 < rest.size() && (rest[i + 1] == u'+' || rest[i + 1] == u'-')) {
          exponent = true;
          expMinusOnly = rest[i + 1] == u'-';
          mask.push_back(Mask{Mask::ExpLetter, c, UString(1, c), 1});
          ++i;
          continue;
        }
        if (i + 1 == rest.size()) continue;
        mask.push_back(Mask{Mask::Lit, 0, UString(1, c), part});
        continue;
      case u'\\':
      case u'*':
        if (i + 1 < rest.size())
          mask.push_back(Mask{Mask::Lit, 0, (c == u'*' ? UString(1, kFillMark) : UString()) + rest[++i], part});
        continue;
      case u'_':
        mask.push_back(Mask{Mask::Lit, 0, i + 1 < rest.size() ? WidthBlank(rest.substr(i + 1, 1)) : UString(u" "), part});
        ++i;
        continue;
      case u'"': {
        const size_t close = rest.find(u'"', i + 1);
        const size_t end = close == UStringView::npos ? rest.size() : close;
        mask.push_back(Mask{Mask::Lit, 0, UString(rest.substr(i + 1, end - i - 1)), part});
        i = end;
        continue;
      }
      default: mask.push_back(Mask{Mask::Lit, 0, UString(1, c), part});
    }
  }
  // The mask took the whole rest of the section.
  pos = sec_.size();

  // 2. Scaling and grouping.
  double v = std::fabs(x_) * std::pow(100.0, percent);
  size_t lastMantissaPh = 0;
  for (size_t k = 0; k < mask.size(); ++k)
    if (mask[k].kind == Mask::Ph && mask[k].part == 0) lastMantissaPh = k + 1;
  // From the last comma back: each scaling comma after the last mantissa placeholder divides by
  // 1000, until a grouping comma is met. "#,##0,," with 1234567890 divides by 1e6 and groups:
  // "1,235".
  for (size_t k = commas.size(); k-- > 0;) {
    if (commas[k].group) {
      grouping = true;
      break;
    }
    if (commas[k].maskIndex >= lastMantissaPh) v /= 1000;
  }
  // Scientific masks use |x| as it is; percent and commas do not scale it.
  if (exponent) v = std::fabs(x_);
  if (!std::isfinite(v)) {
    FailNum();
    return true;
  }
  const char16_t sep = fs().ThousandSeparator;

  // 3. Fractions.
  bool denPh = false;
  for (const Mask& m : mask) denPh = denPh || (m.kind == Mask::Ph && m.part == 2);
  // A fraction needs a bar with denominator placeholders or a fixed denominator, and no exponent;
  // otherwise the slash is just text below.
  if (slash && (denPh || fixedDen > 0) && !exponent) {
    // Placeholder groups before the slash: the last is the numerator.
    std::vector<std::vector<size_t>> groups;
    bool inGroup = false;
    size_t slashIndex = 0;
    for (size_t k = 0; k < mask.size(); ++k) {
      if (mask[k].kind == Mask::Lit && mask[k].ch == u'/') {
        slashIndex = k;
        break;
      }
      if (mask[k].kind == Mask::Ph) {
        if (!inGroup) groups.emplace_back();
        groups.back().push_back(k);
        inGroup = true;
      } else {
        inGroup = false;
      }
    }
    // Every placeholder group but the last before the bar forms the integer part; "# ?/?" has "#"
    // as the integer and "?" as the numerator.
    const bool hasInteger = groups.size() >= 2;
    double I = 0, N = 0, D = 1;
    if (fixedDen > 0) {
      D = fixedDen;
      if (hasInteger) {
        I = std::floor(v);
        N = MathRound((v - I) * D);
        // A numerator that rounds up to the denominator carries: 2.99 with "# ?/4" gives I = 2 and
        // N = round(3.96) = 4, then 3 and 0.
        if (N >= D) I += 1, N -= D;
      } else {
        N = MathRound(v * D);
      }
    } else {
      int denCount = 0;
      for (const Mask& m : mask) denCount += m.kind == Mask::Ph && m.part == 2;
      const double maxDen = std::pow(10.0, denCount) - 1;
      const double f = hasInteger ? v - std::floor(v) : v;
      if (hasInteger) I = std::floor(v);
      BestFraction(f, maxDen, N, D);
      // A fraction that rounds to a whole carries into the integer part.
      if (hasInteger && N >= D && D > 0) I += std::floor(N / D), N = std::fmod(N, D);
    }
    auto placeholdersOf = [&](size_t from, size_t to) {
      std::vector<char16_t> phs;
      for (size_t k = from; k < to; ++k)
        if (mask[k].kind == Mask::Ph) phs.push_back(mask[k].ch);
      return phs;
    };
    auto digitsOf = [](double value) {
      std::string s = plat::ShownFixedDigits(value, 0);
      // Zero has no digits, so the placeholders decide: "?" a blank, "0" a zero, "#" nothing.
      if (s == "0") s.clear();
      return s;
    };
    UString r;
    const size_t numStart = groups.empty() ? 0 : groups.back().front();
    UString numText = FillInteger(placeholdersOf(numStart, slashIndex), digitsOf(N), false, 0);
    // Without an integer part the numerator is never blank: it writes "0" instead.
    if (!hasInteger && IsBlankText(numText)) numText = u"0";
    // A blank numerator (a whole value under an integer part) drops the bar and the denominator,
    // keeping only the literals after them.
    const bool numBlank = IsBlankText(numText);
    size_t k = 0;
    if (hasInteger) {
      const size_t intEnd = groups[groups.size() - 2].back() + 1;
      // Literals before the first placeholder group are written as they stand.
      for (; k < groups.front().front(); ++k) r += mask[k].text;
      UString intText = FillInteger(placeholdersOf(groups.front().front(), intEnd), digitsOf(I), grouping, sep);
      // Some digit is always shown: a blank integer part beside a blanked
      // fraction (0, or 0.125 as "# ?/4") writes "0".
      if ((x_ == 0 || numBlank) && IsBlankText(intText)) intText = u"0";
      r += intText;
      for (k = intEnd; k < numStart; ++k)
        if (mask[k].kind == Mask::Lit) r += mask[k].text;
    } else {
      for (; k < numStart; ++k) r += mask[k].text;
    }
    r += numText;
    if (!numBlank) {
      r += u"/";
      // A fixed denominator follows the literals right after the bar and is written as a whole
      // number.
      if (fixedDen > 0) {
        for (k = slashIndex + 1; k < mask.size() && mask[k].kind == Mask::Lit; ++k) r += mask[k].text;
        r += plat::IntToStr(static_cast<int64_t>(D));
      } else {
        const std::string dd = digitsOf(D);
        std::vector<char16_t> phs = placeholdersOf(slashIndex + 1, mask.size());
        UString den = plat::FromAscii(dd);
        UString tail;
        for (size_t i = dd.size(); i < phs.size(); ++i) {
          if (phs[i] == u'0') den.insert(0, 1, u'0');
          if (phs[i] == u'?') tail += WidthBlank(u"0");
        }
        r += den + tail;
      }
    }
    for (k = slashIndex + 1; k < mask.size(); ++k) {
      bool afterDen = true;
      // Only literals after the last placeholder (trailing text) are written; literals among the
      // denominator placeholders are dropped.
      for (size_t j = k; j < mask.size(); ++j) afterDen = afterDen && mask[j].kind != Mask::Ph;
      if (afterDen && mask[k].kind == Mask::Lit && k > slashIndex + 1) r += mask[k].text;
    }
    // Any nonzero value lets the minus show, even when the fraction shows only a blank or zero.
    if (v != 0) displaysZero_ = false;
    out_ += r;
    return true;
  }

  // 4. Plain and scientific numbers.
  // Each mask entry's role: 0 integer placeholder, 1 decimal, 2 exponent, -1 other.
  std::vector<char16_t> intPh, decPh, expPh;
  std::vector<int> role(mask.size(), -1);
  bool mantissaPoint = false;
  for (size_t k = 0; k < mask.size(); ++k) {
    const Mask& m = mask[k];
    // Mantissa placeholders after the first point are decimals; placeholders in the exponent part
    // have role 2.
    if (m.kind == Mask::Point && m.part != 1) mantissaPoint = true;
    if (m.kind != Mask::Ph) continue;
    if (m.part == 1) {
      role[k] = 2;
      expPh.push_back(m.ch);
    } else if (mantissaPoint) {
      role[k] = 1;
      decPh.push_back(m.ch);
    } else {
      role[k] = 0;
      intPh.push_back(m.ch);
    }
  }
  int64_t e = 0;
  double mantissa = v;
  // At most 15 decimal digits are produced; further decimal placeholders are filled by their kind.
  const int decimals = static_cast<int>(std::min<size_t>(decPh.size(), 15));
  if (exponent) {
    // The exponent is a multiple of the integer placeholder count. With "##0.0E+0", n = 3, and
    // 12345 gives e = 3 and mantissa 12.345, shown "12.3E+3".
    const int n = std::max<int>(static_cast<int>(intPh.size()), 1);
    auto scale = [&](double value) {
      const double L = value == 0 ? 0 : std::log10(value);
      e = static_cast<int64_t>(std::floor(L / n)) * n;
      // Below 1E-300 the power itself would lose digits or become 0 (the
      // subnormals down to 5E-324): the value is raised into the normal
      // range first.
      mantissa = e < -300 ? value * std::pow(10.0, static_cast<double>(-300 - e)) / 1e-300
                          : value / std::pow(10.0, static_cast<double>(e));
    };
    scale(v);
    // Rounding may carry the mantissa to the next power: normalise again.
    const std::string shown = plat::ShownFixedDigits(mantissa, decimals);
    // Carry from rounding: 9.96 with "0.0E+0" shows "10.0", whose two integer digits exceed n = 1,
    // so e becomes 1 and the mantissa 0.996, shown "1.0E+1".
    if (v != 0 && std::min(shown.find('.'), shown.size()) > static_cast<size_t>(n)) {
      e += n;
      mantissa /= std::pow(10.0, n);
    }
  }
  const std::string fixed = plat::ShownFixedDigits(mantissa, decimals);
  const size_t dot = fixed.find('.');
  std::string intDigits = fixed.substr(0, dot);
  std::string decDigits = dot == std::string::npos ? std::string() : fixed.substr(dot + 1);
  // A lone integer 0 is dropped so "#.00" shows ".50"; a "0" placeholder writes it back.
  if (intDigits == "0") intDigits.clear();
  if (fixed.find_first_not_of("0.") != std::string::npos) displaysZero_ = false;
  // Trailing zero decimals fall to their placeholders: 1.5 with "0.0#" renders "1.50" as "1.5".
  size_t significantDec = decDigits.size();
  while (significantDec > 0 && decDigits[significantDec - 1] == '0') --significantDec;
  // A scientific 0 shows its units digit and its decimals; the higher
  // integer places follow their placeholders ("##0.0E+0" gives 0.0E+0).
  const bool forceDigits = exponent && x_ == 0;
  if (forceDigits && !intPh.empty()) intDigits.assign(1, '0');

  UString r;
  bool intWritten = false;
  size_t decIndex = 0, expIndex = 0, intIndex = 0;
  const UString expText = plat::IntToStr(e < 0 ? -e : e);
  for (size_t k = 0; k < mask.size(); ++k) {
    const Mask& m = mask[k];
    switch (m.kind) {
      case Mask::Lit: r += m.text; break;
      case Mask::Point:
        // When the point or the E comes before any integer placeholder (".00"), the integer digits
        // are written here in one go, so 12.5 with ".0" still shows "12.5".
        if (m.part != 1 && !intWritten) {
          r += FillInteger(intPh, intDigits, grouping, sep);
          intWritten = true;
        }
        r += fs().DecimalSeparator;
        break;
      case Mask::ExpLetter:
        if (!intWritten) {
          r += FillInteger(intPh, intDigits, grouping, sep);
          intWritten = true;
        }
        r += m.text;
        // "E+" always shows a sign; "E-" shows only a minus.
        if (e < 0) r += u'-';
        else if (!expMinusOnly) r += u'+';
        break;
      case Mask::Ph:
        if (role[k] == 0) {
          r += IntegerPlaceholder(intIndex++, intPh, intDigits, grouping, sep);
          intWritten = true;
        } else if (role[k] == 1) {
          // Past the 15 digits there are, a forced digit is a 0.
          const size_t i = decIndex++;
          if (i < significantDec) r += static_cast<char16_t>(decDigits[i]);
          else if (forceDigits) r += i < decDigits.size() ? static_cast<char16_t>(decDigits[i]) : u'0';
          else if (m.ch == u'0') r += u'0';
          else if (m.ch == u'?') r += WidthBlank(u"0");
        } else if (expIndex++ == 0) {
          const int64_t pad = static_cast<int64_t>(expPh.size()) - static_cast<int64_t>(expText.size());
          UString t;
          for (int64_t q = 0; q < pad; ++q) {
            const char16_t ph = expPh[static_cast<size_t>(q)];
            if (ph == u'0') t += u'0';
            else if (ph == u'?') t += WidthBlank(u"0");
          }
          r += t + expText;
        }
        break;
    }
  }
  out_ += r;
  return true;
}

UString GeneralNumber(double x) {
  const double a = std::fabs(x);
  // Ten significant digits below 1E10, eleven below 1E11, six otherwise and for infinite or NaN
  // values.
  const int32_t precision = !std::isfinite(x) ? 6 : (a < 1e10 ? 10 : (a < 1e11 ? 11 : 6));
  return plat::FloatToStrGeneralSignedExp(precision, 0, GetFormatSettings().Active(), x);
}

UString GeneralText(const TCellValue& v) {
  switch (v.Kind) {
    case TCellValueKind::Error: return FormulaErrorText(v.GetAsError());
    case TCellValueKind::Boolean: return BoolArgText(v.Number != 0);
    case TCellValueKind::Number: return GeneralNumber(v.Number);
    case TCellValueKind::DateTime:
      // Only the calendar's years 1 to 9999 have a date text.
      if (!(v.Number >= -693593.0 && v.Number < 2958466.0)) return u"#NUM!";
      return v.ToString();
    default: return v.ToString();
  }
}

struct CoreResult {
  TRichString text;
  bool hasDate = false, hasTime = false;
  TAdaptativeFormats hints;
};

// The marker noncharacters cannot come from outside: they become U+FFFD.
UString Sanitize(UStringView s) {
  UString r(s);
  // The value is always copied; characters are replaced only when a marker is found.
  if (HasMarkerChars(r))
    for (char16_t& c : r)
      if (c == kWidthOpen || c == kWidthClose || c == kFillMark) c = 0xFFFD;
  return r;
}

// The current settings, with the names and patterns of the culture that a
// locale code of the section names (the last one that is known).
plat::TFormatSettings SectionCultureSettings(UStringView section) {
  plat::TFormatSettings fs = GetFormatSettings().Active();
  for (size_t pos = section.find(u"[$"); pos != UStringView::npos; pos = section.find(u"[$", pos + 2)) {
    const size_t end = section.find(u']', pos);
    if (end == UStringView::npos) break;
    // The dash is searched from the bracket's start; one beyond "]" means this bracket has no
    // locale, and the next bracket is tried.
    const size_t dash = section.find(u'-', pos);
    uint32_t lcid = 0;
    if (dash < end && ParseLocaleId(section.substr(dash + 1, end - dash - 1), lcid)) ApplyCultureNames(lcid, fs);
  }
  return fs;
}

CoreResult FormatCore(const TCellValue& input, UStringView rawFormat, TUIColor& color, bool hideZero, bool dates1904,
                      INumberFormatWorkbook* wb) {
  CoreResult res;
  const UString format = Sanitize(rawFormat);
  // A formula is formatted by its single result value.
  const TCellValue value = input.IsFormula() ? TCellValue::FromSingleFormulaValue(input.FormulaResult) : input;
  // Only a numeric zero is hidden; the result is then empty text with no flags.
  if (value.IsNumber() && value.Number == 0 && hideZero) return res;
  // An empty format gives the general text.
  if (format.empty()) {
    res.text = TRichString(GeneralText(value));
    return res;
  }
  const TFormatSections sections(format);
  // A rich string keeps its runs unless the format has a text section.
  if (value.IsString() && value.RichString.GetRunCount() > 0 && !sections.HasTextSection()) {
    res.text = value.RichString;
    return res;
  }
  auto numeric = [&](double x, bool isDate) -> UString {
    bool suppress = false, nonNumeric = false;
    UString text;
    int32_t slot = 0;
    // No section fits the value (an unmet condition, say): the no-section text.
    if (!sections.GetSection(x, suppress, text, nonNumeric, slot)) return kNoSectionText;
    // A slot given up to the text section is empty: a value that lands
    // there shows its general text, not nothing.
    if (nonNumeric) return GeneralText(value);
    if (text.empty()) return UString();
    const UString upper = UpperAscii(text);
    // A section holding "[$-F800]" is written whole with the culture's long date pattern, and one
    // with "[$-F400]" with its long time pattern, in the section's culture.
    const bool longDate = upper.find(u"[$-F800]") != UString::npos, longTime = upper.find(u"[$-F400]") != UString::npos;
    if (longDate || longTime) {
      plat::TDateTime t = 0;
      if (isDate)
        t = input.Kind == TCellValueKind::DateTime ? value.Number : x;
      else if (!TrySerialToDateTime(dates1904, t, x))
        return kNoSectionText;
      const plat::TFormatSettings fs = SectionCultureSettings(text);
      res.hasDate = longDate;
      res.hasTime = longTime;
      return plat::FormatDateTime(longDate ? fs.LongDateFormat : fs.LongTimeFormat, t, fs);
    }
    // A negative serial from a DateTime cell has no text with 1900 dates.
    if (isDate && x < 0 && !dates1904) return kNoSectionText;
    // The value's text is only needed where a section writes it.
    const UString plain = text.find(u'@') != UString::npos ? Sanitize(value.ToString()) : UString();
    SectionRenderer r(text, x, suppress, dates1904, wb, color, plain);
    // Markers are taken out here, and their positions go into the result's hints.
    UString out = TakeMarkers(r.RenderNumber(), &res.hints);
    res.hasDate = r.HasDate();
    res.hasTime = r.HasTime();
    return out;
  };
  switch (value.Kind) {
    case TCellValueKind::Empty: break;
    case TCellValueKind::Number:
      if (!std::isfinite(value.Number)) {
        res.text = TRichString(u"#NUM!");
        break;
      }
      res.text = TRichString(numeric(value.Number, false));
      break;
    case TCellValueKind::DateTime: {
      double serial = 0;
      if (!TryDateTimeToSerial(dates1904, serial, value.Number)) {
        res.text = TRichString(kNoSectionText);
        break;
      }
      res.text = TRichString(numeric(serial, true));
      break;
    }
    case TCellValueKind::StringValue: {
      const UString plain = Sanitize(value.GetAsString());
      // Four sections mean a text section exists (the constructor moves an "@" section to slot 3);
      // it is rendered with x = 0.
      if (sections.SectionCount() == 4) {
        SectionRenderer r(sections.Section(3).Text, 0, true, dates1904, wb, color, plain);
        res.text = TRichString(TakeMarkers(r.RenderText(), &res.hints));
      } else {
        const UString& s0 = sections.Section(0).Text;
        SectionRenderer r(s0, 0, true, dates1904, wb, color, plain);
        TUIColor probe = TUIColor::Empty();
        // A separate renderer writes into a scratch colour, so the colour is taken only when the
        // first section is a colour bracket alone or followed by "General"; the string itself is
        // kept unchanged.
        SectionRenderer probeRenderer(s0, 0, true, dates1904, wb, probe, plain);
        const size_t after = probeRenderer.ReadColor();
        const UString rest = UpperAscii(UStringView(s0).substr(after));
        if (after > 0 && (rest.empty() || rest == u"GENERAL")) color = probe;
        res.text = value.RichString;
      }
      break;
    }
    case TCellValueKind::Boolean: res.text = TRichString(BoolArgText(value.Number != 0)); break;
    case TCellValueKind::Error: res.text = TRichString(FormulaErrorText(value.GetAsError())); break;
    default: res.text = TRichString(value.ToString()); break;
  }
  return res;
}

// An "@" that writes the value's text: one inside quotes or after "\", "*"
// or "_" is a literal.
bool HasTextPlaceholder(UStringView section) {
  bool quoted = false;
  for (size_t i = 0; i < section.size(); ++i) {
    const char16_t c = section[i];
    if (c == u'"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == u'\\' || c == u'*' || c == u'_') ++i;
    else if (c == u'@') return true;
  }
  return false;
}

}  // namespace

// Splits the format at semicolons outside quotes, escapes and brackets, into at most four
// sections, and records each condition's position. It then moves the first section that writes "@"
// into slot 3 and marks which slots are numeric.
TFormatSections::TFormatSections(UStringView format) : format_(format) {
  if (format_.empty()) return;
  int32_t j = 0;
  size_t start = 0;
  bool quoted = false;
  auto store = [&](size_t end) {
    // An empty section leaves that slot's text empty.
    if (j < 4 && end > start) sections_[static_cast<size_t>(j)].Text = format_.substr(start, end - start);
  };
  for (size_t i = 0; i < format_.size() && j < 4; ++i) {
    const char16_t c = format_[i];
    if (c == u'"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == u'*' || c == u'_' || c == u'\\') {
      ++i;
      continue;
    }
    if (c == u'[') {
      bool matches = false;
      TResultCondition rc;
      // A bracket that parses as a condition (tested here with x = 0 only for its form) records
      // the position after "[".
      if (EvaluateCondition(static_cast<int32_t>(i + 1), 0, matches, rc))
        sections_[static_cast<size_t>(j)].ConditionPosition = static_cast<int32_t>(i + 1);
      const size_t close = format_.find(u']', i + 1);
      // An unclosed bracket ends the scan; the last store still takes the text up to the end.
      if (close == UString::npos) break;  // an unclosed bracket runs to the end
      i = close;
      continue;
    }
    if (c == u';') {
      store(i);
      ++j;
      start = i + 1;
    }
  }
  if (j < 4) store(format_.size());
  // "0;-0;;@" has four sections, "0;-0" two.
  count_ = std::min(j + 1, 4);
  int32_t textSlot = -1;
  for (int32_t s = 0; s < std::min(count_, 3); ++s)
    if (HasTextPlaceholder(sections_[static_cast<size_t>(s)].Text)) {
      textSlot = s;
      break;
    }
  if (textSlot >= 0) {
    // "0;@" puts "@" into slot 3, empties slots 1 and 2 and marks them non-numeric, leaves slot 0
    // numeric, and counts four sections.
    sections_[3] = sections_[static_cast<size_t>(textSlot)];
    for (int32_t s = textSlot; s <= 2; ++s) {
      sections_[static_cast<size_t>(s)] = TFormatSection();
      numeric_[static_cast<size_t>(s)] = false;
    }
    for (int32_t s = 0; s < textSlot; ++s) numeric_[static_cast<size_t>(s)] = true;
    numeric_[3] = true;
    count_ = 4;
  } else {
    for (int32_t s = 0; s < std::min(count_, 3); ++s) numeric_[static_cast<size_t>(s)] = true;
  }
}

// Reads "[op number]" at position: op is one of =, <, >, <=, >=, <>; the number is read with
// invariant settings, and a trailing "%" divides it by 100. The flags say when the matching
// section, or the second section reached by default, drops the minus.
bool TFormatSections::EvaluateCondition(int32_t position, double x, bool& matches, TResultCondition& r) const {
  matches = false;
  r = TResultCondition();
  const size_t p = static_cast<size_t>(position);
  // An operator and at least two more characters.
  if (p + 2 >= format_.size()) return false;
  const char16_t c = format_[p];
  if (c != u'<' && c != u'=' && c != u'>') return false;
  size_t q = p + 1;
  UString op(1, c);
  if (q < format_.size() && (format_[q] == u'=' || (c == u'<' && format_[q] == u'>'))) op += format_[q++];
  const size_t close = format_.find(u']', q);
  if (close == UString::npos || close - p < 2) return false;
  UString number = plat::Trim(UStringView(format_).substr(q, close - q));
  bool percent = false;
  if (!number.empty() && number.back() == u'%') {
    number.pop_back();
    percent = true;
  }
  double n = 0;
  if (!plat::TryStrToFloatGrouped(number, GetInvariantFormatSettings().Active(), n)) return false;
  if (percent) n /= 100;
  r.Present = true;
  // "=" always drops the minus; "<" and "<=" drop it when the bound is 0 or below, so "[<0]" shows
  // negatives without a sign.
  if (op == u"=") matches = x == n, r.SuppressMinus = true;
  else if (op == u"<") matches = x < n, r.SuppressMinus = n <= 0, r.SuppressMinusWhenOther = true;
  else if (op == u"<=") matches = x <= n, r.SuppressMinus = n <= 0, r.SuppressMinusWhenOther = true;
  else if (op == u"<>") matches = x != n, r.SuppressMinusWhenOther = true;
  else if (op == u">") matches = x > n, r.SuppressMinusWhenOther = n <= 0;
  else if (op == u">=") matches = x >= n, r.SuppressMinusWhenOther = n <= 0;
  else return false;
  r.Complement = !matches;
  return true;
}

// Chooses the section for x and tells whether its minus is dropped and whether it is a slot given
// up to text.
bool TFormatSections::GetSection(double x, bool& suppressMinus, UString& text, bool& nonNumeric, int32_t& slot) const {
  suppressMinus = false;
  nonNumeric = false;
  text.clear();
  slot = -1;
  std::array<TResultCondition, 4> results{};
  for (int32_t s = 0; s < 4; ++s) {
    const TFormatSection& sec = sections_[static_cast<size_t>(s)];
    if (sec.ConditionPosition <= 0) continue;
    bool matches = false;
    EvaluateCondition(sec.ConditionPosition, x, matches, results[static_cast<size_t>(s)]);
    // The first section whose condition matches wins; every condition's flags are kept for the
    // defaults below.
    if (matches && slot < 0) {
      slot = s;
      suppressMinus = results[static_cast<size_t>(s)].SuppressMinus;
    }
  }
  if (slot < 0) {
    const bool nan = std::isnan(x);
    // With no match the sign decides. The first section takes positives, NaN, one-section formats,
    // and zero when there are at most two sections. The second takes negatives, and anything in
    // two-section formats. The rest go to the third section, or to the fourth when the third has a
    // condition.
    if (sections_[0].ConditionPosition == 0 && (x > 0 || nan || count_ == 1 || (x == 0 && count_ <= 2))) {
      slot = 0;
    } else if (sections_[1].ConditionPosition == 0 && numeric_[1] && (x < 0 || count_ <= 2)) {
      slot = 1;
      suppressMinus = true;
      // "[>100]0;0" with -5 reaches slot 1, and the first condition's bound (100 > 0) leaves the
      // minus: "-5". Plain "0;(0)" drops it: "(5)".
      if (count_ == 2 && sections_[0].ConditionPosition > 0) suppressMinus = results[0].SuppressMinusWhenOther;
    } else {
      slot = sections_[2].ConditionPosition == 0 ? 2 : 3;
      // A default that lands on a slot given up to text goes to the first section instead.
      if (!numeric_[static_cast<size_t>(slot)]) slot = 0;
    }
    // A default slot with its own unmet condition gives no section.
    if (sections_[static_cast<size_t>(slot)].ConditionPosition > 0) return false;
  }
  if (slot >= count_) return false;
  text = sections_[static_cast<size_t>(slot)].Text;
  nonNumeric = !numeric_[static_cast<size_t>(slot)];
  return true;
}

// The fraction nearest to value among those with a denominator up to the
// limit: the last continued-fraction convergent that fits, or the best
// semiconvergent between it and the next one (0.1 with 9 gives 1/9, not
// 0/1). The remainders are exact (fmod is), so the quotients are; a tie
// goes to the convergent.
void BestFraction(double value, double maxDenominator, double& numerator, double& denominator) {
  numerator = 0;
  denominator = 1;
  if (!std::isfinite(value)) return;
  const bool negative = value < 0;
  const double v = std::fabs(value);
  // Beyond 15 digits the quotients would no longer be whole doubles.
  const double limit = std::clamp(std::floor(maxDenominator), 1.0, 1e15);
  // p0/q0 and p1/q1 are the last two convergents, seeded as 0/1 and 1/0.
  double p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double n = v, d = 1;  // the remainder pair, in units of v's own denominator
  for (;;) {
    if (d == 0) {  // v is p1/q1 exactly
      numerator = negative ? -p1 : p1;
      denominator = q1;
      return;
    }
    const double rem = std::fmod(n, d);
    // Trace 0.75 with limit 2: the steps give 0/1, then 1/1, then 3/4, whose denominator 4 exceeds
    // 2. The loop stops with remainder d = 0.25.
    const double a = std::nearbyint((n - rem) / d);
    const double q2 = q0 + a * q1;
    if (q2 > limit) break;
    const double p2 = p0 + a * p1;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    n = d;
    d = rem;
  }
  // The first step always fits (its denominator is 1), so q1 >= 1 here.
  double k = std::floor((limit - q0) / q1);
  if (q0 + k * q1 > limit) k -= 1;
  const double q = q0 + k * q1;
  // p1/q1 is nearer (or as near) when 2 d q <= 1, d being the remainder.
  const double hi = d * q;
  // fma gives the exact rounding error of d*q, so the 0.5 tie is judged exactly. For 0.75, d*q =
  // 0.5 with no error: a tie, and 1/1 is chosen over 1/2.
  const double lo = std::fma(d, q, -hi);
  const bool convergent = hi < 0.5 || (hi == 0.5 && lo <= 0);
  numerator = convergent ? p1 : p0 + k * p1;
  denominator = convergent ? q1 : q;
  if (negative) numerator = -numerator;
}

TRichString TDzvNumberFormat::FormatValue(const TCellValue& value, UStringView format, TUIColor& color,
                                          INumberFormatWorkbook* workbook) {
  // The date and time flags are computed and thrown away.
  bool d = false, t = false;
  return FormatValueKinds(value, format, color, workbook, d, t);
}

UString TDzvNumberFormat::FormatValueToString(const TCellValue& value, UStringView format,
                                              INumberFormatWorkbook* workbook) {
  // The colour is computed and thrown away.
  TUIColor color = TUIColor::Empty();
  return FormatValue(value, format, color, workbook).GetValue();
}

TRichString TDzvNumberFormat::FormatValueKinds(const TCellValue& value, UStringView format, TUIColor& color,
                                               INumberFormatWorkbook* workbook, bool& hasDate, bool& hasTime) {
  // Without a workbook zeros are shown and 1900 dates are used.
  const bool hideZero = workbook && workbook->GetHideZeroValues();
  const bool dates1904 = workbook && workbook->GetDates1904();
  const CoreResult r = FormatCore(value, format, color, hideZero, dates1904, workbook);
  hasDate = r.hasDate;
  hasTime = r.hasTime;
  return r.text;
}

TRichString TDzvNumberFormat::FormatValueDetailed(const TCellValue& value, UStringView format, TUIColor& color,
                                                  INumberFormatWorkbook* workbook, TAdaptativeFormats& adaptative,
                                                  bool& hasDate, bool& hasTime) {
  const bool hideZero = workbook && workbook->GetHideZeroValues();
  const bool dates1904 = workbook && workbook->GetDates1904();
  CoreResult r = FormatCore(value, format, color, hideZero, dates1904, workbook);
  hasDate = r.hasDate;
  hasTime = r.hasTime;
  // The hints gathered from the markers are handed over to the caller.
  adaptative = std::move(r.hints);
  return r.text;
}

TRichString TDzvNumberFormat::FormatValueWithZeroFlag(const TCellValue& value, UStringView format, TUIColor& color,
                                                      bool hideZero, INumberFormatWorkbook* workbook) {
  // hideZero is the caller's, not the workbook's.
  return FormatCore(value, format, color, hideZero, workbook && workbook->GetDates1904(), workbook).text;
}

bool TDzvNumberFormat::HasDateOrTime(UStringView format) {
  TUIColor color = TUIColor::Empty();
  // Renders 0 with 1900 dates, so only the section that zero selects is looked at; codes found
  // only in other sections are not seen.
  const CoreResult r = FormatCore(TCellValue::FromNumber(0), format, color, false, false, nullptr);
  return r.hasDate || r.hasTime;
}

// Builds a format from the culture's short date pattern. The order follows whichever of Y, M and D
// comes first: D gives day-month-year, M month-day-year, Y year-month-day. The lengths depend on
// how many of each letter appear, and the separator is the character after the first run, escaped
// unless it is "/". "dd.MM.yyyy" gives "dd\.mm\.yyyy"; a pattern with none of the letters gives
// "mm/dd/yyyy".
UString TDzvNumberFormat::GetLocalDateFormat() {
  const UString& p = GetFormatSettings().Active().ShortDateFormat;
  int y = 0, m = 0, d = 0;
  char16_t first = 0;
  for (char16_t c : p) {
    const char16_t u = Up(c);
    if (u == u'Y') ++y;
    if (u == u'M') ++m;
    if (u == u'D') ++d;
    if (!first && (u == u'Y' || u == u'M' || u == u'D')) first = u;
  }
  if (!first) return u"mm/dd/yyyy";
  size_t i = 0;
  while (i < p.size() && Up(p[i]) != first) ++i;
  while (i < p.size() && Up(p[i]) == first) ++i;
  UString sep = u"/";
  // When the first run ends the pattern, "/" is kept.
  if (i < p.size() && p[i] != u'/') sep = u"\\" + UString(1, p[i]);
  const UString ys = y >= 4 ? u"yyyy" : u"yy", ms = m >= 2 ? u"mm" : u"m", ds = d >= 2 ? u"dd" : u"d";
  if (first == u'D') return ds + sep + ms + sep + ys;
  if (first == u'M') return ms + sep + ds + sep + ys;
  return ys + sep + ms + sep + ds;
}

UString TDzvNumberFormat::GetLocalDateTimeFormat() {
  const UString& t = GetFormatSettings().Active().LongTimeFormat;
  const size_t h = t.find_first_of(u"hH");
  UString r = GetLocalDateFormat() + u" ";
  // "hh" when the long time pattern has two h's in a row or no hour at all; "h" for a single one.
  const bool twoH = h == UString::npos || (h + 1 < t.size() && (t[h + 1] == u'h' || t[h + 1] == u'H'));
  r += twoH ? u"hh" : u"h";
  if (h != UString::npos) {
    size_t k = h;
    while (k < t.size() && (t[k] == u'h' || t[k] == u'H')) ++k;
    if (k < t.size()) {
      const char16_t c = t[k];
      const char16_t u = Up(c);
      // A ":" after the hours is copied as is. Another separator is escaped, while a code letter
      // such as "m" or "t" adds nothing; the result always ends in "mm", so "H:mm:ss" gives the
      // date format plus " h:mm".
      if (c == u':') r += u":";
      else if (u != u'H' && u != u'M' && u != u'S' && u != u'T') r += u"\\" + UString(1, c);
    }
  }
  return r + u"mm";
}

}  // namespace dzv
