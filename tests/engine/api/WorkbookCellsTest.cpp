// Cell values through the workbook object: typed-in text converted to values
// and formats (checked by openpyxl after an xlsx save), text imported and
// saved as xls (checked by xlrd), the text, colour and HTML a cell shows,
// cells copied between workbooks, the row walk, and conditional formats of
// a LibreOffice file in the cell HTML.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/api/ApiTestSupport.h"
#include "engine/api/CellTextConversion.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellValue.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/Encodings.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/RichString.h"
#include "engine/core/UIColor.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace workbook_cells_test {

using testing::CoreErrorOf;
using testing::Quote;
using testing::RunPython;
using testing::RunPythonOnSaved;
using testing::TempDir;
using testing::XlsMessageOf;

using dzv::biff8test::Utf8;

// English (United States) settings with the given currency layouts.
std::shared_ptr<const TDudoZovFormatSettings> EnUs(uint8_t currencyFormat = 0, uint8_t negCurrFormat = 0) {
  plat::TFormatSettings settings = plat::TFormatSettings::Invariant();
  settings.CurrencyFormat = currencyFormat;
  settings.NegCurrFormat = negCurrFormat;
  return std::make_shared<TDudoZovFormatSettings>(u"en-US", settings);
}

std::string NumberFormatOf(TDzvSpreadsheet& book, int32_t row, int32_t col) {
  return Utf8(book.GetFormat(book.GetCellFormat(row, col)).Format);
}

TEST(CurrencyFormat, FollowsBothCurrencySettings) {
  struct Case {
    uint8_t Positive;
    uint8_t Negative;
    bool Decimals;
    const char16_t* Expected;
  };
  const Case cases[] = {
      {0, 0, true, u"$###,###.00_);[Red]\\($###,###.00\\)"},
      {0, 1, false, u"$###,###;[Red]-$###,###"},
      {1, 5, false, u"###,###$;[Red]-###,###$"},
      {2, 9, false, u"$\\ ###,###;[Red]-$\\ ###,###"},
      {3, 8, true, u"###,###.00\\ $;[Red]-###,###.00\\ $"},
      {0, 14, false, u"$###,###_);[Red]\\($\\ ###,###\\)"},
      {9, 99, false, u"$###,###_);[Red]\\($###,###\\)"},
  };
  for (const Case& c : cases) {
    plat::TFormatSettings settings = plat::TFormatSettings::Invariant();
    settings.CurrencyFormat = c.Positive;
    settings.NegCurrFormat = c.Negative;
    EXPECT_EQ(CurrencyFormatFor(settings, c.Decimals), c.Expected) << int(c.Positive) << " " << int(c.Negative);
  }
}

TEST(GuessDateTimeFormat, CountsSeparatorsAndAmPm) {
  const plat::TFormatSettings& s = plat::TFormatSettings::Invariant();
  EXPECT_EQ(GuessDateTimeFormat(u"1/2/2020", s), 14);
  EXPECT_EQ(GuessDateTimeFormat(u"1/2/2020 10:00", s), 22);
  EXPECT_EQ(GuessDateTimeFormat(u"Jan/20", s), 17);
  EXPECT_EQ(GuessDateTimeFormat(u"14:30", s), 20);
  EXPECT_EQ(GuessDateTimeFormat(u"2:30 PM", s), 18);
  EXPECT_EQ(GuessDateTimeFormat(u"2:30:10 pm", s), 19);
  EXPECT_EQ(GuessDateTimeFormat(u"14:30:10", s), 21);
  EXPECT_EQ(GuessDateTimeFormat(u"January 2", s), 22);
  // "AM" at the very start is no AM/PM marker.
  EXPECT_EQ(GuessDateTimeFormat(u"AM2:30", s), 20);
}

