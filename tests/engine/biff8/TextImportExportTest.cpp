// Delimited and fixed-width text import and export through a workbook API
// fake over a workbook's first sheet: quoted fields, line ends, column
// codes, long fields, CSV written back through Python's csv module, hidden
// columns, the positions export's alignment and overflow, and virtual mode.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/TextImportExport.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellAlignment.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/VirtualCells.h"
#include "platform/rtl/UString.h"

namespace dzv::biff8test {
namespace {

// The workbook API as text import and export see it, over sheet 0 of a
// workbook. General texts become numbers, TRUE and FALSE Booleans, others
// texts. Cells show their values through per-cell number formats.
class TSheetApi final : public IWorkbookApi {
 public:
  TSheetApi() {
    Book.Sheets.Add(std::make_unique<TWorkSheet>(Book.Globals.get()));
    Book.Sheets.GetSheet(0)->CompleteDefaults();
  }
  TDzvFont GetFont(int32_t) override { return TDzvFont::Init(); }
  int32_t AddFont(const TDzvFont&) override { return 0; }

  TWorkbook Book{this};
  TSheet& Sheet() { return *Book.Sheets.GetSheet(0); }
  std::map<std::pair<int32_t, int32_t>, plat::UString> Formats;
  std::map<std::pair<int32_t, int32_t>, THDzvAlignment> Alignments;
  std::map<std::pair<int32_t, int32_t>, TXlsCellRange> Merged;
  bool Virtual = false;
  std::function<void(TVirtualCellStartReadingEventArgs&)> OnStart;
  std::function<void(TVirtualCellReadEventArgs&)> OnRead;

  bool GetVirtualMode() override { return Virtual; }
  void DoVirtualCellStartReading(TVirtualCellStartReadingEventArgs& args) override {
    if (OnStart) OnStart(args);
  }
  void DoVirtualCellRead(TVirtualCellReadEventArgs& args) override {
    if (OnRead) OnRead(args);
  }
  int32_t GetActiveSheet() override { return 1; }
  plat::UString GetActiveSheetName() override { return u"Sheet1"; }
  void SetCellFromString(int32_t row, int32_t col, int32_t xf, const plat::UString& text) override {
    Sheet().Cells->SetCellFromString(row - 1, col - 1, xf, text);
  }
  void SetCellFromText(int32_t row, int32_t col, int32_t option, const plat::UString& text) override {
    TCellValue value;
    ConvertText(text, option, value);
    Sheet().Cells->SetCellValue(row - 1, col - 1, value, -1);
  }
  void ConvertText(const plat::UString& text, int32_t, TCellValue& value) override {
    const std::string narrow = plat::ToUtf8(text);
    char* end = nullptr;
    const double number = std::strtod(narrow.c_str(), &end);
    if (!narrow.empty() && end == narrow.c_str() + narrow.size())
      value = TCellValue::FromNumber(number);
    else if (text == u"TRUE" || text == u"FALSE")
      value = TCellValue::FromBoolean(text == u"TRUE");
    else
      value = TCellValue::FromString(text);
  }
  int32_t GetRowCount() override { return Sheet().Cells->Count(); }
  int32_t GetColCountOnSheet() override { return Sheet().Cells->GetColCount(); }
  bool GetRowHidden(int32_t row) override { return SheetSizes::RowHidden(Sheet(), row - 1); }
  bool GetColHidden(int32_t col) override { return SheetSizes::ColHidden(Sheet(), col - 1); }
  int32_t GetColWidth(int32_t col) override { return SheetSizes::ColWidth(Sheet(), col - 1, false); }
  void GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) override {
    for (const auto& [start, r] : Merged)
      if (row >= r.Top && row <= r.Bottom && col >= r.Left && col <= r.Right) {
        range = r;
        return;
      }
    IWorkbookApi::GetMergedCell(row, col, range);
  }
  void GetCellValue(int32_t row, int32_t col, TCellValue& value) override {
    int32_t xf = -1;
    Sheet().Cells->GetValueAndXF(row - 1, col - 1, -1, value, xf);
  }
  plat::UString GetCellText(int32_t row, int32_t col) override {
    TCellValue value;
    GetCellValue(row, col, value);
    if (value.IsFormula()) value = TCellValue::FromSingleFormulaValue(value.GetAsFormula().Result);
    if (value.IsEmpty()) return {};
    const auto format = Formats.find({row, col});
    return TDzvNumberFormat::FormatValueToString(value, format == Formats.end() ? u"" : format->second, nullptr);
  }
  bool GetCellVisibleFormat(int32_t row, int32_t col, TDzvFormat& format) override {
    const auto align = Alignments.find({row, col});
    format.HAlignment = align == Alignments.end() ? THDzvAlignment::General : align->second;
    return true;
  }

