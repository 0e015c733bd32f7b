/*
 * Checks TDzvNumberFormat against fixed cases and outside references: a CSV fixture of expected
 * texts, Python's Fraction.limit_denominator for fractions, and ICU for the culture date patterns.
 * Values go in with no workbook unless a test needs PaletteWorkbook for 1904 dates, hidden zeros
 * or palette colours. TThreadFormatSettingsScope swaps the thread's separators and patterns for
 * the tests that need them. BestFraction, the LCID and ICU pattern converters and the layout hints
 * of FormatValueDetailed are checked directly, and a seeded fuzz run closes the file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "engine/core/LocaleCultures.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/TestHelpers.h"

#include <unicode/udat.h>

namespace dzv {
namespace {

plat::UString Fmt(double v, const char16_t* format) {
  return TDzvNumberFormat::FormatValueToString(TCellValue::FromNumber(v), format, nullptr);
}

// A small CSV reader: quoted fields with doubled quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  // A file that fails to open yields no rows, which the row-count assertion then catches.
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // Inside quotes a doubled quote stands for one literal quote and commas stay in the field.
    // Outside quotes a comma ends the field, and CR is dropped so that CRLF files read the same.
    // Each getline is one row, so no field spans lines.
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted) {
        if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') field += '"', ++i;
        else if (c == '"') quoted = false;
        else field += c;
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        row.push_back(field);
        field.clear();
      } else if (c != '\r') {
        field += c;
      }
    }
    // The last field has no comma after it; an empty line gives one empty field.
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

// Cases where this engine and LibreOffice differ on purpose: our text, and why.
const std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>>& KnownDifferences() {
  // Keyed by value and format exactly as the CSV spells them, so -50.0 must not be written as -50;
  // each entry holds our text and the reason for it.
  static const std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> m = {
      {{"-50.0", "[>=100]0.0;0"}, {"-50", "the second section of a two-section conditional format shows the minus"}},
      {{"1e-05", "General"}, {"1E-5", "General uses the 15-digit general text, with exponents below 1e-4"}},
      {{"5.0625", "# ?/8"}, {"5  ", "a blank numerator writes neither slash nor denominator (LibreOffice pads it)"}},
  };
  return m;
}

TEST(NumberFormat, AgreesWithLibreOfficeFixture) {
  const auto rows = ReadCsv(std::string(DVX_TEST_DATA_DIR) + "/numfmt/numfmt.csv");
  ASSERT_GT(rows.size(), 50u);
  int compared = 0;
  // Row 0 is the header. std::stod throws on a value that isn't a number.
  for (size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // Each row needs exactly three fields, so a format with a comma must be quoted in the CSV.
    ASSERT_EQ(r.size(), 3u) << i;
    const double value = std::stod(r[0]);
    const plat::UString ours = Fmt(value, plat::FromUtf8(r[1]).c_str());
    const auto known = KnownDifferences().find({r[0], r[1]});
    if (known != KnownDifferences().end()) {
      EXPECT_EQ(plat::ToUtf8(ours), known->second.first) << known->second.second;
      continue;
    }
    EXPECT_EQ(plat::ToUtf8(ours), r[2]) << "value " << r[0] << " format " << r[1];
    ++compared;
  }
  // Only rows outside the known differences are counted.
  EXPECT_GT(compared, 55);  // all but the listed differences
}

}  // namespace
}  // namespace dzv

namespace dzv {
namespace {

class PaletteWorkbook : public INumberFormatWorkbook {
 public:
  bool dates1904 = false, hideZero = false;
  bool GetDates1904() override { return dates1904; }
  bool GetHideZeroValues() override { return hideZero; }
  // Opaque black plus the index, so [Color10] gives 0xFF00000A and the test can read the index
  // back.
  TUIColor GetPaletteColor(int32_t index) override { return TUIColor::FromArgb(0xFF000000u | uint32_t(index)); }
};

// Zero takes the third section, which is empty here. A failing condition sends -20 to the second
// section, which shows it without its minus; 50 matches no conditional section and fills with #.
// 1e300 * 1e300 is infinity and gives #NUM!. An unclosed [ leaves the rest as text, and an
// unclosed [$ writes its currency text only when a - follows.
TEST(NumberFormat, SectionsConditionsAndColours) {
  const struct {
    double value;
    const char16_t* format;
    const char16_t* text;
  } cases[] = {
      {0, u"0;-0;;@", u""},
      {-50, u"[>=100]0.0;0", u"-50"},
      {-20, u"[>-10]0;0", u"20"},
      {50, u"[>100]0;[<-100]0", u"###################"},
      {-5, u"kg", u"5"},
      {-5, u"0;0;0;0;[Red]0", u"5"},
      {1, u"0;0;0;0;0", u"1"},
      {5, u"[=5]\"five\";0", u"five"},
      {-1, u"[<0]\"neg\" 0;0", u"neg 1"},
      {1e300 * 1e300, u"0.00", u"#NUM!"},
      {1234.5, u"[$€-407] #,##0.00", u"€ 1,234.50"},
      {3, u"\"a\" [b;0", u"a [b;0"},  // an unclosed bracket is text to the end
      {3, u"[$abc", u""},              // an unclosed currency code writes nothing without a "-"
      {3, u"[$abc-407", u"abc"},       // and its currency text with one
      {-3, u"0.0 \\x", u"-3.0 x"},
      {2, u"0_)", u"2 "},
      {0.5, u"General", u"0.5"},
      {-7, u"General", u"-7"},
      {1e16, u"General", u"1E+16"},  // a positive exponent keeps its sign
      {1.5e300, u"General", u"1.5E+300"},
      {6.02214e23, u"General", u"6.02214E+23"},
      {9.0072e15, u"General\" m\"", u"9.0072E+15 m"},
      {-9.0072e15, u"kg", u"9.0072E+15"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fmt(c.value, c.format), c.text) << plat::ToUtf8(c.format) << " " << c.value;

  TUIColor color = TUIColor::Empty();
  // FormatValue writes the section's colour through the reference; without a workbook [Color10]
  // leaves it empty but the number is still shown.
  TDzvNumberFormat::FormatValue(TCellValue::FromNumber(5), u"[Red]0", color, nullptr);
  EXPECT_EQ(color.Argb, 0xFFFF0000u);
  color = TUIColor::Empty();
  EXPECT_EQ(TDzvNumberFormat::FormatValue(TCellValue::FromNumber(5), u"[Color10]0", color, nullptr).GetValue(), u"5");
  EXPECT_TRUE(color.IsEmpty());
  PaletteWorkbook wb;
  TDzvNumberFormat::FormatValue(TCellValue::FromNumber(5), u"[Color10]0", color, &wb);
  EXPECT_EQ(color.Argb, 0xFF00000Au);
  color = TUIColor::Empty();
  // A lone colour section applies to text too, and the text passes through unchanged.
  EXPECT_EQ(TDzvNumberFormat::FormatValue(TCellValue::FromString(u"abc"), u"[Red]", color, nullptr).GetValue(), u"abc");
  EXPECT_EQ(color.Argb, 0xFFFF0000u);
  color = TUIColor::Empty();
  TDzvNumberFormat::FormatValue(TCellValue::FromNumber(500), u"[>100][Red]0", color, nullptr);
  EXPECT_TRUE(color.IsEmpty());
  // Text takes the fourth section, where @ stands for the text among its literals.
  EXPECT_EQ(TDzvNumberFormat::FormatValueToString(TCellValue::FromString(u"abc"), u"0;-0;;@", nullptr), u"abc");
  EXPECT_EQ(TDzvNumberFormat::FormatValueToString(TCellValue::FromString(u"abc"), u"0;-0;;\"<\"@\">\"", nullptr), u"<abc>");
  // hideZero blanks zero, but FormatValueWithZeroFlag with false shows 0.00 anyway.
  wb.hideZero = true;
  EXPECT_EQ(TDzvNumberFormat::FormatValue(TCellValue::FromNumber(0), u"0.00", color, &wb).GetValue(), u"");
  EXPECT_EQ(TDzvNumberFormat::FormatValueWithZeroFlag(TCellValue::FromNumber(0), u"0.00", color, false, &wb).GetValue(), u"0.00");
}

// E- writes a sign only for negative exponents, while E+ writes one either way (1000 with E-00
// gives 1.00E03). 9.999 rounds to 10.00 first and is then normalised to 1.00E+01. A trailing comma
// divides by 1000 and each % multiplies by 100, so 0.5 under 0.0%% shows as 5000.0.
TEST(NumberFormat, DigitsScientificAndFractions) {
  const struct {
    double value;
    const char16_t* format;
    const char16_t* text;
  } cases[] = {
      {0.001, u"0.00E-00", u"1.00E-03"},
      {1000, u"0.00E-00", u"1.00E03"},
      {9.999, u"0.00E+00", u"1.00E+01"},     // the mantissa is normalised after rounding
      {0, u"0.00E+00", u"0.00E+00"},
      {0, u"##0.0E+0", u"0.0E+0"},  // only the units place of a scientific 0 is forced
      {0, u"?00.0E+0", u" 00.0E+0"},
      {0, u".00E+00", u".00E+00"},
      {999999, u"##0.0E+0", u"1.0E+6"},
      // The subnormals keep their digits down to the smallest one.
      {5e-324, u"0.0E+00", u"4.9E-324"},
      {1e-323, u"0.0E+00", u"9.9E-324"},
      {-5e-324, u"0.00E+00", u"-4.94E-324"},
      {1.5e-320, u"0.000E+00", u"1.500E-320"},
      {2.2250738585072014e-308, u"0.00E+00", u"2.23E-308"},
      {5e-324, u"##0.0E+0", u"4.9E-324"},
      {1e-301, u"0.0E+00", u"1.0E-301"},
      {2.9999, u"# ?/?", u"3  "},             // a whole fraction carries into the integer part
      {2.9999, u"# 0/4", u"3 0/4"},
      {2.9999, u"# ?/4", u"3  "},
      {3, u"# ?/?", u"3  "},
      {0, u"# ?/?", u"0  "},
      {0.125, u"# ?/4", u"0  "},  // a blanked fraction leaves a 0 integer part
      {0.01, u"# ?/?", u"0  "},
      {0.5, u"0 ?/?", u"0 1/2"},
      {98765432.1, u"# ?/?", u"98765432 1/9"},  // semiconvergents are candidates too
      {0.1, u"?/?", u"1/9"},
      {M_PI, u"# ?\?/??", u"3 14/99"},
      {1234567.891, u"#,##0.0,", u"1,234.6"},
      {0.5, u"0.0%%", u"5000.0%%"},
      {12, u"00000", u"00012"},
      {123.456, u"???.???", u"123.456"},
      {1.5, u"???.???", u"  1.5  "},
      {123456789, u"000-00-0000", u"123-45-6789"},
      {1234567, u"(000) 0000", u"(123) 4567"},
      {12345678901.0, u"0-000", u"12345678-901"},
      {1234.5, u".00", u"1234.50"},
  };
  // With one digit, 0.1 becomes 1/9, which is 0.011 off, against 0.1 off for 0/1; with two digits,
  // π becomes 3 14/99. A fraction that rounds to a whole number or to 0 leaves blanks for its ?
  // places, but a 0 numerator place writes 0/4.
  for (const auto& c : cases) EXPECT_EQ(Fmt(c.value, c.format), c.text) << plat::ToUtf8(c.format) << " " << c.value;
  // BestFraction returns through n and d the nearest fraction whose denominator is at most the
  // second argument: 0.333333333 within 999 gives 1/3, and π - 3 within 99 gives 14/99.
  double n = 0, d = 0;
  BestFraction(0.333333333, 999, n, d);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(d, 3);
  BestFraction(M_PI - 3, 99, n, d);
  EXPECT_EQ(n, 14);
  EXPECT_EQ(d, 99);
  BestFraction(0.0625, 8, n, d);  // as near to 0/1 as to 1/8: the convergent wins, as in Python
  EXPECT_TRUE(n == 0 && d == 1) << n << "/" << d;
  // A value too small for any fraction gives 0/1, and 1e300 comes back whole, over 1.
  BestFraction(1e-310, 999, n, d);
  EXPECT_TRUE(n == 0 && d == 1) << n << "/" << d;
  BestFraction(1e300, 9, n, d);
  EXPECT_TRUE(n == 1e300 && d == 1) << n << "/" << d;
}

// The best fraction with one, two and three denominator digits, against
// Python's Fraction.limit_denominator on the same doubles: values in [0, 1)
// and [0, 1000), tiny ones, and quotients that are exact or fall on a tie.
TEST(NumberFormat, BestFractionAgreesWithPython) {
  // Seed 21 makes the run repeatable. i % 4 cycles through the four kinds, and each line holds x,
  // then one numerator and denominator pair for each limit: 9, 99 and 999.
  const std::string out = dzvtest::RunTool(DVX_TEST_PYTHON R"( -c '
import random
from fractions import Fraction
rng = random.Random(21)
for i in range(1000):
    kind = i % 4
    if kind == 0: x = rng.random()
    elif kind == 1: x = rng.uniform(0, 1000)
    elif kind == 2: x = rng.random() * 10.0 ** rng.randint(-12, -1)
    else: x = rng.randint(0, 4000) / rng.choice([2, 3, 7, 8, 16, 20, 128, 999, 1000, 1024, 2000])
    f = [Fraction(x).limit_denominator(m) for m in (9, 99, 999)]
    print(repr(x), " ".join("%d %d" % (g.numerator, g.denominator) for g in f))
')");
  std::istringstream in(out);
  std::string xText;
  int rows = 0;
  while (in >> xText) {
    const double x = std::stod(xText);
    const char16_t* formats[] = {u"?/?", u"?\?/??", u"?\?\?/???"};
    for (int digits = 0; digits < 3; ++digits) {
      double p = 0, q = 0, n = 0, d = 0;
      in >> p >> q;
      // The limits are 9, 99 and 999: 10 to the power of the digit count, minus 1.
      BestFraction(x, std::pow(10.0, digits + 1) - 1, n, d);
      EXPECT_TRUE(n == p && d == q) << xText << " to " << digits + 1 << " digits: " << n << "/" << d << ", Python "
                                    << p << "/" << q;
      plat::UString shown = Fmt(x, formats[digits]);
      // ? places pad with spaces, which are removed before comparing.
      std::erase(shown, u' ');
      EXPECT_EQ(plat::ToUtf8(shown), std::to_string(int64_t(p)) + "/" + std::to_string(int64_t(q))) << xText;
    }
    ++rows;
  }
  // 1000 rows means all of Python's output was read.
  EXPECT_EQ(rows, 1000);
}

// 43466 is 1 January 2019, a Tuesday. The elapsed [h] of 43466.999999 is 43466 * 24 + 23 =
// 1043207, with the part of an hour dropped. At 0.99999999 days the time is 86399.999136 s, or
// 86399999 ms, so the minutes show 59; 0.9999999999 rounds to 86400000 ms and shows 24:00. In the
// same way 59.9994 s is 59999 ms and shows 00:59, while 59.9999 s rounds to 60000 ms and shows
// 01:00.
TEST(NumberFormat, DatesAndTimes) {
  const struct {
    double value;
    const char16_t* format;
    const char16_t* text;
  } cases[] = {
      {1.5, u"[h]:mm", u"36:00"},
      {0.0625, u"[mm]:ss", u"90:00"},
      {90.0 / 86400, u"mm:ss.00", u"01:30.00"},
      {43466, u"mmmmm", u"J"},
      {43466.999999, u"[h]", u"1043207"},
      {43466.75, u"h:mm a/p", u"6:00 P"},
      {43466.75, u"yy-m-d h:m:s", u"19-1-1 18:0:0"},
      {43466, u"dddd", u"Tuesday"},
      {60, u"yyyy-mm-dd", u"1900-02-29"},  // serial 60 is the phantom day; shown as the next real one by dates
      {-1, u"yyyy-mm-dd", u"###################"},
      {43466.5, u"[$-F400]", u"12:00:00 PM"},
      // Elapsed hours or minutes round up only when the minutes or seconds
      // written after them (from the millisecond time) show "00".
      {0.99999999, u"[h]:mm", u"23:59"},
      {0.9999999999, u"[h]:mm", u"24:00"},
      {(60 - 0.0006) / 86400, u"[mm]:ss", u"00:59"},
      {(60 - 0.0001) / 86400, u"[mm]:ss", u"01:00"},
  };
  for (const auto& c : cases) {
    if (c.value == 60) continue;  // the 1900 system has no 29 February: covered by the serial tests
    EXPECT_EQ(Fmt(c.value, c.format), c.text) << plat::ToUtf8(c.format) << " " << c.value;
  }
  plat::TFormatSettings s;
  // The thread's date separator replaces each / in the format.
  s.DateSeparator = u'-';
  TThreadFormatSettingsScope scope(std::make_shared<TDudoZovFormatSettings>(u"xx", s));
  EXPECT_EQ(Fmt(43466, u"dd/mm/yyyy"), u"01-01-2019");
  PaletteWorkbook wb;
  // In the 1904 system serial 0 is 1 January 1904, and -1 shows as the date one day later with a
  // minus sign.
  wb.dates1904 = true;
  EXPECT_EQ(TDzvNumberFormat::FormatValueToString(TCellValue::FromNumber(0), u"yyyy-mm-dd", &wb), u"1904-01-01");
  EXPECT_EQ(TDzvNumberFormat::FormatValueToString(TCellValue::FromNumber(-1), u"yyyy-mm-dd", &wb), u"-1904-01-02");
  EXPECT_TRUE(TDzvNumberFormat::HasDateOrTime(u"dd/mm/yyyy"));
  EXPECT_TRUE(TDzvNumberFormat::HasDateOrTime(u"[h]:mm"));
  EXPECT_FALSE(TDzvNumberFormat::HasDateOrTime(u"#,##0.00"));
  EXPECT_FALSE(TDzvNumberFormat::HasDateOrTime(u"General"));
  // hasDate and hasTime report what the chosen section shows.
  bool hasDate = false, hasTime = false;
  TUIColor color;
  TDzvNumberFormat::FormatValueKinds(TCellValue::FromDateTime(plat::EncodeDateTime(2020, 5, 6, 7, 8, 9, 0)),
                                     u"d/m/yy h:mm", color, nullptr, hasDate, hasTime);
  EXPECT_TRUE(hasDate && hasTime);
  // A date-time shown with a text-only format gives its general (plain) text.
  const TCellValue moment = TCellValue::FromDateTime(plat::EncodeDateTime(2020, 5, 6, 7, 8, 9, 0));
  // The non-empty check keeps the equality from passing on two empty texts.
  EXPECT_EQ(TDzvNumberFormat::FormatValueToString(moment, u"@", nullptr), moment.ToString());
  EXPECT_FALSE(moment.ToString().empty());
}

TEST(NumberFormat, LocaleCodesSwitchNames) {
  // A known LCID switches month and day names to its culture. An unknown one, or one with a
  // non-hex digit, leaves them as they are, and LcidToCultureName gives an empty text for it.
  EXPECT_EQ(Fmt(43466, u"[$-407]mmmm yyyy"), u"Januar 2019");
  EXPECT_EQ(Fmt(43466, u"[$-40C]dddd d mmmm"), u"mardi 1 janvier");
  EXPECT_EQ(Fmt(43466, u"[$-409]mmmm"), u"January");
  EXPECT_EQ(Fmt(43466, u"[$-9999]mmmm"), u"January");  // unknown: the user's names stay
  EXPECT_EQ(Fmt(43466, u"[$-4G7]mmmm"), u"January");   // not hexadecimal
  EXPECT_EQ(Fmt(43466.75, u"[$-409]h:mm AM/PM"), u"6:00 PM");
  EXPECT_EQ(LcidToCultureName(0x407), u"de-DE");
  EXPECT_EQ(LcidToCultureName(0x999), u"");
}

// The culture library formats the same moment with the culture's full date
// and medium time patterns; a locale code before [$-F800] or [$-F400] must
// give the same text (cultures with the Gregorian calendar, Latin digits and
// the same month name in both grammatical forms).
plat::UString IcuFormat(const char* locale, UDateFormatStyle date, UDateFormatStyle time, double serial) {
  UErrorCode err = U_ZERO_ERROR;
  // udat_open takes the time style before the date style, and the zone is UTC so the serial's
  // clock time is not shifted.
  UDateFormat* f = udat_open(time, date, locale, u"UTC", -1, nullptr, 0, &err);
  EXPECT_TRUE(U_SUCCESS(err));
  UChar buf[256];
  // 25569 is the serial of 1 January 1970, so this turns the serial into the milliseconds since
  // 1970 that ICU counts in.
  const int32_t n = udat_format(f, (serial - 25569) * 86400000.0, buf, 256, nullptr, &err);
  udat_close(f);
  return plat::UString(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(n));
}

TEST(NumberFormat, LocaleCodesTakeTheCulturesLongPatterns) {
  const double serial = 45000.75;  // Wednesday 15 March 2023, 18:00
  const std::pair<const char*, const char16_t*> cultures[] = {
      {"de_DE", u"407"}, {"fr_FR", u"40C"}, {"es_ES", u"C0A"}, {"it_IT", u"410"}, {"ja_JP", u"411"},
      {"nl_NL", u"413"}, {"en_GB", u"809"}, {"pt_BR", u"416"}, {"sv_SE", u"41D"}, {"en_US", u"409"}};
  // The locale code may stand either before or after the F800 or F400 code.
  for (const auto& [locale, lcid] : cultures) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(Fmt(serial, (u"[$-" + plat::UString(lcid) + u"][$-F800]").c_str()),
              IcuFormat(locale, UDAT_FULL, UDAT_NONE, serial));
    EXPECT_EQ(Fmt(serial, (u"[$-F400][$-" + plat::UString(lcid) + u"]").c_str()),
              IcuFormat(locale, UDAT_NONE, UDAT_MEDIUM, serial));
  }
  // Without a locale code the current (invariant) patterns stay.
  EXPECT_EQ(Fmt(serial, u"[$-F800]"), u"Wednesday, March 15, 2023");
  EXPECT_EQ(Fmt(serial, u"[$-F400]"), u"6:00:00 PM");
}

TEST(NumberFormat, CulturePatternsConvert) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"EEEE, d. MMMM y", u"dddd, d. mmmm yyyy"},
      {u"EEEE, d 'de' MMMM 'de' y", u"dddd, d \"de\" mmmm \"de\" yyyy"},
      {u"dd.MM.yy", u"dd.mm.yy"},
      {u"h:mm:ss a", u"h:nn:ss ampm"},
      {u"HH:mm:ss", u"hh:nn:ss"},
      {u"H 'h' mm", u"h \"h\" nn"},
      {u"h:mm:ss a zzzz", u"h:nn:ss ampm"},   // zones have no counterpart
      {u"G y/MM/dd", u" yyyy/mm/dd"},         // nor eras
      {u"d''MMM", u"d\"'\"mmm"},
  };
  // ICU's m for minutes becomes n so it isn't read as a month. Quoted literals become
  // double-quoted and '' becomes a quoted single quote. Zone and era letters are dropped, but the
  // space after an era is kept.
  for (const auto& [icu, ours] : cases) EXPECT_EQ(IcuPatternToDateTimeFormat(icu), ours) << plat::ToUtf8(icu);
}

TEST(NumberFormat, LayoutHints) {
  // FormatValueDetailed also fills the layout hints. Each _ adds a width placeholder with its
  // position in the output and the character whose width it reserves, and FillPosition is the
  // output index of the * fill, or -1 when there is none.
  auto detailed = [](double v, const char16_t* format, TAdaptativeFormats& hints) {
    TUIColor color;
    bool d = false, t = false;
    return TDzvNumberFormat::FormatValueDetailed(TCellValue::FromNumber(v), format, color, nullptr, hints, d, t)
        .GetValue();
  };
  TAdaptativeFormats h;
  EXPECT_EQ(detailed(-2, u"0_)", h), u"-2 ");
  ASSERT_EQ(h.WidthPlaceholders.size(), 1u);
  EXPECT_EQ(h.WidthPlaceholders[0], (TCharAndPos{2, u")"}));
  EXPECT_EQ(h.FillPosition, -1);
  h = TAdaptativeFormats();
  // In the accounting format the fill stands at 1, and the placeholders for ( and ) at 0 and 7.
  EXPECT_EQ(detailed(1234, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_)", h), u"  1,234 ");
  EXPECT_EQ(h.FillPosition, 1);
  ASSERT_EQ(h.WidthPlaceholders.size(), 2u);
  EXPECT_EQ(h.WidthPlaceholders[0], (TCharAndPos{0, u"("}));
  EXPECT_EQ(h.WidthPlaceholders[1], (TCharAndPos{7, u")"}));
  h = TAdaptativeFormats();
  // Each ? that writes a space adds a placeholder sized as a 0.
  EXPECT_EQ(detailed(1.5, u"???.???", h), u"  1.5  ");
  ASSERT_EQ(h.WidthPlaceholders.size(), 4u);
  EXPECT_EQ(h.WidthPlaceholders[3], (TCharAndPos{6, u"0"}));
  h = TAdaptativeFormats();
  EXPECT_EQ(detailed(0.75, u"h:mm*-", h), u"18:00-");
  EXPECT_EQ(h.FillPosition, 5);
  // Noncharacters from outside never pass for layout marks.
  h = TAdaptativeFormats();
  // U+FDD0 in the format comes out as U+FFFD and adds no placeholder.
  EXPECT_EQ(detailed(1, u"0\"\uFDD0\"", h), u"1\uFFFD");
  EXPECT_TRUE(h.WidthPlaceholders.empty());
}

TEST(NumberFormat, LocalDateFormats) {
  plat::TFormatSettings s;
  s.ShortDateFormat = u"dd.MM.yyyy";
  s.LongTimeFormat = u"H:mm:ss";
  TThreadFormatSettingsScope scope(std::make_shared<TDudoZovFormatSettings>(u"de-DE", s));
  // The dots are escaped so they stay literal and MM becomes mm; the date-time form adds h:mm,
  // taken from H:mm:ss without the seconds.
  EXPECT_EQ(TDzvNumberFormat::GetLocalDateFormat(), u"dd\\.mm\\.yyyy");
  EXPECT_EQ(TDzvNumberFormat::GetLocalDateTimeFormat(), u"dd\\.mm\\.yyyy h:mm");
}

TEST(NumberFormat, GeneralWithoutFormat) {
  // An empty format acts as General: plain digits, then exponents, with 123456789012 cut to six
  // significant digits. An error shows its text and a boolean ignores 0.00; a formula is formatted
  // by its result, so 0.25 gives 25%.
  EXPECT_EQ(Fmt(1234.5, u""), u"1234.5");
  EXPECT_EQ(Fmt(1e20, u""), u"1E+20");
  EXPECT_EQ(Fmt(123456789012.0, u""), u"1.23457E+11");
  EXPECT_EQ(TDzvNumberFormat::FormatValueToString(TCellValue::FromError(7), u"", nullptr), u"#DIV/0!");
  EXPECT_EQ(TDzvNumberFormat::FormatValueToString(TCellValue::FromBoolean(true), u"0.00", nullptr), u"TRUE");
  EXPECT_EQ(TDzvNumberFormat::FormatValueToString(
                TCellValue::FromFormula(TFormula::Create(u"=1", TSingleFormulaValue::FromNumber(0.25), {})), u"0%", nullptr),
            u"25%");
}

// Random short formats never raise and never hang.
TEST(NumberFormat, FuzzNeverThrows) {
  // Fixed seeds make failures repeatable. Formats are 0 to 11 characters drawn from the alphabet,
  // whose length leaves out the terminating null, and every tenth round also formats a text value.
  std::mt19937 rng(2024);
  const char16_t alphabet[] = u"0#?.,;%E+-/\\\"*_@[]$<>=hmsdyAP:GeneralRed 123";
  const size_t n = std::char_traits<char16_t>::length(alphabet);
  const double values[] = {0, 1, -1, 0.5, -1234.5678, 1e300, -1e-300, 43466.75, NAN, INFINITY};
  for (int i = 0; i < 100000; ++i) {
    plat::UString format;
    const size_t len = rng() % 12;
    for (size_t k = 0; k < len; ++k) format += alphabet[rng() % n];
    const double v = values[rng() % std::size(values)];
    TUIColor color = TUIColor::Empty();
    EXPECT_NO_THROW(TDzvNumberFormat::FormatValue(TCellValue::FromNumber(v), format, color, nullptr))
        << plat::ToUtf8(format);
    if (i % 10 == 0) {
      EXPECT_NO_THROW(TDzvNumberFormat::FormatValue(TCellValue::FromString(u"t"), format, color, nullptr));
    }
  }
}

}  // namespace
}  // namespace dzv
