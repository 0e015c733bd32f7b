/*
 * Converts doubles to text in the general form and through number pictures, and reads text back
 * into doubles. Digits come from the C library's %e output, and CutHalfUp rounds them half away
 * from zero, working from either a longer expansion or the 15 digits a spreadsheet shows.
 * FormatPicture picks a section, ReadPicture turns it into a layout, and RenderPicture fills it.
 * Reading tries an exact shortcut first, then hands an ASCII copy to std::from_chars.
 */
#include "platform/rtl/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtl/Math.h"

namespace plat {
namespace {

// The significant digits a spreadsheet shows of a number.
constexpr int kShownDigits = 15;

// Significant decimal digits of abs(value), correctly rounded, and the power
// of ten of the first one (value = d.ddd x 10^exponent).
struct Digits {
  std::string digits;
  int exponent = 0;
};

// Collects the digits of the %e text, skipping its point, and reads the exponent after the 'e'.
// For example, 1234.5 with count 3 prints "1.23e+03" and gives "123" with exponent 3. The sign is
// dropped by fabs.
Digits ScientificDigits(double value, int count) {
  char buf[128];  // up to 100 digits
  std::snprintf(buf, sizeof buf, "%.*e", count - 1, std::fabs(value));
  Digits d;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  if (*p == 'e') d.exponent = std::atoi(p + 1);
  return d;
}

// The first count digits of all (digits of value = 0.all x 10^(exponent+1)),
// the next one rounding them with halves away from zero. A carry past the
// first digit makes it a 1 a place higher (and keeps one digit for count 0).
Digits CutHalfUp(const std::string& all, int exponent, int count) {
  Digits d;
  d.exponent = exponent;
  d.digits = all.substr(0, static_cast<size_t>(count));
  if (static_cast<size_t>(count) < all.size() && all[static_cast<size_t>(count)] >= '5') {
    // Carries the round-up leftward through nines: "1996" cut to 3 is "199", which becomes "200".
    size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i > 0) {
      ++d.digits[i - 1];
    } else {
      // When every kept digit was a nine, or count is 0 and the cut is empty, the result is a 1
      // one place higher. Popping keeps the length at count, so "999" cut to 2 gives "10".
      d.digits.insert(d.digits.begin(), '1');
      if (count > 0) d.digits.pop_back();
      ++d.exponent;
    }
  }
  return d;
}

// The same digits with halves of the exact binary value rounded away from
// zero (the C library rounds exact ties to even), as number pictures round.
Digits ScientificDigitsHalfUp(double value, int count) {
  // Zero, non-finite values and counts outside 1..60 keep the library's rounding, which sends
  // exact ties to even. The cap keeps count + 40 digits within the buffer. Here 2.5 with count 1
  // gives "3"; the library alone gives "2".
  if (count < 1 || count > 60 || value == 0 || !std::isfinite(value)) return ScientificDigits(value, count);
  // The exact expansion, 40 places past the last digit kept.
  const Digits all = ScientificDigits(value, count + 40);
  return CutHalfUp(all.digits, all.exponent, count);
}

// The digits as the value shows: its 15 significant digits, cut to count
// with halves away from zero, zeros past the 15.
Digits ShownScientificDigits(double value, int count) {
  // Counts of 15 or more only pad the 15 digits with zeros. Smaller counts round those digits once
  // more, and a count below 1 is raised to 1.
  Digits d = ScientificDigits(value, kShownDigits);
  if (count >= kShownDigits) {
    d.digits.append(static_cast<size_t>(count - kShownDigits), '0');
    return d;
  }
  return CutHalfUp(d.digits, d.exponent, count < 1 ? 1 : count);
}

UString NonFinite(double value) {
  if (std::isnan(value)) return u"NAN";
  return value < 0 ? u"-INF" : u"INF";
}

UString Widen(const std::string& s) { return FromAscii(s); }

void StripTrailingZeros(std::string& s, size_t keep) {
  while (s.size() > keep && s.back() == '0') s.pop_back();
}

// A separator goes before each digit that has a multiple of three digits after it, so "1234567"
// gives "1,234,567". A zero separator adds none.
UString Group(const std::string& intDigits, char16_t separator) {
  UString r;
  const size_t n = intDigits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0 && separator) r += separator;
    r += static_cast<char16_t>(intDigits[i]);
  }
  return r;
}

// One section of a number picture, read into its layout.
struct Picture {
  UString prefix, suffix;
  int intPlaceholders = 0, intZeros = 0;
  int decPlaceholders = 0, decZeros = 0;
  bool decimalPoint = false, grouping = false;
  bool scientific = false;
  char16_t expLetter = u'E', expSign = u'+';
  int expDigits = 0;
};