  TCellValue Value(int32_t row, int32_t col) {
    TCellValue value;
    GetCellValue(row, col, value);
    return value;
  }
  void Set(int32_t row, int32_t col, const TCellValue& value) {
    Sheet().Cells->SetCellValue(row - 1, col - 1, value, -1);
  }
};

void ImportDelim(TSheetApi& api, const plat::UString& text, const std::vector<int32_t>& formats = {}) {
  TStringCharReader reader(text);
  TextDelim::Import(reader, api, u',', 0, formats, 1, 1, u'"');
}

TEST(TextDelimImport, QuotedFieldsWithDoubledQuotesAndEmptyFields) {
  TSheetApi api;
  ImportDelim(api, u"a,\"b \"\"x\"\", c\",,d");
  EXPECT_EQ(TCellValue::FromString(u"a"), api.Value(1, 1));
  EXPECT_EQ(TCellValue::FromString(u"b \"x\", c"), api.Value(1, 2));
  EXPECT_TRUE(api.Value(1, 3).IsEmpty());
  EXPECT_EQ(TCellValue::FromString(u"d"), api.Value(1, 4));
}

TEST(TextDelimImport, LineEndsAndStartPosition) {
  TSheetApi api;
  TStringCharReader reader(u"1\r\n2\n3\r4;5");
  TextDelim::Import(reader, api, u';', 0, {}, 2, 3, u'"');
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(TCellValue::FromNumber(i + 1), api.Value(3 + i, 2)) << i;
  EXPECT_EQ(TCellValue::FromNumber(5), api.Value(6, 3));
  EXPECT_TRUE(api.Value(7, 2).IsEmpty());
  EXPECT_EQ(6, api.GetRowCount());
}

TEST(TextDelimImport, ColumnCodesSkipAndKeepText) {
  TSheetApi api;
  ImportDelim(api, u"7,8,9,10\n", {cifGeneral, cifSkip, cifText});
  EXPECT_EQ(TCellValue::FromNumber(7), api.Value(1, 1));
  EXPECT_TRUE(api.Value(1, 2).IsEmpty());
  EXPECT_EQ(TCellValue::FromString(u"9"), api.Value(1, 3));
  EXPECT_EQ(TCellValue::FromNumber(10), api.Value(1, 4));
}

TEST(TextDelimImport, LongQuotedFieldWithLineBreaksArrivesWhole) {
  TSheetApi api;
  plat::UString longText;
  for (int32_t i = 0; i < 2000; ++i) longText.push_back(i % 97 == 0 ? u'\n' : i % 89 == 0 ? u'\r' : u'a' + i % 26);
  ImportDelim(api, u"x,\"" + longText + u"\",y\r\nz");
  EXPECT_EQ(TCellValue::FromString(longText), api.Value(1, 2));
  EXPECT_EQ(TCellValue::FromString(u"y"), api.Value(1, 3));
  EXPECT_EQ(TCellValue::FromString(u"z"), api.Value(2, 1));
}

TEST(TextFixedWidthImport, SkippedFieldLetsTheNextTakeItsColumn) {
  TSheetApi api;
  TStringCharReader reader(u"12abcXYrest\r\n34de\n");
  TextFixedWidth::Import(reader, api, {2, 3, 2}, 0, {cifGeneral, cifSkip, cifText}, 1, 1);
  EXPECT_EQ(TCellValue::FromNumber(12), api.Value(1, 1));
  EXPECT_EQ(TCellValue::FromString(u"XY"), api.Value(1, 2));
  EXPECT_TRUE(api.Value(1, 3).IsEmpty());
  // The line runs out in the skipped field.
  EXPECT_EQ(TCellValue::FromNumber(34), api.Value(2, 1));
  EXPECT_TRUE(api.Value(2, 2).IsEmpty());
  EXPECT_EQ(2, api.GetRowCount());
}

TEST(TextImport, VirtualModeDeliversInsteadOfStoringAndStopsOnCancel) {
  TSheetApi api;
  api.Virtual = true;
  std::vector<TVirtualCellValue> cells;
  api.OnRead = [&](TVirtualCellReadEventArgs& args) {
    cells.push_back(args.Cell);
    EXPECT_EQ(u"Sheet1", args.SheetName);
    if (args.Cell.Row == 2 && args.Cell.Col == 2) args.Reply = 1;
  };
  ImportDelim(api, u"1,x\n2,y\n3,z", {cifGeneral, cifText});
  ASSERT_EQ(4u, cells.size());
  EXPECT_EQ(1, cells[0].Sheet);
  EXPECT_EQ(TCellValue::FromNumber(1), cells[0].Value);
  EXPECT_EQ(TCellValue::FromString(u"x"), cells[1].Value);
  EXPECT_EQ(2, cells[3].Row);
  EXPECT_EQ(2, cells[3].Col);
  EXPECT_EQ(0, api.GetRowCount());

  cells.clear();
  api.OnStart = [](TVirtualCellStartReadingEventArgs& args) { args.SheetToRead = u"Other"; };
  TStringCharReader reader(u"1\n2");
  TextFixedWidth::Import(reader, api, {1}, 0, {}, 1, 1);
  EXPECT_TRUE(cells.empty());
}

TEST(TextDelimExport, CsvReadsBackThroughPythonAsTheDisplayedTexts) {
  TSheetApi api;
  const std::vector<std::vector<plat::UString>> texts = {
      {u"plain", u"with,comma", u"say \"hi\""},
      {u"line\nbreak", u"carriage\rreturn", u""},
      {u"", u"both\r\nends", u"ünïcødé"}};
  for (size_t r = 0; r < texts.size(); ++r)
    for (size_t c = 0; c < texts[r].size(); ++c)
      if (!texts[r][c].empty())
        api.Set(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1), TCellValue::FromString(texts[r][c]));
  api.Set(4, 1, TCellValue::FromNumber(1234.5));
  api.Formats[{4, 1}] = u"#,##0.00";
  api.Set(4, 2, TCellValue::FromBoolean(true));

