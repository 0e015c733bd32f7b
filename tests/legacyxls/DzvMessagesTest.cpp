/*
 * Tests the legacy workbook helpers in DzvMessages by calling their free functions directly:
 * column letters, finding a file against a base path and its "Can't find the file" message, number
 * and date formatting, upper-casing, variant-to-text and small range helpers.
 * FormatSettingsAreInvariantUnlessInjected changes the process-wide default locale settings and
 * puts the invariant ones back at its end. VariantTextAndHelpers expects invariant output such as
 * "1E20", so it relies on that restore.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/Ole2TestKit.h"

namespace legacyxls {
namespace {

using kit::MessageOf;

TEST(DzvMessages, ColumnLetters) {
  // Columns count from 1 in base 26 with no zero digit: 702 = 26·26 + 26 is ZZ, so 703 is the
  // first three-letter column, AAA.
  const std::pair<int32_t, const char16_t*> cases[] = {{1, u"A"},   {26, u"Z"},   {27, u"AA"},  {52, u"AZ"},
                                                        {53, u"BA"}, {256, u"IV"}, {702, u"ZZ"}, {703, u"AAA"}};
  for (auto [c, letters] : cases) EXPECT_EQ(EncodeColumnLetters(c), letters) << c;
}

TEST(DzvMessages, FindFileOnBasePath) {
  kit::Scratch dir;
  { std::ofstream(dir / "book.xls") << "x"; }
  // Appending an empty path gives the folder with a trailing separator.
  const plat::UString base = plat::FromUtf8((dir / "").string());
  const plat::UString full = plat::FromUtf8((dir / "book.xls").string());
  EXPECT_EQ(FindFileOnBasePath(base, u"book.xls"), full);
  // The parent path of dir/x is the folder without a trailing separator, so the lookup must add
  // one to reach the same full name.
  const plat::UString noDelimiter = plat::FromUtf8((dir / "x").parent_path().string());
  EXPECT_EQ(FindFileOnBasePath(noDelimiter, u"book.xls"), full);
  // An absolute name ignores the base path.
  EXPECT_EQ(FindFileOnBasePath(u"/nowhere", full), full);
  EXPECT_EQ(MessageOf([&] { FindFileOnBasePath(base, u"missing.xls"); }),
            "Can't find the file \"" + (dir / "missing.xls").string() + "\"");
  // A missing absolute name is reported as given, not joined to the base.
  EXPECT_EQ(MessageOf([&] { FindFileOnBasePath(base, u"/no/such/book.xls"); }),
            "Can't find the file \"/no/such/book.xls\"");
  // A name starting with a backslash is reported alone, not joined to the drive-style base.
  EXPECT_EQ(MessageOf([&] { FindFileOnBasePath(u"C:\\data", u"\\book.xls"); }),
            "Can't find the file \"\\book.xls\"");
  // A blank base path looks beside the program, and the message names the file alone.
  EXPECT_EQ(MessageOf([&] { FindFileOnBasePath(u" ", u"book.xls"); }), "Can't find the file \"book.xls\"");
  // The running test binary surely exists beside the program, so its bare name must resolve to its
  // full path.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(FindFileOnBasePath(u" ", plat::FromUtf8(program.filename().string())),
            plat::FromUtf8(program.string()));
  // A folder is no file.
  EXPECT_EQ(MessageOf([&] { FindFileOnBasePath(u"", u"/tmp"); }), "Can't find the file \"/tmp\"");
}

TEST(DzvMessages, FormatSettingsAreInvariantUnlessInjected) {
  EXPECT_EQ(InvariantFormatSettings().DecimalSeparator, u'.');
  EXPECT_EQ(DefaultLocaleFormatSettings().ShortDateFormat, plat::TFormatSettings::Invariant().ShortDateFormat);
  plat::TFormatSettings german;
  german.DecimalSeparator = u',';
  // EnsureAmPmStrings fills emptied AM and PM strings with "AM" and "PM".
  german.TimeAMString.clear();
  german.TimePMString.clear();
  EnsureAmPmStrings(german);
  EXPECT_EQ(german.TimeAMString, u"AM");
  EXPECT_EQ(german.TimePMString, u"PM");
  // The injected settings change VariantToText's decimal separator, but InvariantFormatSettings
  // still answers '.'.
  SetDefaultLocaleFormatSettings(german);
  EXPECT_EQ(VariantToText(TXlsVariant(1.5)), u"1,5");
  EXPECT_EQ(InvariantFormatSettings().DecimalSeparator, u'.');
  SetDefaultLocaleFormatSettings(plat::TFormatSettings::Invariant());
  EXPECT_EQ(VariantToText(TXlsVariant(1.5)), u"1.5");
}

TEST(DzvMessages, NumbersDatesAndCase) {
  // v starts at 7 so that each rejected text can be seen to reset it to 0.
  double v = 7;
  EXPECT_TRUE(TryParseInvariantFloat(u"1.5", v));
  EXPECT_EQ(v, 1.5);
  EXPECT_TRUE(TryParseInvariantFloat(u"-2.5E3", v));
  EXPECT_EQ(v, -2500);
  for (const char16_t* bad : {u"1,5", u"1.5x", u"", u"1,000"}) {
    EXPECT_FALSE(TryParseInvariantFloat(bad, v)) << plat::ToUtf8(bad);
    EXPECT_EQ(v, 0);
  }
  // ß expands to SS, so the upper-cased text is one character longer.
  EXPECT_EQ(WideUpperCaseStr(u"gr\u00fc\u00dfe"), u"GR\u00dcSSE");
  // true selects the 1904 date system, where serial 0 is 1904-01-01. The 1900 system puts serial 0
  // at 1899-12-30.
  EXPECT_EQ(FormatExcelDateTime(u"yyyy-mm-dd", true, plat::TFormatSettings::Invariant(), 0), u"1904-01-01");
  EXPECT_EQ(FormatExcelDateTime(u"yyyy-mm-dd", false, 0), u"1899-12-30");
  // A NaN or out-of-range serial formats as "##" rather than throwing.
  EXPECT_EQ(FormatExcelDateTime(u"yyyy-mm-dd", false, std::nan("")), u"##");
  EXPECT_EQ(FormatExcelDateTime(u"yyyy-mm-dd", false, 1e300), u"##");
}

TEST(DzvMessages, VariantTextAndHelpers) {
  EXPECT_EQ(VariantToText(TXlsVariant()), u"");
  EXPECT_EQ(VariantToText(TXlsVariant(TXlsNull{})), u"");
  EXPECT_EQ(VariantToText(TXlsVariant(true)), u"True");
  EXPECT_EQ(VariantToText(TXlsVariant(int64_t{-42})), u"-42");
  // Large doubles are written in exponent form without a plus sign.
  EXPECT_EQ(VariantToText(TXlsVariant(1e20)), u"1E20");
  EXPECT_EQ(VariantToText(TXlsVariant(plat::UString(u"x"))), u"x");
  // A fractional serial adds the time, here .5 as 12:00:00 PM. A whole serial gives the date
  // alone.
  EXPECT_EQ(VariantToText(TXlsVariant(TXlsDate{45000.5})), u"3/15/2023 12:00:00 PM");
  EXPECT_EQ(VariantToText(TXlsVariant(TXlsDate{45000})), u"3/15/2023");
  EXPECT_THROW(VariantToText(TXlsVariant(TXlsError{0x2A})), plat::EConvertError);
  // The second and fourth members move by 10 and the first and third by -1: {1,2,3,4} becomes
  // {0,12,2,14}.
  EXPECT_EQ(OffsetCellRange({1, 2, 3, 4}, 10, -1), (TXlsCellRange{0, 12, 2, 14}));
  TXlsNamedRange r{u"n", u"=A1", 3, 4};
  InitXlsNamedRange(r);
  EXPECT_TRUE(r.Name.empty() && r.RangeFormula.empty() && r.OptionFlags == 0 && r.NameSheetIndex == 0);
}

}  // namespace
}  // namespace legacyxls