Picture ReadPicture(UStringView s) {
  Picture p;
  bool seenPlaceholder = false;
  bool zeroSeenInInt = false;
  auto literal = [&](UStringView text) {
    if (seenPlaceholder)
      p.suffix += text;
    else
      p.prefix += text;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // A quoted run, up to the matching quote or to the end when none follows, becomes literal text
    // without its quotes.
    if (c == u'"' || c == u'\'') {
      const size_t end = s.find(c, i + 1);
      const size_t stop = end == UStringView::npos ? s.size() : end;
      literal(s.substr(i + 1, stop - i - 1));
      i = stop;
    } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-') &&
               !p.scientific) {
      // Only a sign after E or e starts an exponent, and each 0 right after it adds an exponent
      // digit. From here on, placeholders, points and commas are suffix literals.
      p.scientific = true;
      p.expLetter = c;
      p.expSign = s[i + 1];
      i += 1;
      while (i + 1 < s.size() && s[i + 1] == u'0') {
        ++p.expDigits;
        ++i;
      }
      seenPlaceholder = true;
    } else if ((c == u'0' || c == u'#') && !p.scientific) {
      seenPlaceholder = true;
      if (p.decimalPoint) {
        ++p.decPlaceholders;
        // decZeros is the place of the last 0, which is how many decimals are always kept:
        // "0.0#0#" keeps three.
        if (c == u'0') p.decZeros = p.decPlaceholders;
      } else {
        ++p.intPlaceholders;
        if (c == u'0') zeroSeenInInt = true;
        if (zeroSeenInInt) ++p.intZeros;
      }
    } else if (c == u'.' && !p.decimalPoint && !p.scientific) {
      p.decimalPoint = true;
      seenPlaceholder = true;
    } else if (c == u',' && !p.decimalPoint && !p.scientific) {
      // A comma anywhere before the point turns grouping on without taking a place. After the
      // point it is a literal.
      p.grouping = true;
    } else {
      literal(s.substr(i, 1));
    }
  }
  return p;
}