// The acceptance table: typed texts, the values and formats they give, and
// what openpyxl reads of them after an xlsx save.
TEST(ConvertString, TypedTextsBecomeValuesAndFormats) {
  TThreadFormatSettingsScope scope(EnUs(0, 0));
  TDzvSpreadsheet book;
  book.NewFile(1);
  TDzvFormat dateFormat = book.GetFormat(0);
  dateFormat.Format = u"m/d/yyyy";
  book.SetCellFormat(9, 1, book.AddFormat(dateFormat));

  const char16_t* typed[] = {u"12%",     u"12.5%",       u"1e3",    u"-$1,234.50", u"true",
                             u"14:30",   u"2:30 PM",     u"30:15",  u"1/2/2020",   u"=SUM(A1:A2)",
                             u"=FOO(",   u"=",           u"a\nb",   u"1,234",      u"=NOSUCHFUNCTION(1)"};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(typed)); ++i)
    book.SetCellFromString(i + 1, 1, TRichString::Create(typed[i]));

  auto value = [&](int32_t row) { return book.GetCellValue(row, 1); };
  EXPECT_DOUBLE_EQ(value(1).GetAsNumber(), 0.12);
  EXPECT_EQ(NumberFormatOf(book, 1, 1), "0%");
  EXPECT_DOUBLE_EQ(value(2).GetAsNumber(), 0.125);
  EXPECT_EQ(NumberFormatOf(book, 2, 1), "0.00%");
  EXPECT_DOUBLE_EQ(value(3).GetAsNumber(), 1000);
  EXPECT_EQ(NumberFormatOf(book, 3, 1), "0.00E+00");
  EXPECT_DOUBLE_EQ(value(4).GetAsNumber(), -1234.5);
  EXPECT_EQ(NumberFormatOf(book, 4, 1), "$###,###.00_);[Red]\\($###,###.00\\)");
  EXPECT_TRUE(value(5).IsBoolean() && value(5).GetAsBoolean());
  // Dates come back as serial numbers.
  EXPECT_DOUBLE_EQ(value(6).GetAsNumber(), 14.5 / 24);
  EXPECT_EQ(NumberFormatOf(book, 6, 1), "h:mm");
  EXPECT_DOUBLE_EQ(value(7).GetAsNumber(), 14.5 / 24);
  EXPECT_EQ(NumberFormatOf(book, 7, 1), "h:mm AM/PM");
  EXPECT_NEAR(value(8).GetAsNumber(), 30.25 / 24, 1e-9);
  EXPECT_DOUBLE_EQ(value(9).GetAsNumber(), 43832);
  EXPECT_EQ(NumberFormatOf(book, 9, 1), "m/d/yyyy");
  ASSERT_TRUE(value(10).IsFormula());
  EXPECT_EQ(Utf8(value(10).GetAsFormula().Text), "=SUM(A1:A2)");
  EXPECT_EQ(Utf8(value(11).GetAsString()), "=FOO(");
  EXPECT_EQ(Utf8(value(12).GetAsString()), "=");
  EXPECT_EQ(Utf8(value(13).GetAsString()), "a\nb");
  EXPECT_TRUE(book.GetFormat(book.GetCellFormat(13, 1)).WrapText);
  EXPECT_DOUBLE_EQ(value(14).GetAsNumber(), 1234);
  EXPECT_EQ(book.GetCellFormat(14, 1), 0);
  EXPECT_TRUE(value(15).IsString());

  TempDir dir;
  const auto result = RunPythonOnSaved(book, dir, "typed.xlsx", TFileFormats::Xlsx,
                                       "import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                       "for r in range(1, 16):\n"
                                       "    c = ws.cell(row=r, column=1)\n"
                                       "    print(r, repr(c.value), c.number_format, bool(c.alignment.wrap_text))\n");
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output,
            "1 0.12 0% False\n"
            "2 0.125 0.00% False\n"
            "3 1000 0.00E+00 False\n"
            "4 -1234.5 $###,###.00_);[Red]\\($###,###.00\\) False\n"
            "5 True General False\n"
            "6 datetime.time(14, 30) h:mm False\n"
            "7 datetime.time(14, 30) h:mm AM/PM False\n"
            "8 datetime.datetime(1900, 1, 1, 6, 15) h:mm False\n"
            // m/d/yyyy is the settings' short date, built-in format 14, which
            // openpyxl names by its own spelling.
            "9 datetime.datetime(2020, 1, 2, 0, 0) mm-dd-yy False\n"
            "10 '=SUM(A1:A2)' General False\n"
            "11 '=FOO(' General False\n"
            "12 '=' General False\n"
            "13 'a\\nb' General True\n"
            "14 1234 General False\n"
            "15 '=NOSUCHFUNCTION(1)' General False\n");
}

TEST(ConvertString, GivenDateFormatsAloneAreTried) {
  TThreadFormatSettingsScope scope(EnUs());
  TDzvSpreadsheet book;
  book.NewFile(1);
  int32_t xf = -1;
  // "2020-01-02" is no date of the settings; the given format reads it.
  const TCellValue iso = book.ConvertString(TRichString::Create(u"2020-01-02"), xf, {u" ", u" yyyy-mm-dd "});
  ASSERT_TRUE(iso.IsDateTime());
  EXPECT_EQ(book.GetCellFormat(1, 1), -1);  // nothing stored
  // The number format follows the separators: neither "/" nor ":" gives 22.
  EXPECT_EQ(book.GetFormatStringOfXF(xf), TFormatRecordList::GetBuiltInFormat(22));
  xf = -1;
  // With formats given, the settings' own spelling is not tried.
  EXPECT_TRUE(book.ConvertString(TRichString::Create(u"1/2/2020"), xf, {u"yyyy-mm-dd"}).IsString());
  // An empty text is an empty value and leaves the XF alone.
  xf = 7;
  EXPECT_TRUE(book.ConvertString(TRichString(), xf, {}).IsEmpty());
  EXPECT_EQ(xf, 7);
}