  TStringTextWriter writer;
  TextDelim::Export(writer, api, u',', false, TXlsCellRange::Null());
  const std::string csv = plat::ToUtf8(writer.Text);
  EXPECT_EQ("\r\n", csv.substr(csv.size() - 2));

  dzv::testing::TempDir dir;
  const fs::path file = dir / "out.csv";
  std::ofstream(file, std::ios::binary) << csv;
  std::string out;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, csv\n"
                          "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                          "print(repr(rows))\" " +
                              Quote(file),
                          out));
  EXPECT_EQ("[['plain', 'with,comma', 'say \"hi\"'], ['line\\nbreak', 'carriage\\rreturn', ''], "
            "['', 'both\\r\\nends', 'ünïcødé'], ['1,234.50', 'TRUE', '']]\n",
            out);
  // Every row ends with CR LF: four rows, and the only other CR LF is inside a quoted field.
  size_t lineEnds = 0;
  for (size_t pos = csv.find("\r\n"); pos != std::string::npos; pos = csv.find("\r\n", pos + 2)) ++lineEnds;
  EXPECT_EQ(5u, lineEnds);
}

TEST(TextDelimExport, HiddenColumnsAndRowsLeaveOutTextAndSeparator) {
  TSheetApi api;
  for (int32_t r = 1; r <= 2; ++r)
    for (int32_t c = 1; c <= 3; ++c) api.Set(r, c, TCellValue::FromString(plat::UString(1, u'a' + (r - 1) * 3 + c - 1)));
  api.Sheet().ColInfo.SetColHidden(1, 1, true);
  api.Sheet().Cells->EnsureRowRecord(0).Flags |= TRowRecord::kHidden;
  struct TCase {
    bool ExportHidden;
    const char16_t* Expected;
  };
  for (const TCase& c : {TCase{false, u"d;f\r\n"}, TCase{true, u"a;b;c\r\nd;e;f\r\n"}}) {
    TStringTextWriter writer;
    TextDelim::Export(writer, api, u';', c.ExportHidden, TXlsCellRange::Null());
    EXPECT_EQ(plat::UString(c.Expected), writer.Text);
  }
  TStringTextWriter part;
  TextDelim::Export(part, api, u';', true, TXlsCellRange::Create(2, 2, 2, 3));
  EXPECT_EQ(u"e;f\r\n", part.Text);
}