// shown: round the decimal the value shows, not its binary value.
UString RenderPicture(const Picture& p, double a, const TFormatSettings& settings, bool shown) {
  std::string intPart, fracPart;
  UString exponentText;
  if (p.scientific) {
    // The integer placeholders, at least one, take the leading digits, and the exponent is lowered
    // to match. For example, 1234.5 with "00.0E+00" takes "123" at exponent 3 and shows
    // "12.3E+02".
    const int n = p.intPlaceholders > 0 ? p.intPlaceholders : 1;
    Digits d = shown ? ShownScientificDigits(a, n + p.decPlaceholders) : ScientificDigitsHalfUp(a, n + p.decPlaceholders);
    int exponent = a == 0 ? 0 : d.exponent - (n - 1);
    intPart = d.digits.substr(0, static_cast<size_t>(n));
    fracPart = d.digits.substr(static_cast<size_t>(n));
    StripTrailingZeros(fracPart, static_cast<size_t>(p.decZeros));
    std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
    while (static_cast<int>(e.size()) < p.expDigits) e.insert(e.begin(), '0');
    exponentText += p.expLetter;
    // A minus is written for every negative exponent, but a plus only when the picture asks for
    // E+.
    if (exponent < 0)
      exponentText += u'-';
    else if (p.expSign == u'+')
      exponentText += u'+';
    exponentText += Widen(e);
  } else {
    std::string text;
    if (shown) {
      text = ShownFixedDigits(a, p.decPlaceholders);
    } else {
      // Halves of the exact binary value round away from zero; the rounded
      // double then prints with exactly its decimals.
      const double rounded = p.decPlaceholders > 20 ? a : RoundHalfAwayFromZero(a, p.decPlaceholders);
      // The length is measured first because %f of a large value can run to hundreds of digits.
      std::vector<char> buf(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", p.decPlaceholders, rounded)) + 1);
      std::snprintf(buf.data(), buf.size(), "%.*f", p.decPlaceholders, rounded);
      text = buf.data();
    }
    const size_t dot = text.find('.');
    intPart = text.substr(0, dot);
    if (dot != std::string::npos) fracPart = text.substr(dot + 1);
    StripTrailingZeros(fracPart, static_cast<size_t>(p.decZeros));
    // A lone 0 before the point is dropped, and the zeros the picture forces are put back. So 0.5
    // gives ".5" with "#.##" and "0.50" with "0.00".
    if (intPart == "0") intPart.clear();
    while (static_cast<int>(intPart.size()) < p.intZeros) intPart.insert(intPart.begin(), '0');
  }
  UString r = p.prefix;
  r += p.grouping && !p.scientific ? Group(intPart, settings.ThousandSeparator) : Widen(intPart);
  if (!fracPart.empty()) {
    r += settings.DecimalSeparator;
    r += Widen(fracPart);
  }
  r += exponentText;
  r += p.suffix;
  return r;
}

std::vector<UStringView> SplitSections(UStringView picture) {
  std::vector<UStringView> sections;
  size_t start = 0;
  char16_t quote = 0;
  // Semicolons inside quotes do not split, and an unclosed quote keeps the rest in one section.
  // The result always holds at least one section, empty ones included.
  for (size_t i = 0; i < picture.size(); ++i) {
    const char16_t c = picture[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      sections.push_back(picture.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(picture.substr(start));
  return sections;
}

bool AllZeroDigits(UStringView s) {
  for (char16_t c : s)
    if (c >= u'1' && c <= u'9') return false;
  return true;
}

// A plain decimal ("-12.375": digits, at most one separator with digits on
// both sides) whose digits make an integer below 2^53 and whose decimals are
// at most 22: the integer and the power of ten are both exact doubles, so
// their quotient is the correctly rounded value, as the general conversion
// gives it. Anything else answers false.
bool TryPlainDecimal(UStringView text, char16_t decimalSeparator, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  static constexpr uint64_t kExactLimit = uint64_t{1} << 53;
  size_t i = 0;
  const bool negative = i < text.size() && text[i] == u'-';
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  uint64_t mantissa = 0;
  size_t whole = 0, decimals = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      // Checking before multiplying keeps every mantissa below 2^53, where each integer is an
      // exact double.
      if (mantissa >= kExactLimit / 10) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - u'0');
      ++(point ? decimals : whole);
    } else if (c == decimalSeparator && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // ".5", "5." and more than 22 decimals are left to the general reader. "3.25" becomes 325 / 100.
  if (whole == 0 || (point && decimals == 0) || decimals >= std::size(kPowers)) return false;
  double v = static_cast<double>(mantissa);
  if (decimals > 0) v /= kPowers[decimals];
  value = negative ? -v : v;
  return true;
}

UString FormatPicture(UStringView picture, double value, const TFormatSettings& settings, bool shown) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (picture.empty()) return FormatFloatGeneral(value, 15, settings);
  const std::vector<UStringView> sections = SplitSections(picture);
  UStringView section = sections[0];
  bool minus = value < 0;
  // A non-empty negative section replaces the sign. Negative zero compares equal to zero, so it
  // takes the zero section, or else the first section with no minus.
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
    section = sections[1];
    minus = false;
  } else if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
    section = sections[2];
  }
  UString body = RenderPicture(ReadPicture(section), std::fabs(value), settings, shown);
  // A negative value whose rendered text has no nonzero digit, literals included, gets no minus:
  // -0.001 with "0.00" gives "0.00".
  if (minus && !AllZeroDigits(body)) body.insert(body.begin(), u'-');
  return body;
}

}  // namespace

UString FormatFloatGeneral(double value, int32_t precision, const TFormatSettings& settings) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  if (value == 0) return u"0";
  // The library rounds to precision significant digits, carries included. For example, 9.99999 at
  // precision 2 prints "1.0e+01" and keeps "1" after stripping, which shows as "10".
  Digits d = ScientificDigits(value, precision);
  StripTrailingZeros(d.digits, 1);
  UString r;
  if (value < 0) r += u'-';
  const int exponent = d.exponent + 1;  // digits are 0.ddd x 10^exponent
  // Scientific when the integer part needs more digits than the precision, or when the first digit
  // lies past the fourth decimal. So 0.00015 stays fixed.
  if (exponent > precision || exponent < -3) {
    r += static_cast<char16_t>(d.digits[0]);
    if (d.digits.size() > 1) {
      r += settings.DecimalSeparator;
      r += Widen(d.digits.substr(1));
    }
    r += u'E';
    if (d.exponent < 0) r += u'-';
    r += Widen(std::to_string(d.exponent < 0 ? -d.exponent : d.exponent));
    return r;
  }
  if (exponent <= 0) {
    r += u'0';
    r += settings.DecimalSeparator;
    r += UString(static_cast<size_t>(-exponent), u'0');
    r += Widen(d.digits);
    return r;
  }
  const auto intLen = static_cast<size_t>(exponent);
  // When the digits end before the point, zeros fill up to it: 1200 has digits "12" and exponent
  // 4.
  if (d.digits.size() <= intLen) {
    r += Widen(d.digits);
    r += UString(intLen - d.digits.size(), u'0');
  } else {
    r += Widen(d.digits.substr(0, intLen));
    r += settings.DecimalSeparator;
    r += Widen(d.digits.substr(intLen));
  }
  return r;
}