// A tab-separated file with quotes and a byte-order mark, opened as text
// and saved as xls: xlrd reads numbers, dates, Booleans and texts.
TEST(TextImport, CsvOpenedAsTextSavesAsXlsThatXlrdReads) {
  TThreadFormatSettingsScope scope(EnUs());
  TempDir dir;
  const auto csv = dir / "in.txt";
  testing::WriteFile(csv, std::string("\xEF\xBB\xBF") + "name\tamount\twhen\tok\n"
                                                          "\"Smith, \"\"J\"\"\"\t1234.5\t1/2/2020\ttrue\n"
                                                          "caf\xC3\xA9\t12%\t14:30\tFALSE\n");
  TDzvSpreadsheet book;
  TOpenArguments arguments;
  arguments.Format = TFileFormats::Text;
  arguments.Delimiter = u'\t';
  book.OpenFile(plat::FromUtf8(csv.string()), arguments);
  const auto result = RunPythonOnSaved(book, dir, "out.xls", TFileFormats::Xls,
                                       "import sys, xlrd\n"
                                       "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                                       "for r in range(s.nrows):\n"
                                       "    print('|'.join('%d:%r' % (c.ctype, c.value) for c in s.row(r)))\n");
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output,
            "1:'name'|1:'amount'|1:'when'|1:'ok'\n"
            "1:'Smith, \"J\"'|2:1234.5|3:43832.0|4:1\n"
            "1:'caf\xC3\xA9'|2:0.12|3:0.6041666666666666|4:0\n");

  // A text save into an empty stream begins with the UTF-8 byte-order mark.
  plat::TMemoryStream out;
  const TDzvEncoding utf8(65001, true);
  book.SaveToStream(out, TFileFormats::Text, u'\t', &utf8);
  const plat::TBytes bytes = out.Bytes();
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes[0], 0xEF);
  EXPECT_EQ(bytes[1], 0xBB);
  EXPECT_EQ(bytes[2], 0xBF);
}

TEST(CellValues, SettersStoreAndCheckTheirArguments) {
  TDzvSpreadsheet book;
  EXPECT_EQ(CoreErrorOf([&] { book.SetCellNumber(1, 1, 1, -1); }), 2);
  book.NewFile(2);
  EXPECT_EQ(CoreErrorOf([&] { book.SetCellNumber(0, 1, 1, -1); }), 3);
  EXPECT_EQ(CoreErrorOf([&] { book.SetCellNumber(1, DzvConsts::MaxColumn() + 3, 1, -1); }), 4);
  EXPECT_EQ(CoreErrorOf([&] { book.SetCellNumber(DzvConsts::MaxRow() + 3, 1, 1, -1); }), 3);
  EXPECT_EQ(XlsMessageOf([&] { book.SetCellNumberOnSheet(3, 1, 1, 1, -1); }), 34);
  book.SetCellInteger(1, 1, 7, -1);
  book.SetCellInt64(1, 2, int64_t{1} << 40, -1);
  book.SetCellSingle(1, 3, 0.5f, -1);
  book.SetCellDateTime(1, 4, 43832.25 - 0, -1);  // a TDateTime: days since 1899-12-30
  book.SetCellString(1, 5, u"", -1);
  book.SetCellStringOnSheet(2, 3, 3, u"other", -1);
  int32_t xf = 0;
  EXPECT_DOUBLE_EQ(book.GetCellValue(1, 1, xf).GetAsNumber(), 7);
  EXPECT_EQ(xf, 0);
  EXPECT_DOUBLE_EQ(book.GetCellValue(1, 2).GetAsNumber(), 1099511627776.0);
  EXPECT_DOUBLE_EQ(book.GetCellValue(1, 3).GetAsNumber(), 0.5);
  EXPECT_DOUBLE_EQ(book.GetCellValue(1, 4).GetAsNumber(), 43832.25);
  // An empty text stores nothing; absent cells answer XF -1.
  EXPECT_TRUE(book.GetCellValue(1, 5, xf).IsEmpty());
  EXPECT_EQ(xf, -1);
  EXPECT_EQ(Utf8(book.GetCellValueOnSheet(2, 3, 3, xf).GetAsString()), "other");
  EXPECT_TRUE(book.GetRecalcNeeded());
  // The indexed getter counts stored cells; past them is message 38.
  EXPECT_DOUBLE_EQ(book.GetCellValueIndexed(1, 3).GetAsNumber(), 0.5);
  EXPECT_EQ(XlsMessageOf([&] { book.GetCellValueIndexed(1, 9); }), 38);
}

