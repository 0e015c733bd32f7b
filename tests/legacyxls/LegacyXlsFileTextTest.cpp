// Text entry of the file object: typed texts stored as numbers with their
// percent, scientific and currency formats, Booleans, dates with the date
// (and time) pattern, or text; the saved workbook read back by xlrd. Then
// the recognisers' edge cases one by one.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "Ole2TestKit.h"
#include "WorkbookTestKit.h"
#include "legacyxls/DzvMessages.h"
#include "legacyxls/LegacyXlsFile.h"

namespace legacyxls {
namespace legacyxlsfiletexttest {

// The default locale settings replaced for a scope.
class LocaleScope {
 public:
  explicit LocaleScope(const plat::TFormatSettings& s) { SetDefaultLocaleFormatSettings(s); }
  ~LocaleScope() { SetDefaultLocaleFormatSettings(plat::TFormatSettings::Invariant()); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;
};

// Dates with "." and times with "." too: a date text then holds the time
// separator, so the time pattern follows the date pattern.
plat::TFormatSettings Dotted() {
  plat::TFormatSettings s;
  s.DateSeparator = u'.';
  s.TimeSeparator = u'.';
  s.ShortDateFormat = u"d.M.yyyy";
  return s;
}

plat::TFormatSettings NoCurrencySymbol() {
  plat::TFormatSettings s;
  s.CurrencyString.clear();
  return s;
}

std::unique_ptr<TLegacyXlsFile> NewBook() {
  auto f = std::make_unique<TLegacyXlsFile>(nullptr);
  f->Connect();
  f->NewFile(1);
  return f;
}

TDzvFormat WithNumberFormat(TLegacyXlsFile& f, const plat::UString& format) {
  TDzvFormat fm = f.GetFormatList(15);
  fm.Format = format;
  return fm;
}

// Per row of column A: cell type, value and number format as xlrd reads them.
std::map<int, std::string> XlrdColumnA(TLegacyXlsFile& f) {
  const std::string out = kit::XlrdOfSaved(f,
                                           "s = b.sheet_by_index(0)\n"
                                           "for r in range(s.nrows):\n"
                                           "    c = s.cell(r, 0)\n"
                                           "    x = b.xf_list[c.xf_index] if c.ctype else None\n"
                                           "    f = b.format_map[x.format_key].format_str if x else ''\n"
                                           "    print(r + 1, c.ctype, repr(c.value), f, sep='|')\n");
  std::map<int, std::string> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t bar = line.find('|');
    if (bar != std::string::npos) rows[std::stoi(line.substr(0, bar))] = line.substr(bar + 1);
  }
  return rows;
}

TEST(LegacyXlsFileText, TypedTextsAsXlrdReadsThem) {
  enum class Locale { US, Dotted, NoCurrencySymbol };
  struct Case {
    const char16_t* text;
    std::string expected;  // xlrd's cell type | value | number format
    Locale locale = Locale::US;
    const char16_t* fm = nullptr;         // the overload with a format of this number format
    const char16_t* cellFormat = nullptr;  // the cell's number format before the entry
    const char16_t* timeFormat = u"";
  };
  const Case cases[] = {
      {u"12.5%", "2|0.125|0.00%"},
      {u"50%", "2|0.5|0%"},
      {u"%50", "2|0.5|0%"},
      {u"1e3", "2|1000.0|0.00E+00"},
      {u"Hello", "1|'Hello'|General"},
      {u"$2,468.50", "2|2468.5|$###,###.00_);[Red]\\($###,###.00\\)"},
      {u"2,468$", "2|2468.0|$###,###_);[Red]\\($###,###\\)"},
      {u"9,876", "2|9876.0|General"},
      {u"9,876", "2|9876.0|0.000", Locale::US, nullptr, u"0.000"},
      {u"9,87", "1|'9,87'|General"},
      {u"true", "4|1|General"},
      {u" FALSE ", "4|0|General"},
      {u"TRUE", "4|1|0.000", Locale::US, nullptr, u"0.000"},  // the cell keeps its format
      {u"3/15/2024", "3|45366.0|M/d/yyyy"},
      {u"  Spaced  ", "1|'  Spaced  '|General"},  // stored as given
      {u"\t7\r\n", "2|7.0|General"},  // control characters trimmed
      {u"", "0|''|"},
      // Fm goes to every kind of value; a recognised number changes only
      // its number format.
      {u"Hello", "1|'Hello'|0.0", Locale::US, u"0.0"},
      {u"false", "4|0|0.0", Locale::US, u"0.0"},
      {u"25%", "2|0.25|0%", Locale::US, u"0.0"},
      {u"7", "2|7.0|0.0", Locale::US, u"0.0"},
      // A time pattern with AMPM outside quotes is used with AM/PM.
      {u"15.3.2024", "3|45366.0|d.M.yyyy h.mm AM/PM", Locale::Dotted, nullptr, nullptr, u"h.mm AMPM"},
      {u"15.3.2024", "3|45366.0|d.M.yyyy h.mm \"AMPM\" AM/PM", Locale::Dotted, nullptr, nullptr,
       u"h.mm \"AMPM\" ampm"},
      {u"15.3.2024", "3|45366.0|d.M.yyyy h:mm AM/PM", Locale::Dotted},  // the short time pattern
      // Day 0 written as dotted whole numbers stays text.
      {u"30.12.1899", "1|'30.12.1899'|General", Locale::Dotted},
      // Without a currency symbol a plain number is no currency amount.
      {u"123", "2|123.0|General", Locale::NoCurrencySymbol},
      {u"1,234.5", "2|1234.5|General", Locale::NoCurrencySymbol},
      {u"12.5%", "2|0.125|0.00%", Locale::NoCurrencySymbol},
  };
  auto f = NewBook();
  int32_t row = 0;
  for (const Case& c : cases) {
    ++row;
    const plat::TFormatSettings settings = c.locale == Locale::Dotted             ? Dotted()
                                           : c.locale == Locale::NoCurrencySymbol ? NoCurrencySymbol()
                                                                                  : plat::TFormatSettings();
    LocaleScope scope(settings);
    if (c.cellFormat) f->SetCellString(row, 1, u"0", WithNumberFormat(*f, c.cellFormat), u"", u"");
    if (c.fm)
      f->SetCellString(row, 1, c.text, WithNumberFormat(*f, c.fm), u"", c.timeFormat);
    else
      f->SetCellString(row, 1, c.text, u"", c.timeFormat);
  }
  EXPECT_TRUE(f->IsFileModified());
  const std::map<int, std::string> rows = XlrdColumnA(*f);
  row = 0;
  for (const Case& c : cases) {
    ++row;
    const auto it = rows.find(row);
    EXPECT_EQ(it == rows.end() ? std::string("(missing)") : it->second, c.expected)
        << "row " << row << ": " << plat::ToUtf8(c.text);
  }
}

TEST(LegacyXlsFileText, DateFormatGivenAndTheDateSystemOfTheWorkbook) {
  auto f = NewBook();
  f->SetOptions1904Dates(true);
  f->SetCellString(1, 1, u"3/15/2024", u"yyyy-mm-dd", u"");
  // A number is a number in either date system.
  f->SetCellString(2, 1, u"42", u"", u"");
  const std::string out = kit::XlrdOfSaved(*f,
                                           "s = b.sheet_by_index(0)\n"
                                           "x = b.xf_list[s.cell_xf_index(0, 0)]\n"
                                           "print(b.datemode, xlrd.xldate_as_tuple(s.cell_value(0, 0), b.datemode),"
                                           " b.format_map[x.format_key].format_str, s.cell_value(1, 0))\n");
  EXPECT_EQ(out, "1 (2024, 3, 15, 0, 0, 0) yyyy-mm-dd 42.0\n");
}

TEST(LegacyXlsFileText, OnlyWorksheetsAndTheirCellsTakeText) {
  TLegacyXlsFile f(nullptr);
  f.Connect();
  f.OpenFile(plat::FromUtf8((kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls/chart_sheet.xls").string()));
  ASSERT_FALSE(f.IsWorksheet(3));
  const int32_t formats = f.FormatListCount();
  f.SetActiveSheet(3);
  f.SetCellString(1, 1, u"5%", u"", u"");
  f.SetCellString(1, 1, u"Hello", WithNumberFormat(f, u"0.0"), u"", u"");
  EXPECT_FALSE(f.IsFileModified());
  EXPECT_EQ(f.FormatListCount(), formats);
  f.SetActiveSheet(1);
  EXPECT_EQ(kit::MessageOf([&] { f.SetCellString(0, 1, u"5", u"", u""); }), "Invalid Row (-1)");
  EXPECT_EQ(kit::MessageOf([&] { f.SetCellString(1, 0, u"Hello", u"", u""); }), "Invalid Column (-1)");
  f.SetActiveSheet(9);
  EXPECT_EQ(kit::MessageOf([&] { f.SetCellString(1, 1, u"5", u"", u""); }), "List index out of bounds (8)");
  EXPECT_FALSE(f.IsFileModified());
}

TEST(LegacyXlsFileText, DetectNumberDecorations) {
  plat::TFormatSettings euro;
  euro.CurrencyString = u"EUR";
  struct Case {
    const char16_t* in;
    const plat::TFormatSettings* settings;
    const char16_t* out;
    bool exp, percent, currency;
  } cases[] = {
      {u"1e5", nullptr, u"1e5", true, false, false},
      {u"1E5%", nullptr, u"1E5", true, true, false},
      {u"e5", nullptr, u"e5", false, false, false},  // an "e" first is no exponent
      {u"%", nullptr, u"", false, true, false},
      {u"5%", nullptr, u"5", false, true, false},
      {u"%5%", nullptr, u"5%", false, true, false},  // one sign only
      {u"$5", nullptr, u"5", false, false, true},
      {u"5$", nullptr, u"5", false, false, true},
      {u"$", nullptr, u"", false, false, true},
      {u"", nullptr, u"", false, false, false},
      {u"EUR 12", &euro, u" 12", false, false, true},
      {u"12 EUR", &euro, u"12 ", true, false, true},  // the "E" of the symbol counts as an exponent
      {u"eur 12", &euro, u"eur 12", false, false, false},  // the symbol as it is written
  };
  const plat::TFormatSettings us;
  for (const Case& c : cases) {
    plat::UString s = c.in;
    bool exp = false, percent = false, currency = false;
    TLegacyXlsFile::DetectNumberDecorations(s, exp, percent, currency, c.settings ? *c.settings : us);
    EXPECT_EQ(s, c.out) << plat::ToUtf8(c.in);
    EXPECT_EQ(exp, c.exp) << plat::ToUtf8(c.in);
    EXPECT_EQ(percent, c.percent) << plat::ToUtf8(c.in);
    EXPECT_EQ(currency, c.currency) << plat::ToUtf8(c.in);
  }
  // With no symbol nothing is a currency amount.
  plat::UString s = u"123";
  bool exp = true, percent = true, currency = true;
  TLegacyXlsFile::DetectNumberDecorations(s, exp, percent, currency, NoCurrencySymbol());
  EXPECT_EQ(s, u"123");
  EXPECT_FALSE(exp || percent || currency);
}

TEST(LegacyXlsFileText, ThousandSeparatorsOnlyBetweenGroupsOfThree) {
  plat::TFormatSettings german;
  german.DecimalSeparator = u',';
  german.ThousandSeparator = u'.';
  const plat::TFormatSettings us;
  struct Case {
    const char16_t* in;
    const char16_t* out;
    const plat::TFormatSettings& settings;
  } cases[] = {
      {u"1,234,567.25", u"1234567.25", us},
      {u"-1,234", u"-1234", us},
      {u"1234", u"1234", us},
      {u"123", u"123", us},
      {u"12,34", u"12,34", us},
      {u"1,23,456", u"1,23,456", us},
      {u",123", u",123", us},
      {u"1,234.5,6", u"1,234.5,6", us},  // a separator after the decimal point
      {u"1.234.567,5", u"1234567,5", german},
      {u"1.234,5", u"1234,5", german},
      {u"", u"", us},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLegacyXlsFile::RemoveThousandSeparators(c.in, c.settings), c.out) << plat::ToUtf8(c.in);
}

TEST(LegacyXlsFileText, RecognizedNumberFormats) {
  auto formatOf = [](const plat::TFormatSettings& s, bool decimals, bool currency, bool percent, bool exp) {
    TDzvFormat f;
    f.Format = u"kept";
    TLegacyXlsFile::ApplyRecognizedNumberFormat(s, decimals, currency, percent, exp, f);
    return plat::ToUtf8(f.Format);
  };
  const plat::TFormatSettings us;
  EXPECT_EQ(formatOf(us, true, false, false, false), "kept");
  EXPECT_EQ(formatOf(us, true, true, true, true), "0.00E+00");
  EXPECT_EQ(formatOf(us, false, true, true, false), "0%");
  EXPECT_EQ(formatOf(us, true, true, false, false), "$###,###.00_);[Red]\\($###,###.00\\)");

  plat::TFormatSettings euro;
  euro.CurrencyString = u"€";
  euro.CurrencyDecimals = 3;
  struct Case {
    uint8_t currencyFormat, negCurrFormat;
    const char* expected;
  } cases[] = {
      {1, 1, "###,###.000€;[Red]-€###,###.000"},
      {2, 2, "€\\ ###,###.000;[Red]€-###,###.000"},
      {3, 3, "###,###.000\\ €;[Red]€###,###.000-"},
      {0, 4, "€###,###.000_);[Red]\\(###,###.000€\\)"},
      {0, 5, "€###,###.000;[Red]-###,###.000€"},
      {0, 6, "€###,###.000;[Red]###,###.000-€"},
      {0, 7, "€###,###.000;[Red]###,###.000€-"},
      {3, 8, "###,###.000\\ €;[Red]-###,###.000\\ €"},
      {0, 9, "€###,###.000;[Red]-€\\ ###,###.000"},
      {0, 10, "€###,###.000;[Red]###,###.000\\ €-"},
      {0, 11, "€###,###.000;[Red]€\\ ###,###.000-"},
      {0, 12, "€###,###.000;[Red]€\\ -###,###.000"},
      {0, 13, "€###,###.000;[Red]###,###.000-\\ €"},
      {0, 14, "€###,###.000_);[Red]\\(€\\ ###,###.000\\)"},
      {0, 15, "€###,###.000_);[Red]\\(###,###.000\\ €\\)"},
      {9, 16, "€###,###.000_);[Red]\\(€###,###.000\\)"},  // unknown patterns as 0
  };
  for (const Case& c : cases) {
    euro.CurrencyFormat = c.currencyFormat;
    euro.NegCurrFormat = c.negCurrFormat;
    EXPECT_EQ(formatOf(euro, true, true, false, false), c.expected) << int(c.negCurrFormat);
  }
}

TEST(LegacyXlsFileText, DateTextsAndTheirFormats) {
  struct Result {
    bool ok;
    double value;
    std::string format;
    bool hasTime, hasDate;
    bool operator==(const Result&) const = default;
  };
  auto recognize = [](const char16_t* text, const plat::TFormatSettings* s, const char16_t* timeFormat = u"",
                      const char16_t* dateFormat = u"") {
    Result r{};
    plat::UString format;
    r.ok = TLegacyXlsFile::RecognizeDateText(text, r.value, format, s, timeFormat, dateFormat, r.hasTime,
                                             r.hasDate);
    r.format = plat::ToUtf8(format);
    return r;
  };
  const plat::TFormatSettings dotted = Dotted();
  EXPECT_EQ(recognize(u"3/15/2024", nullptr), (Result{true, 45366, "M/d/yyyy", false, true}));
  EXPECT_EQ(recognize(u"3/15/2024", nullptr, u"", u"dd mmm yyyy"), (Result{true, 45366, "dd mmm yyyy", false, true}));
  // Dates only: a time, or a date with a time, is no date.
  EXPECT_FALSE(recognize(u"10:30", nullptr).ok);
  EXPECT_FALSE(recognize(u"3/15/2024 10:30", nullptr).ok);
  // Before day 1 nothing counts as a date.
  EXPECT_EQ(recognize(u"12/30/1899", nullptr), (Result{false, 0, "", false, false}));
  EXPECT_FALSE(recognize(u"1/1/1800", nullptr).ok);
  // Day 0 as dotted whole numbers is refused; the next day is a date.
  EXPECT_FALSE(recognize(u"30.12.1899", &dotted).ok);
  EXPECT_EQ(recognize(u"31.12.1899", &dotted, u"hh.mm AMPM"), (Result{true, 1, "d.M.yyyy hh.mm AM/PM", true, true}));
  // Without settings the default locale's are read.
  {
    LocaleScope scope(dotted);
    EXPECT_EQ(recognize(u"15.3.2024", nullptr), (Result{true, 45366, "d.M.yyyy h:mm AM/PM", true, true}));
  }
  EXPECT_FALSE(recognize(u"15.3.2024", nullptr).ok);
}

TEST(LegacyXlsFileText, ReplaceOutsideQuotes) {
  auto replaced = [](const char16_t* s) {
    return plat::ToUtf8(TLegacyXlsFile::ReplaceOutsideQuotes(s, u"AMPM", u"AM/PM"));
  };
  EXPECT_EQ(replaced(u"h:mm AMPM"), "h:mm AM/PM");
  EXPECT_EQ(replaced(u"h:mm ampm"), "h:mm AM/PM");
  EXPECT_EQ(replaced(u"h:mm \"AMPM\" AmPm"), "h:mm \"AMPM\" AM/PM");
  EXPECT_EQ(replaced(u"\"open AMPM"), "\"open AMPM");  // a quote left open holds the rest
  EXPECT_EQ(replaced(u"AMPMAMPM"), "AM/PMAM/PM");
  EXPECT_EQ(replaced(u"AMP"), "AMP");
  EXPECT_EQ(replaced(u""), "");
  EXPECT_EQ(plat::ToUtf8(TLegacyXlsFile::ReplaceOutsideQuotes(u"straße", u"SS", u"x")), "straße");
  EXPECT_EQ(plat::ToUtf8(TLegacyXlsFile::ReplaceOutsideQuotes(u"abc", u"", u"x")), "abc");
}

}  // namespace legacyxlsfiletexttest
}  // namespace legacyxls