std::string ShownFixedDigits(double v, int32_t decimals) {
  if (!std::isfinite(v)) return "INF";
  if (decimals < 0) decimals = 0;
  std::string digits;  // significant digits; the value is 0.digits x 10^point
  int point = 0;
  if (v != 0) {
    const Digits d = ScientificDigits(v, kShownDigits);
    digits = d.digits;
    point = d.exponent + 1;
  }
  // keep counts the digits up to the last decimal shown. Below zero, rounding cannot reach that
  // place, so 0.0004 at 2 decimals shows "0.00". At zero the cut is empty and may round up: 0.006
  // becomes "1" one place higher, giving "0.01".
  const int keep = point + decimals;
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    const Digits cut = CutHalfUp(digits, point - 1, keep);
    digits = cut.digits;
    point = cut.exponent + 1;
  }
  // Places before the digits or past the 15 kept ones read as zeros, so 1e20 shows all 21 integer
  // digits.
  auto digitAt = [&](int index) {
    return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(index)] : '0';
  };
  std::string s;
  if (point <= 0 || digits.empty()) s = "0";
  else
    for (int i = 0; i < point; ++i) s += digitAt(i);
  if (decimals > 0) {
    s += '.';
    for (int k = 0; k < decimals; ++k) s += digitAt(point + k);
  }
  return s;
}

UString FormatFloatPicture(UStringView picture, double value, const TFormatSettings& settings) {
  return FormatPicture(picture, value, settings, false);
}

UString FormatFloatPictureShown(UStringView picture, double value, const TFormatSettings& settings) {
  return FormatPicture(picture, value, settings, true);
}


UString FloatToStrGeneralSignedExp(int32_t precision, int32_t /*digits*/, const TFormatSettings& settings,
                                   double value) {
  UString text = FormatFloatGeneral(value, precision, settings);
  // A minus after the E is left alone: "1E20" becomes "1E+20", while "1.5E-7" stays as it is.
  const size_t e = text.find(u'E');
  if (e != UString::npos && e + 1 < text.size() && text[e + 1] >= u'0' && text[e + 1] <= u'9')
    text.insert(e + 1, 1, u'+');
  return text;
}

bool TryStrToFloat(UStringView text, const TFormatSettings& settings, double& value) {
  value = 0;
  size_t i = 0, n = text.size();
  while (i < n && text[i] == u' ') ++i;
  while (n > i && text[n - 1] == u' ') --n;
  if (TryPlainDecimal(text.substr(i, n - i), settings.DecimalSeparator, value)) return true;
  std::string ascii;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    // A plus is dropped because std::from_chars accepts no leading plus sign.
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      ascii += static_cast<char>(c);
      ++digits;
    } else if (c == settings.DecimalSeparator && !point) {
      // The copy uses "." because std::from_chars reads a point whatever the settings say.
      ascii += '.';
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ascii += static_cast<char>(text[i++]);
    size_t expDigits = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++expDigits) ascii += static_cast<char>(text[i]);
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  // Out-of-range text such as 1e400 fails here, leaving value at 0.
  if (ec != std::errc() || ptr != ascii.data() + ascii.size()) return false;
  value = v;
  return true;
}

bool TryStrToFloatGrouped(UStringView text, const TFormatSettings& settings, double& value) {
  // The stripped text is read under the same settings, so a misplaced separator that stayed makes
  // the reading fail.
  if (settings.ThousandSeparator != 0 && text.size() > 3)
    return TryStrToFloat(RemoveGroupSeparators(settings.ThousandSeparator, settings.DecimalSeparator, text), settings,
                         value);
  return TryStrToFloat(text, settings, value);
}

UString RemoveGroupSeparators(char16_t thousandSeparator, char16_t decimalSeparator, UStringView text) {
  UString r(text);
  const size_t dec = r.find(decimalSeparator);
  // Starts four places left of the decimal separator, or of the end, where a separator before
  // three digits would stand. After a removal the next candidate is four to the left; otherwise
  // the search moves three. "12,345,678" loses both commas, and index 0 is never checked.
  int64_t pos = (dec == UString::npos ? static_cast<int64_t>(r.size()) : static_cast<int64_t>(dec)) - 4;
  while (pos > 0) {
    if (r[static_cast<size_t>(pos)] == thousandSeparator) {
      r.erase(static_cast<size_t>(pos), 1);
      pos -= 4;
    } else {
      pos -= 3;
    }
  }
  return r;
}

}  // namespace plat