TEST(TextWithPosExport, AlignmentOverflowAndCarriedText) {
  TSheetApi api;
  api.Set(1, 1, TCellValue::FromNumber(123456));
  api.Set(1, 2, TCellValue::FromString(u"ab"));
  api.Set(1, 3, TCellValue::FromBoolean(false));
  api.Set(2, 1, TCellValue::FromString(u"a long text"));
  api.Set(2, 3, TCellValue::FromNumber(7));
  api.Set(3, 2, TCellValue::FromString(u"right"));
  api.Alignments[{3, 2}] = THDzvAlignment::Right;
  api.Set(3, 3, TCellValue::FromString(u"mid"));
  api.Alignments[{3, 3}] = THDzvAlignment::Center;
  const TXlsCellRange range = TXlsCellRange::Create(1, 1, 3, 3);

  struct TCase {
    bool UseFormats;
    std::vector<int32_t> Widths;
    const char16_t* Expected;
  };
  const TCase cases[] = {
      // A six-digit number right-aligned in 5 characters is "#####"; the
      // Boolean is centred; a long text runs on into the empty column; the
      // right-aligned text takes the blank column before it.
      // The text carried on stops at the next cell that is not empty.
      {true, {5, 4, 7}, u"#####ab   FALSE \r\na long te      7\r\n    right  mid  \r\n"},
      // Without formats everything is left-aligned and cut.
      {false, {5, 4, 7}, u"12345ab  FALSE  \r\na lon    7      \r\n     righmid    \r\n"},
      // The width array ends the row; carried text is written at its end,
      // pending blanks are not.
      {true, {3}, u"###\r\na long text\r\n\r\n"},
  };
  for (const TCase& c : cases) {
    TStringTextWriter writer;
    TextWithPos::Export(writer, api, range, c.UseFormats, false, 0, c.Widths);
    EXPECT_EQ(plat::UString(c.Expected), writer.Text) << plat::ToUtf8(writer.Text);
  }
}

TEST(TextWithPosExport, WidthsScaleWithTheColumnsAndMergedCellsJoin) {
  TSheetApi api;
  api.Sheet().ColInfo.SetColWidth(1, 1, 2 * api.GetColWidth(2));
  api.Set(1, 1, TCellValue::FromString(u"x"));
  api.Alignments[{1, 1}] = THDzvAlignment::Center;
  api.Merged[{1, 1}] = TXlsCellRange::Create(1, 1, 1, 2);
  api.Set(2, 1, TCellValue::FromString(u"y"));
  api.Set(2, 2, TCellValue::FromString(u"z"));
  TStringTextWriter writer;
  // Four characters for column A: column B is twice as wide, so eight.
  TextWithPos::Export(writer, api, TXlsCellRange::Create(1, 1, 2, 2), true, false, 4, {});
  EXPECT_EQ(u"     x      \r\ny   z       \r\n", writer.Text);
}

}  // namespace
}  // namespace dzv::biff8test