TEST(CellValues, RowWalkFindsStoredCells) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellNumber(2, 2, 1, -1);
  book.SetCellNumber(2, 5, 1, -1);
  book.SetCellNumber(2, 9, 1, -1);
  EXPECT_EQ(book.GetColCountInRow(2), 3);
  EXPECT_EQ(book.GetColCountInRow(1), 0);
  EXPECT_EQ(book.GetColCountInRow(100), 0);
  EXPECT_EQ(book.GetColFromIndex(2, 2), 5);
  EXPECT_EQ(book.GetColFromIndex(2, 0), 0);
  EXPECT_EQ(book.GetColFromIndex(2, 4), 0);
  // Between two stored cells: the position of the next one.
  EXPECT_EQ(book.GetColIndexInRow(2, 3), 2);
  EXPECT_EQ(book.GetColIndexInRow(2, 5), 2);
  EXPECT_EQ(book.GetColIndexInRow(2, 10), 4);
  EXPECT_EQ(book.GetColIndexInRow(7, 3), 0);
  EXPECT_EQ(book.GetColIndexInRowOnSheet(1, 2, 1), 1);
  EXPECT_EQ(CoreErrorOf([&] { book.GetColCountInRowOnSheet(1, 0); }), 3);
}

TEST(CellText, NumberFormatGivesTextAndColour) {
  TThreadFormatSettingsScope scope(EnUs());
  TDzvSpreadsheet book;
  book.NewFile(1);
  TDzvFormat red = book.GetFormat(0);
  red.Format = u"0.00;[Red]-0.00";
  const int32_t xf = book.AddFormat(red);
  book.SetCellNumber(1, 1, -1.5, xf);
  book.SetCellNumber(1, 2, 2, xf);
  TUIColor color;
  EXPECT_EQ(Utf8(book.GetStringFromCell(1, 1, 1, -1, color).GetValue()), "-1.50");
  EXPECT_EQ(color, TUIColor::FromRgb(255, 0, 0));
  EXPECT_EQ(Utf8(book.GetStringFromCell(1, 1, 2, 0, color).GetValue()), "2.00");
  EXPECT_TRUE(color.IsEmpty());
  EXPECT_EQ(Utf8(book.GetStringFromCell(1, 3, 3, 5, color).GetValue()), "");
  EXPECT_TRUE(color.IsEmpty());
  // The HTML wraps a coloured number in the colour's tag.
  EXPECT_EQ(Utf8(book.GetHtmlFromCell(1, 1, THtmlVersion::Html5, THtmlStyle::Classic, nullptr)),
            "<font color = 'red'>-1.50</font>");
  EXPECT_EQ(Utf8(book.GetHtmlFromCell(1, 1, THtmlVersion::Html5, THtmlStyle::Css, nullptr)),
            "<span style = 'color:red;'>-1.50</span>");
}

TEST(CellHtml, RichTextGoesBothWays) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellFromHtml(1, 1, u"<b>bold</b> and <i>caf\u00e9 \u0175</i>", -1);
  const TCellValue value = book.GetCellValue(1, 1);
  ASSERT_TRUE(value.IsString());
  EXPECT_EQ(Utf8(value.GetAsString()), "bold and caf\xC3\xA9 \xC5\xB5");
  EXPECT_GE(value.GetAsRichString().GetRunCount(), 2);
  const std::string html = Utf8(book.GetHtmlFromCell(1, 1, THtmlVersion::Html5, THtmlStyle::Classic, nullptr));
  EXPECT_NE(html.find("<b>bold</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("<i>caf&eacute; \xC5\xB5</i>"), std::string::npos) << html;
  // A code page without the character writes a character reference.
  const TDzvEncoding ascii(20127, false);
  const std::string plain = Utf8(book.GetHtmlFromCell(1, 1, THtmlVersion::Html5, THtmlStyle::Classic, &ascii));
  EXPECT_NE(plain.find("caf&eacute; &#373;</i>"), std::string::npos) << plain;
  // A formula shows its text when the sheet shows formulas.
  book.SetCellValue(2, 1, TCellValue::FromFormula(TFormula::Create(u"=1<2")), -1);
  book.SetShowFormulaText(true);
  EXPECT_EQ(Utf8(book.GetHtmlFromCell(2, 1, THtmlVersion::Html5, THtmlStyle::Classic, nullptr)), "=1&lt;2");
}

// LibreOffice's copy of an openpyxl workbook with three rules over A1:A10
// (values 10..100): over 50 a red fill, between 20 and an empty cell bold
// italic blue, multiples of 20 a thin box.
TEST(CellHtml, ConditionalFormatsChangeTheCellFormat) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(std::string(DVX_TEST_DATA_DIR) + "/condfmt/cf_ranges.xls"));
  auto modified = [&](int32_t row) {
    TDzvFormat format;
    std::shared_ptr<TDrawingConditionalFormat> drawing;
    book.ConditionallyModifiedFormat(book.GetFormat(0), row, format, drawing, true, 1);
    EXPECT_EQ(drawing, nullptr);
    return format;
  };
  const TDzvFormat sixty = modified(6);
  ASSERT_TRUE(sixty.IsNotNull());
  EXPECT_EQ(sixty.FillPattern.Pattern, TDzvPatternStyle::Solid);
  EXPECT_EQ(sixty.FillPattern.FgColor.ToColor(&book), TUIColor::FromRgb(255, 0, 0));
  EXPECT_TRUE(modified(5).IsNull());
  const TDzvFormat forty = modified(4);
  ASSERT_TRUE(forty.IsNotNull());
  EXPECT_EQ(forty.Borders.Left.Style, TDzvBorderStyle::Thin);
  const TDzvFormat ten = modified(1);
  ASSERT_TRUE(ten.IsNotNull());
  EXPECT_TRUE(ten.Font.Style & FsBold);
  EXPECT_EQ(CoreErrorOf([&] { modified(0); }), 3);

  // The cell HTML with its format takes the rule's font; without, it stays plain.
  const std::string html = Utf8(book.GetHtmlFromCell(1, 1, THtmlVersion::Html5, THtmlStyle::Classic, nullptr, true));
  EXPECT_NE(html.find("<b>"), std::string::npos) << html;
  EXPECT_NE(html.find("10"), std::string::npos) << html;
  EXPECT_EQ(Utf8(book.GetHtmlFromCell(1, 1, THtmlVersion::Html5, THtmlStyle::Classic, nullptr)), "10");
}

TEST(CopyCell, TakesValueFormatAndMovedReferencesFromAnotherWorkbook) {
  TDzvSpreadsheet source;
  source.NewFile(1);
  TDzvFormat bold = source.GetFormat(0);
  bold.Font.Style |= FsBold;
  bold.Format = u"0.000";
  const int32_t boldXF = source.AddFormat(bold);
  source.SetCellString(1, 1, u"shared text", boldXF);
  source.SetCellValue(1, 2, TCellValue::FromFormula(TFormula::Create(u"=A1&\"!\"")), -1);
  source.SetCellNumber(1, 3, 5, boldXF);

  TDzvSpreadsheet dest;
  dest.NewFile(1);
  dest.CopyCell(&source, 1, 1, 1, 1, 3, 3, 0);
  dest.CopyCell(&source, 1, 1, 2, 1, 3, 4, 0);
  dest.CopyCell(&source, 1, 1, 3, 1, 5, 5, 5);  // the format alone
  dest.CopyCell(&source, 1, 1, 1, 1, 6, 6, 2);  // nothing
  dest.CopyCell(&source, 1, 1, 1, 1, 7, 7, 1);  // formulas only: a text is not one
  EXPECT_EQ(Utf8(dest.GetCellValue(3, 3).GetAsString()), "shared text");
  const TDzvFormat copied = dest.GetFormat(dest.GetCellFormat(3, 3));
  EXPECT_TRUE(copied.Font.Style & FsBold);
  EXPECT_EQ(Utf8(copied.Format), "0.000");
  EXPECT_EQ(Utf8(dest.GetCellValue(3, 4).GetAsFormula().Text), "=C3&\"!\"");
  EXPECT_TRUE(dest.GetCellValue(5, 5).IsEmpty());
  EXPECT_EQ(dest.GetCellFormat(5, 5), dest.GetCellFormat(3, 3));
  EXPECT_EQ(dest.GetCellFormat(6, 6), -1);
  EXPECT_EQ(dest.GetCellFormat(7, 7), -1);
  EXPECT_EQ(CoreErrorOf([&] { dest.CopyCell(&source, 1, 0, 1, 1, 1, 1, 0); }), 3);
}

}  // namespace workbook_cells_test
}  // namespace
}  // namespace dzv
